/*
 * Argument checks and small conversions for code that writes printer commands in dots. Measures
 * are converted through the writer passed in, while the text and picture helpers depend on their
 * arguments alone. A value that fails a check raises an exception, so no command is built from it.
 */
#include "labelprinter/DotWriterHelpers.h"

#include "labelprinter/BrsImage.h"
#include "platform/codepage.h"

#include <algorithm>
#include <limits>

namespace dotwriter {

void checkRange(int value, int lo, int hi, const QString &message)
{
    if (value < lo || value > hi)
        throw platform::Exception(message);
}

std::string position(TBrsETQClass &writer, int horizontal, int vertical)
{
    return dots(writer, horizontal) + "," + dots(writer, vertical);
}

int farEdge(int start, int size)
{
    // Added in 64 bits, since 2147483647 + 1 would overflow an int before it could be refused.
    const long long sum = static_cast<long long>(start) + size;
    if (sum < std::numeric_limits<int>::min() || sum > std::numeric_limits<int>::max())
        throw platform::Exception(QStringLiteral("Medida fora do intervalo permitido: %1").arg(sum));
    return static_cast<int>(sum);
}

int thicknessDots(TBrsETQClass &writer, int espVertical, int espHorizontal)
{
    // The larger thickness serves both directions, and one that rounds down to 0 still gives 1
    // dot.
    return std::max(writer.ConverterUnidade(etqDots, std::max(espVertical, espHorizontal)), 1);
}

void checkBarWidths(const std::string &kind, int narrow, int wide, std::string_view narrowKinds,
                    std::string_view strictKind)
{
    int lo = 1;
    int hi = 10;
    // Kinds listed in narrowKinds accept 2 to 4, or 3 to 4 for strictKind; the others accept 1 to
    // 10.
    if (narrowKinds.find(kind) != std::string_view::npos) {
        lo = kind == strictKind ? 3 : 2;
        hi = 4;
    }
    if (narrow < lo || narrow > hi)
        throw platform::Exception(QStringLiteral("Barra Fina para o Cod.Barras %1 deve ser de %2 a %3")
                                      .arg(platform::fromAnsi(kind))
                                      .arg(lo)
                                      .arg(hi));
    checkRange(narrow, 1, 10, QStringLiteral("Barra Fina deve ser de 1 a 10"));
    checkRange(wide, 2, 30, QStringLiteral("Barra Larga deve ser de 2 a 30"));
    // Equal widths pass: 3 and 3 is accepted, 4 and 3 is not.
    if (narrow > wide)
        throw platform::Exception(QStringLiteral("Barra Fina deve ser inferior ou Igual a Barra Larga"));
}

std::string singleLine(std::string text)
{
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each control byte becomes one blank, so the length is kept; bytes from 0x80 up pass
        // unchanged.
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return text;
}

// Other characters are dropped without counting towards the eight: "logo-2024.pcx" gives
// "LOGO2024", "a.pcx" gives "APCX". The result can be empty.
std::string pictureName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (out.size() == 8)
            break;
        if (c >= 'a' && c <= 'z')
            out.push_back(char(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out.push_back(c);
    }
    return out;
}

const std::string &monochromePcxBytes(MemoryStream &stream, std::string_view tipo)
{
    // Only the last three characters count, so ".pcx" is accepted like "PCX".
    std::string formato(tipo.size() <= 3 ? tipo : tipo.substr(tipo.size() - 3));
    for (char &c : formato)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    if (tipo.empty())
        formato = "PCX";
    if (formato != "PCX" || !VerificarPCX(stream, true))
        throw platform::Exception(QStringLiteral("Imagem não é PCX Monocromática"));
    // A reference to the stream's own bytes, not a copy: the stream must outlive its use.
    return stream.bytes();
}

} // namespace dotwriter
