#include "labels/IniVigiado.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace labels {

IniVigiado::IniVigiado(QString path) : m_path(std::move(path))
{
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    const QByteArray pasta = QFile::encodeName(QFileInfo(m_path).absolutePath());
    // Every way a file of the folder can change: written in place, replaced by a rename (how the settings
    // files are written), created, removed, or the folder itself going away.
    const uint32_t eventos = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (::inotify_add_watch(m_inotify, pasta.constData(), eventos) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
}

IniVigiado::~IniVigiado()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

IniVigiado::Assinatura IniVigiado::assinatura() const
{
    Assinatura a;
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return a;
    a.existe = true;
    a.dispositivo = st.st_dev;
    a.inode = st.st_ino;
    a.tamanho = st.st_size;
    a.modificadoNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return a;
}

bool IniVigiado::pastaMudou()
{
    alignas(struct inotify_event) char buf[4096];
    bool mudou = false;
    for (;;) {
        const ssize_t n = ::read(m_inotify, buf, sizeof buf);
        if (n > 0) {
            mudou = true;
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const struct inotify_event *>(buf + i);
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) {
                    // The folder is no longer watched: compare the file itself from now on.
                    ::close(m_inotify);
                    m_inotify = -1;
                    return true;
                }
                i += ssize_t(sizeof(struct inotify_event) + e->len);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return mudou; // EAGAIN: nothing more queued
    }
}

void IniVigiado::atualizar()
{
    bool recarregar = !m_ini;
    if (m_inotify >= 0) {
        recarregar = pastaMudou() || recarregar;
    } else {
        const Assinatura agora = assinatura();
        recarregar = recarregar || !(agora == m_assinatura);
        m_assinatura = agora;
    }
    if (recarregar) {
        m_ini.emplace(m_path);
        m_valores.clear();
    }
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
