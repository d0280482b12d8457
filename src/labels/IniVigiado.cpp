#include "labels/IniVigiado.h"

#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace labels {
namespace {

// The program's one inotify instance and a count of the changes seen in each watched folder.
class Vigia
{
public:
    static Vigia &instancia()
    {
        static Vigia vigia; // never closed: the instance lives as long as the program
        return vigia;
    }

    // The watch of a folder (the same for every file in it), or -1 when none can be made.
    int observar(const QByteArray &pasta)
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            return -1;
        // Every way a file of the folder can change: written in place, replaced by a rename (how the
        // settings files are written), created, removed, or the folder itself going away.
        const uint32_t eventos = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        const int wd = ::inotify_add_watch(m_fd, pasta.constData(), eventos);
        if (wd >= 0)
            m_mudancas.try_emplace(wd, 0);
        return wd;
    }

    // Takes every queued event, then gives the folder's count of changes; false when its watch was lost.
    bool mudancas(int wd, unsigned long long &geracao)
    {
        std::lock_guard lock(m_mutex);
        drenar();
        const auto it = m_mudancas.find(wd);
        if (it == m_mudancas.end())
            return false;
        geracao = it->second + m_transbordos;
        return true;
    }

private:
    Vigia() { m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

    void drenar()
    {
        alignas(struct inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // EAGAIN: nothing more queued
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const struct inotify_event *>(buf + i);
                if (e->mask & IN_Q_OVERFLOW)
                    ++m_transbordos; // events were lost: every folder counts as changed
                else if (e->mask & IN_IGNORED)
                    m_mudancas.erase(e->wd); // the folder went away; a new watch may reuse the number
                else if (const auto it = m_mudancas.find(e->wd); it != m_mudancas.end())
                    ++it->second;
                i += ssize_t(sizeof(struct inotify_event) + e->len);
            }
        }
    }

    std::mutex m_mutex;
    int m_fd = -1;
    std::unordered_map<int, unsigned long long> m_mudancas;
    unsigned long long m_transbordos = 0;
};

} // namespace

IniVigiado::IniVigiado(QString path) : m_path(std::move(path))
{
    m_watch = Vigia::instancia().observar(QFile::encodeName(QFileInfo(m_path).absolutePath()));
}

IniVigiado::Assinatura IniVigiado::assinatura() const
{
    Assinatura a;
    struct stat st;
    // The file the settings are read from, whatever the letter case of its name (as IniFile finds it).
    if (::stat(QFile::encodeName(platform::findCaseInsensitive(m_path)).constData(), &st) != 0)
        return a;
    a.existe = true;
    a.dispositivo = st.st_dev;
    a.inode = st.st_ino;
    a.tamanho = st.st_size;
    a.modificadoNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return a;
}

bool IniVigiado::atualizar()
{
    bool recarregar = !m_ini;
    unsigned long long geracao = 0;
    if (m_watch >= 0 && Vigia::instancia().mudancas(m_watch, geracao)) {
        recarregar = recarregar || geracao != m_geracao;
        m_geracao = geracao;
    } else {
        // No watch, or it was lost with its folder: compare the file itself from now on.
        if (m_watch >= 0) {
            m_watch = -1;
            recarregar = true;
        }
        const Assinatura agora = assinatura();
        recarregar = recarregar || !(agora == m_assinatura);
        m_assinatura = agora;
    }
    if (recarregar) {
        m_ini.emplace(m_path);
        m_valores.clear();
    }
    return recarregar;
}

QString IniVigiado::ler(const QString &secao, const QString &chave, const QString &padrao)
{
    if (!m_ini)
        atualizar();
    QString nome = secao;
    nome.append(QChar(0)).append(chave).append(QChar(0)).append(padrao);
    auto it = m_valores.constFind(nome);
    if (it == m_valores.constEnd())
        it = m_valores.insert(nome, m_ini->readString(secao, chave, padrao));
    return *it;
}

} // namespace labels
