#include "scale/BrsCargaBalFormato.h"

#include "platform/codepage.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <cmath>

namespace {

// The Windows-1252 byte of every BMP character ('?' where the page has none), built once from the
// platform's code page tables, so record fields are converted straight into the record. A line break inside
// a text (a product name typed over two lines in the ERP) becomes a blank: written as it is, it would split a
// fixed-width record in two and shift every later field of the file.
struct AnsiTable
{
    std::array<char, 0x10000> bytes;
    // Whether U+00A0 to U+00FF are the bytes A0 to FF (true of Windows-1252), so texts of Latin letters,
    // accented ones included, convert by narrowing each code unit.
    bool latin1Identity = true;
};

const AnsiTable &ansiTable()
{
    static const std::unique_ptr<AnsiTable> table = [] {
        auto t = std::make_unique<AnsiTable>();
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            const int b = platform::codePageByte(cp, platform::AnsiCodePage);
            t->bytes[cp] = b < 0 ? '?' : static_cast<char>(b);
            if (cp == u'\r' || cp == u'\n')
                t->bytes[cp] = ' ';
            if (cp >= 0xA0 && cp <= 0xFF && b != int(cp))
                t->latin1Identity = false;
        }
        return t;
    }();
    return *table;
}

// What convertAnsi returns for a text that must be composed first.
constexpr std::size_t kComporAntes = std::size_t(-1);

// Writes the text as written bytes to `dst`, at most `limit` of them; returns how many, or kComporAntes when
// the text (up to the character after the last one written) holds what could compose and `composto` is
// false: a name sent decomposed ("E" followed by U+0301) is written as the page's "É", and widths count it
// once. Texts of Latin letters never reach that test.
std::size_t convertAnsi(char *dst, QStringView text, std::size_t limit, bool composto = false)
{
    const AnsiTable &ansi = ansiTable();
    const std::array<char, 0x10000> &table = ansi.bytes;
    const std::size_t n = std::size_t(text.size());
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.data());
    std::size_t written = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Eight code units at a time while they are ASCII, or Latin letters the page holds at their own value
    // (U+0080 to U+009F excluded: the page puts other characters there).
    const __m128i highMask = _mm_set1_epi16(static_cast<short>(ansi.latin1Identity ? 0xFF00 : 0xFF80));
    const __m128i c1Base = _mm_set1_epi16(0x80);
    const __m128i c1Low = _mm_set1_epi16(-1);
    const __m128i c1High = _mm_set1_epi16(0x20);
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
#endif
    while (i < n && written < limit) {
#ifdef __SSE2__
        if (i + 8 <= n && written + 8 <= limit) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
            const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(units, highMask), _mm_setzero_si128());
            const __m128i offset = _mm_sub_epi16(units, c1Base);
            const __m128i c1 = _mm_and_si128(_mm_cmpgt_epi16(offset, c1Low), _mm_cmplt_epi16(offset, c1High));
            const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf));
            if (_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(c1, breaks), narrow)) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + written), _mm_packus_epi16(units, units));
                i += 8;
                written += 8;
                continue;
            }
        }
#endif
        // One character at a time up to the next group of eight.
        const std::size_t stop = std::min(n, (i | 7) + 1);
        for (; i < stop && written < limit; ++i) {
            const char16_t c = chars[i];
            if (c < 0x80) {
                dst[written++] = table[c];
            } else if (!composto && platform::mayCompose(c)) {
                return kComporAntes;
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(chars[i + 1])) {
                ++i; // one character outside the BMP: the page cannot hold it
                dst[written++] = '?';
            } else {
                dst[written++] = table[c];
            }
        }
    }
    // A mark right after a text cut at `limit` would compose with its last character.
    if (!composto && i < n && platform::mayCompose(chars[i]))
        return kComporAntes;
    return written;
}

// Appends the text as written bytes, at most `limit` of them.
void appendAnsi(std::string &out, QStringView text, std::size_t limit)
{
    const std::size_t start = out.size();
    out.resize(start + std::min(std::size_t(text.size()), limit));
    std::size_t written = convertAnsi(out.data() + start, text, limit);
    if (written == kComporAntes) {
        QString composto;
        text = platform::composed(text, composto);
        out.resize(start + std::min(std::size_t(text.size()), limit));
        written = convertAnsi(out.data() + start, text, limit, true);
    }
    out.resize(start + written);
}

} // namespace

std::string TextoArquivo(QStringView Texto)
{
    std::string out;
    out.reserve(std::size_t(Texto.size()));
    appendAnsi(out, Texto, std::string::npos);
    return out;
}

bool hasMoreCharsThan(QStringView text, int count)
{
    // A written character takes at most four UTF-16 units, also when it is composed from a letter and its
    // accents (U+1F82 decomposes into four), so a longer text has more characters without a look at it.
    if (text.size() > 4 * qsizetype(count))
        return true;
    return ComprimentoTexto(text) > count;
}

int ComprimentoTexto(QStringView Texto)
{
    QString composto;
    Texto = platform::composed(Texto, composto);
    int n = 0;
    const qsizetype size = Texto.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (Texto[i].isHighSurrogate() && i + 1 < size && Texto[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

void appendPreencherDireita(std::string &out, std::string_view text, int width, char fill)
{
    if (width > 0 && text.size() > std::size_t(width)) {
        out.append(text.substr(0, std::size_t(width)));
        return;
    }
    out.append(text);
    if (width > int(text.size()))
        out.append(std::size_t(width) - text.size(), fill);
}

void appendPreencherEsquerda(std::string &out, std::string_view text, int width, char fill)
{
    if (width > 0 && text.size() > std::size_t(width)) {
        out.append(text.substr(0, std::size_t(width)));
        return;
    }
    if (width > int(text.size()))
        out.append(std::size_t(width) - text.size(), fill);
    out.append(text);
}

std::string PreencherDireita(std::string_view Texto, int Largura, char Preenchimento)
{
    std::string out;
    appendPreencherDireita(out, Texto, Largura, Preenchimento);
    return out;
}

std::string PreencherEsquerda(std::string_view Texto, int Largura, char Preenchimento)
{
    std::string out;
    appendPreencherEsquerda(out, Texto, Largura, Preenchimento);
    return out;
}

namespace {

std::string_view decimalText(std::int64_t value, char (&buffer)[24])
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, std::size_t(result.ptr - buffer));
}

void appendInteger(std::string &out, std::int32_t value, int width, char fill)
{
    char buffer[24];
    const std::string_view digits = decimalText(value, buffer);
    if (width <= 0 || digits.size() > std::size_t(width)) {
        appendPreencherEsquerda(out, digits, width, fill);
        return;
    }
    // The field at its width in fill characters, the digits at its end.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(width), fill);
    std::memcpy(out.data() + start + std::size_t(width) - digits.size(), digits.data(), digits.size());
}

std::int64_t powerOfTen(int exponent)
{
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

} // namespace

std::string FormatarInteiro(std::int32_t Valor, int Largura, char Preenchimento)
{
    std::string out;
    appendInteger(out, Valor, Largura, Preenchimento);
    return out;
}

std::int32_t ValorComDecimais(Currency Valor, int Decimais)
{
    // Exact integer arithmetic; the quotient truncates toward zero, and only its low 32 bits are kept, as the
    // scale files have always been written. 128 bits only for amounts too large for 64.
    const std::int64_t scale = powerOfTen(Decimais < 0 ? 0 : Decimais > 18 ? 18 : Decimais);
    std::int64_t scaled;
    if (!__builtin_mul_overflow(Valor.raw(), scale, &scaled))
        return std::int32_t(std::uint32_t(std::uint64_t(scaled / 10000)));
    const __int128 quotient = __int128(Valor.raw()) * scale / 10000;
    return std::int32_t(std::uint32_t(static_cast<unsigned __int128>(quotient)));
}

std::string FormatarValor(Currency Valor, int Largura, int Decimais, char Preenchimento)
{
    return FormatarInteiro(ValorComDecimais(Valor, Decimais), Largura, Preenchimento);
}

std::string FormatarBooleano(bool Valor, char)
{
    return Valor ? "1" : "0";
}

std::string CortarNaPalavra(std::string_view Texto, int Largura)
{
    if (Largura >= int(Texto.size()))
        return std::string(Texto);
    const std::string_view piece = Texto.substr(0, std::size_t(Largura > 0 ? Largura : 0));
    const std::size_t blank = piece.rfind(' ');
    return std::string(blank == std::string_view::npos ? piece : piece.substr(0, blank));
}

std::string PrimeiraPalavra(std::string_view Texto)
{
    return std::string(Texto.substr(0, Texto.find(' ')));
}

std::int64_t SomaCaracteres(std::string_view Texto)
{
    std::int64_t sum = 0;
    for (unsigned char c : Texto)
        sum += c;
    return sum;
}

std::string CodigoTipoVenda(TBrsCargaBalTipoVenda Tipo)
{
    switch (Tipo) {
    case tpvPeso: return "0";
    case tpvUnidade: return "1";
    case tpvEAN13: return "2";
    case tpvEAN13Und: return "5";
    }
    return {};
}

namespace {
std::optional<char> weightOrUnit(TBrsCargaBalTipoVenda tipo, char weighed, char unit)
{
    if (tipo == tpvPeso)
        return weighed;
    if (tipo == tpvUnidade)
        return unit;
    return std::nullopt;
}

std::string digit(int ordinal, int width)
{
    return FormatarInteiro(ordinal, width, '0');
}
} // namespace

std::optional<char> TipoVendaFilizola(TBrsCargaBalTipoVenda Tipo) { return weightOrUnit(Tipo, 'P', 'U'); }
std::optional<char> TipoVendaUrano(TBrsCargaBalTipoVenda Tipo) { return weightOrUnit(Tipo, 'P', 'U'); }
std::optional<char> TipoVendaRamuza(TBrsCargaBalTipoVenda Tipo) { return weightOrUnit(Tipo, '0', '1'); }
std::optional<char> TipoVendaURF32(TBrsCargaBalTipoVenda Tipo) { return weightOrUnit(Tipo, '0', '6'); }

std::string LetraTipoValidade(TBrsCargaBalTipoValidade Tipo)
{
    return Tipo == tpvMeses ? "M" : "D";
}

std::string CodigoUnidadePorcao(TBrsCargaBalNutriUndPorcao Und) { return digit(int(Und), 1); }
std::string CodigoUnidadePorcao429(TBrsCargaBalNutriUndPorcao429 Und) { return digit(int(Und), 1); }
std::string CodigoParteDecimal(TBrsCargaBalNutriPartdecimal Parte) { return digit(int(Parte), 1); }
std::string CodigoParteDecimal429(TBrsCargaBalNutriPartdecimal429 Parte) { return digit(int(Parte), 1); }
std::string CodigoMedidaCaseira(TBrsCargaBalNutriMedCaseira Medida) { return digit(int(Medida), 2); }
std::string CodigoMedidaCaseira429(TBrsCargaBalNutriMedCaseira429 Medida) { return digit(int(Medida), 2); }

QString NomeTipoVenda(TBrsCargaBalTipoVenda Tipo)
{
    switch (Tipo) {
    case tpvPeso: return QStringLiteral("por peso");
    case tpvUnidade: return QStringLiteral("por unidade");
    case tpvEAN13: return QStringLiteral("EAN-13");
    case tpvEAN13Und: return QStringLiteral("EAN-13 por unidade");
    }
    return QString::number(int(Tipo));
}

Currency Currency::fromDouble(double value)
{
    // The product is taken in extended precision, so a value such as 120.35 (stored a hair below) lands on
    // the ten-thousandth a person means; nearbyint rounds halves to the even neighbour.
    const long double scaled = static_cast<long double>(value) * 10000.0L;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18L)
        throw EBrsCargaBal(QStringLiteral("Valor numérico inválido para a carga da balança: %1").arg(value));
    return fromRaw(static_cast<std::int64_t>(std::nearbyintl(scaled)));
}

ScaleRecord &ScaleRecord::text(QStringView value, int width)
{
    if (width <= 0) {
        appendAnsi(m_bytes, value, std::string::npos);
        return *this;
    }
    // The field at its width in blanks, then the text over it.
    const std::size_t start = m_bytes.size();
    m_bytes.resize(start + std::size_t(width), ' ');
    if (convertAnsi(m_bytes.data() + start, value, std::size_t(width)) == kComporAntes) {
        QString composto;
        std::fill(m_bytes.begin() + std::ptrdiff_t(start), m_bytes.end(), ' ');
        convertAnsi(m_bytes.data() + start, platform::composed(value, composto), std::size_t(width), true);
    }
    return *this;
}

ScaleRecord &ScaleRecord::bytes(std::string_view value, int width)
{
    appendPreencherDireita(m_bytes, value, width, ' ');
    return *this;
}

ScaleRecord &ScaleRecord::textRight(QStringView value, int width, char fill)
{
    appendPreencherEsquerda(m_bytes, TextoArquivo(value), width, fill);
    return *this;
}

ScaleRecord &ScaleRecord::integer(std::int32_t value, int width, char fill)
{
    appendInteger(m_bytes, value, width, fill);
    return *this;
}

ScaleRecord &ScaleRecord::amount(Currency value, int width, int decimals, char fill)
{
    appendInteger(m_bytes, ValorComDecimais(value, decimals), width, fill);
    return *this;
}

ScaleRecord &ScaleRecord::amount(double value, int width, int decimals, char fill)
{
    return amount(Currency::fromDouble(value), width, decimals, fill);
}

ScaleRecord &ScaleRecord::character(QChar value)
{
    const QChar one[1] = {value};
    m_bytes.append(TextoArquivo(QStringView(one, 1)));
    return *this;
}

ScaleRecord &ScaleRecord::literal(std::string_view value)
{
    m_bytes.append(value);
    return *this;
}

ScaleRecord &ScaleRecord::fill(int count, char c)
{
    if (count > 0)
        m_bytes.append(std::size_t(count), c);
    return *this;
}
