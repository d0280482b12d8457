// What the kinds of port share: the system's reasons in Portuguese, the failure naming the port.
#include "platform/device/PortKinds.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::device {

// The system's reason in Portuguese for the failures a printer port meets; any other by its number, never in
// the system's English.
QString sysError(int err)
{
    // EWOULDBLOCK and ENOTSUP get no case of their own: on Linux they equal EAGAIN and EOPNOTSUPP,
    // and a repeated case value does not compile.
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case ENOENT: return QStringLiteral("não existe");
    case ENODEV:
    case ENXIO: return QStringLiteral("dispositivo não encontrado ou desligado");
    case EBUSY: return QStringLiteral("dispositivo em uso");
    case EIO: return QStringLiteral("erro de entrada e saída no dispositivo");
    case ENOSPC: return QStringLiteral("sem espaço no disco");
    case EDQUOT: return QStringLiteral("a cota de disco do usuário se esgotou");
    case EFBIG: return QStringLiteral("o arquivo passou do tamanho permitido");
    case EROFS: return QStringLiteral("o disco ou a pasta só permite leitura");
    case EISDIR: return QStringLiteral("é uma pasta");
    case ENOTDIR: return QStringLiteral("uma parte do caminho não é uma pasta");
    case ENAMETOOLONG: return QStringLiteral("nome longo demais");
    case ELOOP: return QStringLiteral("atalhos (links) demais no caminho");
    case ETXTBSY: return QStringLiteral("o arquivo está em uso por um programa");
    case EEXIST: return QStringLiteral("já existe");
    case ESTALE: return QStringLiteral("o arquivo na rede não está mais disponível");
    case EMFILE:
    case ENFILE: return QStringLiteral("arquivos abertos demais");
    case ENOMEM: return QStringLiteral("memória insuficiente");
    case ENOTTY: return QStringLiteral("não é um terminal");
    case EINVAL: return QStringLiteral("operação não aceita por este dispositivo");
    case EAGAIN: return QStringLiteral("recurso ocupado no momento");
    case EINTR: return QStringLiteral("operação interrompida");
    case EBADF: return QStringLiteral("a porta não está aberta");
    case ECONNREFUSED: return QStringLiteral("conexão recusada");
    case ECONNRESET:
    case EPIPE: return QStringLiteral("conexão encerrada pela impressora");
    case ECONNABORTED: return QStringLiteral("conexão interrompida");
    case ENOTCONN: return QStringLiteral("não conectado");
    case ETIMEDOUT: return QStringLiteral("tempo esgotado");
    case EHOSTUNREACH:
    case ENETUNREACH: return QStringLiteral("endereço inalcançável");
    case EHOSTDOWN: return QStringLiteral("o aparelho de destino está desligado");
    case ENETDOWN: return QStringLiteral("a rede está desligada");
    case EADDRNOTAVAIL: return QStringLiteral("endereço não disponível neste computador");
    case EADDRINUSE: return QStringLiteral("endereço já em uso");
    case EAFNOSUPPORT: return QStringLiteral("tipo de endereço não suportado");
    case ENOBUFS: return QStringLiteral("sem memória para a rede");
    case EPROTO: return QStringLiteral("erro de protocolo");
    case EOPNOTSUPP: return QStringLiteral("operação não suportada");
    default: return QStringLiteral("erro do sistema número %1").arg(err);
    }
}

// `err` is a copy made at the call, so building the text here cannot change the reason. "Erro ao
// fechar a porta" on LPT1 with EIO reads "Erro ao fechar a porta (porta LPT1): erro de entrada e
// saída no dispositivo".
[[noreturn]] void fail(const QString &porta, const QString &what, int err)
{
    QString msg = what + QStringLiteral(" (porta ") + porta + QLatin1Char(')');
    if (err)
        msg += QStringLiteral(": ") + sysError(err);
    throw DeviceError(msg);
}

// Decides which message a failed open gets: EACCES, for one, gives false, so openDevice reports it
// with the system's reason rather than as an unplugged printer.
bool deviceMissing(int err) { return err == ENOENT || err == ENODEV || err == ENXIO; }

void failMissingDevice(const QString &porta, const QString &path, int err)
{
    struct stat st{};
    // ENOENT is also the default argument, so it need not come from an open; stat settles whether
    // something stands at the path. ENODEV and ENXIO skip this, since a node can exist with no
    // device answering behind it.
    if (err == ENOENT && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        fail(porta, QStringLiteral("O caminho %1 não é um dispositivo de impressora").arg(path));
    throw DeviceError(QStringLiteral("A impressora não está conectada ou está desligada (porta %1): o dispositivo %2 %3")
                          .arg(porta, path, err == ENOENT ? QStringLiteral("não existe") : QStringLiteral("não responde")));
}

void closeOrFail(int &fd, const QString &porta)
{
    // The caller's descriptor becomes -1 before close runs, so when fail throws, the port's
    // destructor does not close the same number again, which could by then belong to another file.
    const int was = std::exchange(fd, -1);
    // EINTR is not raised and close is not repeated: Linux has already released the descriptor
    // when it reports that.
    if (was >= 0 && ::close(was) != 0 && errno != EINTR)
        fail(porta, QStringLiteral("Erro ao fechar a porta"), errno);
}

// Serves destructors and abortPrint, which must not throw; a second call finds -1 and does
// nothing. The close may overwrite errno, so a caller that still needs the reason saves it first,
// as SerialPort::open does.
void closeQuietly(int &fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Each retry waits the full `ms` again, so the overall bound belongs to the caller's Deadline.
// With no descriptors (null, 0) it is a plain sleep. On any other error errno is left for the
// caller to report.
int pollRetrying(pollfd *p, nfds_t n, int ms)
{
    int r;
    do
        r = ::poll(p, n, ms);
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace platform::device
