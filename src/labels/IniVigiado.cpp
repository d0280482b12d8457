#include "labels/IniVigiado.h"

#include <QFile>
#include <sys/stat.h>
#include <utility>

namespace labels {

IniVigiado::IniVigiado(QString path) : m_path(std::move(path)) {}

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

QString IniVigiado::ler(const QString &secao, const QString &chave, const QString &padrao)
{
    const Assinatura agora = assinatura();
    if (!m_ini || !(agora == m_assinatura)) {
        m_ini.emplace(m_path);
        m_assinatura = agora;
    }
    return m_ini->readString(secao, chave, padrao);
}

} // namespace labels
