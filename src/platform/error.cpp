/*
 * Maps an errno value to a short Portuguese phrase, with codes that mean the same to a user
 * sharing one.
 */
#include "platform/error.h"

#include <cerrno>

namespace platform {

// The caller passes the number in, so it must take errno before another call can overwrite it. The
// phrases have no capital or full stop, which lets them end a longer message.
QString osErrorText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case EROFS:
        return QStringLiteral("o disco só permite leitura");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EFBIG:
        return QStringLiteral("o arquivo passou do tamanho máximo permitido");
    case EDQUOT:
        return QStringLiteral("a cota de disco foi excedida");
    case ENOENT:
        return QStringLiteral("arquivo ou pasta inexistente");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    case ENAMETOOLONG:
        return QStringLiteral("nome longo demais");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("o arquivo está em uso");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no dispositivo");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais");
    // Codes not listed keep their number, so 9999 gives "erro do sistema 9999".
    default:
        return QStringLiteral("erro do sistema %1").arg(err);
    }
}

} // namespace platform
