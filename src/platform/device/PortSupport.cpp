// What the kinds of port share: the system's reasons in Portuguese, the failure naming the port.
#include "platform/device/PortKinds.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::device {

// The system's reason in Portuguese for the failures a printer port meets; others as the system says.
QString sysError(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case ENOENT: return QStringLiteral("não existe");
    case ENODEV:
    case ENXIO: return QStringLiteral("dispositivo não encontrado ou desligado");
    case EBUSY: return QStringLiteral("dispositivo em uso");
    case EIO: return QStringLiteral("erro de entrada e saída no dispositivo");
    case ENOSPC: return QStringLiteral("sem espaço no disco");
    case EFBIG: return QStringLiteral("o arquivo passou do tamanho permitido");
    case EISDIR: return QStringLiteral("é uma pasta");
    case ENOTTY: return QStringLiteral("não é um terminal");
    case ECONNREFUSED: return QStringLiteral("conexão recusada");
    case ECONNRESET:
    case EPIPE: return QStringLiteral("conexão encerrada pela impressora");
    case ETIMEDOUT: return QStringLiteral("tempo esgotado");
    case EHOSTUNREACH:
    case ENETUNREACH: return QStringLiteral("endereço inalcançável");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

[[noreturn]] void fail(const QString &porta, const QString &what, int err)
{
    QString msg = what + QStringLiteral(" (porta ") + porta + QLatin1Char(')');
    if (err)
        msg += QStringLiteral(": ") + sysError(err);
    throw DeviceError(msg);
}

bool deviceMissing(int err) { return err == ENOENT || err == ENODEV || err == ENXIO; }

void failMissingDevice(const QString &porta, const QString &path, int err)
{
    struct stat st{};
    if (err == ENOENT && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        fail(porta, QStringLiteral("O caminho %1 não é um dispositivo de impressora").arg(path));
    throw DeviceError(QStringLiteral("A impressora não está conectada ou está desligada (porta %1): o dispositivo %2 %3")
                          .arg(porta, path, err == ENOENT ? QStringLiteral("não existe") : QStringLiteral("não responde")));
}

void closeOrFail(int &fd, const QString &porta)
{
    const int was = std::exchange(fd, -1);
    if (was >= 0 && ::close(was) != 0 && errno != EINTR)
        fail(porta, QStringLiteral("Erro ao fechar a porta"), errno);
}

void closeQuietly(int &fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int pollRetrying(pollfd *p, nfds_t n, int ms)
{
    int r;
    do
        r = ::poll(p, n, ms);
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace platform::device
