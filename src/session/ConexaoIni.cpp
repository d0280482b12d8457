/*
 * Reads and writes single keys of Conexao.ini through LeIni and GravaIni, which take the key
 * before the section; an option is an ordinary key of Gerais holding one letter.
 */
#include "session/ConexaoIni.h"

#include "session/Biblioteca.h"

namespace ConexaoIni {

QString Le(const QString &secao, const QString &chave)
{
    QString valor;
    LeIni(chave, valor, secao, Arquivo);
    return valor;
}

void Grava(const QString &secao, const QString &chave, const QString &valor)
{
    GravaIni(chave, valor, secao, Arquivo);
}

bool LeOpcao(const QString &chave)
{
    return Le(SecaoGerais, chave) == QLatin1String("T");
}

void GravaOpcao(const QString &chave, bool ligada)
{
    Grava(SecaoGerais, chave, ligada ? QStringLiteral("T") : QStringLiteral("F"));
}

} // namespace ConexaoIni
