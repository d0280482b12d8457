/*
 * Defines the session global and the API address lookup, where a setting of only blanks counts as
 * unset.
 */
#include "session/VariaveisSessao.h"

#include "session/ConexaoIni.h"

TVariaveisSessao VariaveisSessao;

QString UrlApiVelmor()
{
    const QString configured = ConexaoIni::Le(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor).trimmed();
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("https://" BRISVANE_ERP_HOST ":2004/");
}
