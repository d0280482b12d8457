#pragma once
// The settings file that the three programs share, beside each executable. Every access goes through
// LeIni/GravaIni (or one IniFile for the login's few keys), so a value one program writes is what the next
// read of any program sees.
#include <QString>

namespace ConexaoIni {

inline const QString Arquivo = QStringLiteral("Conexao.ini");

inline const QString SecaoVelmor = QStringLiteral("VELMOR");
inline const QString ChaveCNPJ = QStringLiteral("CNPJ");
inline const QString ChaveSenha = QStringLiteral("Senha");
inline const QString ChaveCodigoPdvVelmor = QStringLiteral("CodigoPdvVelmor");
// Replaces the whole base address of the web ERP when present and not empty (tests and the demo).
inline const QString ChaveUrlApiVelmor = QStringLiteral("UrlApiVelmor");

inline const QString SecaoGerais = QStringLiteral("Gerais");
inline const QString ChaveRGPesquisaProdutoInventario = QStringLiteral("RGPesquisaProdutoInventario");
inline const QString ChaveImprimirLocalData = QStringLiteral("ImprimirLocalData");
inline const QString ChaveImprimirPreco = QStringLiteral("ImprimirPreco");
inline const QString ChaveImprimirPrecoAtacado = QStringLiteral("ImprimirPrecoAtacado");
inline const QString ChaveImprimirNomeFantasia = QStringLiteral("ImprimirNomeFantasia");
inline const QString ChaveAlturaEtq = QStringLiteral("AlturaEtq");

// One key of `Conexao.ini`; "" when the file, section or key is missing.
QString Le(const QString &secao, const QString &chave);
void Grava(const QString &secao, const QString &chave, const QString &valor);

// The "Gerais" options are written "T" or "F" on every change and read again at every use; only exactly
// "T" counts as on.
bool LeOpcao(const QString &chave);
void GravaOpcao(const QString &chave, bool ligada);

} // namespace ConexaoIni
