#pragma once
// Field-formatting rules and code tables shared by every scale file writer. Records are built as the bytes
// that reach the file (Windows-1252): texts are fitted to the code page first, so widths, cuts and check
// sums count written bytes.
#include "scale/BrsCargaBal.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A text as the bytes written to a scale file (one byte per character, '?' for what the page cannot hold).
std::string TextoArquivo(QStringView Texto);
// Number of characters a text has once written (a character outside the BMP counts once).
int ComprimentoTexto(QStringView Texto);
// Whether the text has more than `count` characters once written (quick for long texts).
bool hasMoreCharsThan(QStringView text, int count);

// The first Largura bytes of a longer text; otherwise the text followed by fill up to Largura.
std::string PreencherDireita(std::string_view Texto, int Largura, char Preenchimento);
// The same with the fill in front; a longer text also keeps its first Largura bytes (leading digits).
std::string PreencherEsquerda(std::string_view Texto, int Largura, char Preenchimento);
// The decimal text of the integer ("-" in front of a negative value) through PreencherEsquerda.
std::string FormatarInteiro(std::int32_t Valor, int Largura, char Preenchimento);
// The amount with Decimais implied decimals, further decimals dropped (truncated toward zero), low 32 bits
// of the result taken as a signed integer, through FormatarInteiro.
std::string FormatarValor(Currency Valor, int Largura, int Decimais, char Preenchimento);
// "1" or "0".
std::string FormatarBooleano(bool Valor, char Preenchimento = '0');
// A longer text cut at Largura and then before the last blank of the piece, when it has one.
std::string CortarNaPalavra(std::string_view Texto, int Largura);
// The bytes before the first blank, or the whole text.
std::string PrimeiraPalavra(std::string_view Texto);
// The sum of the byte values of the text.
std::int64_t SomaCaracteres(std::string_view Texto);

// The value of FormatarValor before it becomes text.
std::int32_t ValorComDecimais(Currency Valor, int Decimais);

// Code tables. An empty result means the model's table has no code for that member.
std::string CodigoTipoVenda(TBrsCargaBalTipoVenda Tipo);
std::optional<char> TipoVendaFilizola(TBrsCargaBalTipoVenda Tipo);
std::optional<char> TipoVendaUrano(TBrsCargaBalTipoVenda Tipo);
std::optional<char> TipoVendaRamuza(TBrsCargaBalTipoVenda Tipo);
std::optional<char> TipoVendaURF32(TBrsCargaBalTipoVenda Tipo);
std::string LetraTipoValidade(TBrsCargaBalTipoValidade Tipo);
std::string CodigoUnidadePorcao(TBrsCargaBalNutriUndPorcao Und);
std::string CodigoUnidadePorcao429(TBrsCargaBalNutriUndPorcao429 Und);
std::string CodigoParteDecimal(TBrsCargaBalNutriPartdecimal Parte);
std::string CodigoParteDecimal429(TBrsCargaBalNutriPartdecimal429 Parte);
std::string CodigoMedidaCaseira(TBrsCargaBalNutriMedCaseira Medida);
std::string CodigoMedidaCaseira429(TBrsCargaBalNutriMedCaseira429 Medida);

// Display name of a sale type, for messages.
QString NomeTipoVenda(TBrsCargaBalTipoVenda Tipo);

// Builds one fixed-width record in place, field by field, with the rules above.
class ScaleRecord
{
public:
    explicit ScaleRecord(std::size_t reserve = 0) { m_bytes.reserve(reserve); }

    // Text fitted to the code page, then PreencherDireita with blanks.
    ScaleRecord &text(QStringView value, int width);
    // Bytes already fitted, then PreencherDireita with blanks.
    ScaleRecord &bytes(std::string_view value, int width);
    // Text fitted to the code page, then PreencherEsquerda with the fill.
    ScaleRecord &textRight(QStringView value, int width, char fill);
    // FormatarInteiro.
    ScaleRecord &integer(std::int32_t value, int width, char fill = '0');
    // FormatarValor.
    ScaleRecord &amount(Currency value, int width, int decimals, char fill = '0');
    // A double turned into a four-decimal amount (halves to even), then FormatarValor.
    ScaleRecord &amount(double value, int width, int decimals, char fill = '0');
    // A single character fitted to the code page (the null character stays a zero byte).
    ScaleRecord &character(QChar value);
    // Bytes written as they are.
    ScaleRecord &literal(std::string_view value);
    ScaleRecord &fill(int count, char c);

    std::size_t size() const { return m_bytes.size(); }
    const std::string &str() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Appending forms of the padding rules (the returning forms above are built on them).
void appendPreencherDireita(std::string &out, std::string_view text, int width, char fill);
void appendPreencherEsquerda(std::string &out, std::string_view text, int width, char fill);
