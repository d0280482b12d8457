/*
 * Turns label settings and drawing requests into TSPL command text, with one method for each
 * command or small group of commands. Positions, heights and line sizes arrive in the caller's
 * unit and pass through ConverterUnidade or the dots and position helpers, while multipliers, bar
 * widths and the QR module width are written as given. Text reaches a command through
 * TextoEntreAspas, so that a quote or line break in the data does not end it early. Pictures are
 * loaded, printed and deleted under the name pictureName gives, and the three must keep using it
 * to meet the same stored file. A refused argument throws before any text is returned.
 */
#include "labelprinter/BrsETQTspl.h"

#include "labelprinter/DotWriterHelpers.h"

#include <algorithm>
#include <optional>

using namespace dotwriter;

namespace {

const char *rotacao(TBrsETQOrientacao o)
{
    switch (o) {
    case or270: return "270";
    case or180: return "180";
    case or90: return "90";
    default: return "0";
    }
}

const std::string kAspasEscapadas = "\\[\"]";

// Character width and height in dots of the numbered fonts 1 to 8.
constexpr int kLarguraFonte[] = {8, 12, 16, 24, 32, 8, 12, 16};
// Both tables are indexed by font number minus one, so font 3 is 16 by 24 dots. They need an entry
// for each number fonteNumerada can return, 1 to 8.
constexpr int kAlturaFonte[] = {12, 20, 24, 32, 48, 14, 21, 27};

// The font whose character size the estimates use: the font text read as a whole number, when that is 1
// to 8 ("03" is font 3). A whole number outside that range that still passes the font check (10 and up,
// printed as the font of their first digit) is measured as the font the printer actually uses, when that
// one has a size; font 0 and texts that are not numbers get the general estimate.
std::optional<int> fonteNumerada(const std::string &fonte)
{
    if (fonte.empty())
        return std::nullopt;
    long long valor = 0;
    for (char c : fonte) {
        if (c < '0' || c > '9')
            return std::nullopt;
        valor = std::min(valor * 10 + (c - '0'), 1000LL); // only 1..8 matter; stop long texts overflowing
    }
    if (valor >= 1 && valor <= 8)
        return int(valor);
    // "12" gives valor 12, which is no font number, so its first digit decides and font 1 is
    // measured. "0" and "90" fail this test too and end in the general estimate.
    if (fonte[0] >= '1' && fonte[0] <= '8')
        return fonte[0] - '0';
    return std::nullopt;
}

// The line feed is part of the result because ComandoCarregarImagem puts the DOWNLOAD command
// straight after it.
std::string kill(const std::string &nome) { return "KILL F,\"" + nome + "\"\n"; }

} // namespace

TBrsETQTspl::TBrsETQTspl(TBrsETQ *AOwner) : TBrsETQClass(AOwner)
{
    FModeloStr = QStringLiteral("TSPL");
    Unidade = etqMilimetros;
    FLimiteCopias = 65535;
}

std::string TBrsETQTspl::ComandoAbertura() { return "SHIFT 0"; }

std::string TBrsETQTspl::ComandoBackFeed()
{
    switch (BackFeed) {
    case bfOn: return "SET BACK ON";
    case bfOff: return "SET BACK OFF";
    // An unset BackFeed writes no command, which leaves the printer's own setting alone.
    default: return {};
    }
}

std::string TBrsETQTspl::ComandoGuilhotina() { return Guilhotina ? "SET CUTTER BATCH" : "SET CUTTER OFF"; }

std::string TBrsETQTspl::ComandoTemperatura()
{
    checkRange(Temperatura, 0, 15, QStringLiteral("Temperatura deve ser de 0 a 15"));
    return "DENSITY " + std::to_string(Temperatura);
}

std::string TBrsETQTspl::ComandoPaginaDeCodigo()
{
    switch (PaginaDeCodigo) {
    case pce850: return "CODEPAGE 850";
    case pce852: return "CODEPAGE 852";
    case pce860: return "CODEPAGE 860";
    case pce1250: return "CODEPAGE 1250";
    case pce1252: return "CODEPAGE 1252";
    default: return "CODEPAGE 437";
    }
}

std::string TBrsETQTspl::ComandoOrigemCoordenadas() { return Origem == ogTop ? "DIRECTION 0" : "DIRECTION 1"; }

std::string TBrsETQTspl::ComandoVelocidade()
{
    // Zero or a negative speed means no SPEED command at all. Above that only listed values pass:
    // 6 and 8 are accepted, 7 throws.
    if (Velocidade <= 0)
        return {};
    static constexpr int permitidas[] = {1, 2, 3, 4, 5, 6, 8, 10, 12};
    if (std::find(std::begin(permitidas), std::end(permitidas), Velocidade) == std::end(permitidas))
        throw platform::Exception(QStringLiteral("Velocidade inválida. Valores permitidos: 1,2,3,4,5,6,8,10,12"));
    return "SPEED " + std::to_string(Velocidade);
}

std::string TBrsETQTspl::ComandoLimparMemoria() { return "CLS"; }

std::string TBrsETQTspl::ComandoCopias(int NumCopias)
{
    ValidarCopias(NumCopias);
    return "PRINT " + std::to_string(NumCopias);
}

std::string TBrsETQTspl::TextoEntreAspas(const std::string &aTexto, bool aceitaEntreAspas)
{
    // One escaped quote anywhere makes the whole text count as escaped, and it is then only
    // enclosed and kept on one line. Escaping it again would turn the \["] it holds into \[\["]],
    // which no longer stands for a single quote.
    if (aceitaEntreAspas && aTexto.find(kAspasEscapadas) != std::string::npos)
        return "\"" + singleLine(aTexto) + "\"";
    std::string out = "\"";
    out.reserve(aTexto.size() + 2);
    // Each quote grows from one character to four: A"B becomes "A\["]B" with its enclosing quotes.
    for (char c : singleLine(aTexto)) {
        if (c == '"')
            out += kAspasEscapadas;
        else
            out.push_back(c);
    }
    out.push_back('"');
    return out;
}

long long TBrsETQTspl::LarguraEstimadaTexto(const std::string &aFonte, long long aComprimento, int aMultHorizontal)
{
    if (const auto n = fonteNumerada(aFonte)) {
        const long long c = kLarguraFonte[*n - 1];
        // Ten characters of font 3 at multiplier 2 give 16 * 10 * 2 + 16 + 7 = 343 dots. The
        // arithmetic is in long long because the length comes from the caller without a limit.
        return c * aComprimento * aMultHorizontal + c + 7;
    }
    return 12 * aComprimento * aMultHorizontal + 6;
}

long long TBrsETQTspl::AlturaEstimadaTexto(const std::string &aFonte, int aMultVertical)
{
    // Font 3 at multiplier 2 gives 24 * 2 - 7 = 41 dots. The smallest result, font 1 at multiplier
    // 1, is 5, so the height stays positive for the multipliers the text command accepts.
    if (const auto n = fonteNumerada(aFonte))
        return static_cast<long long>(kAlturaFonte[*n - 1]) * aMultVertical - 7;
    return static_cast<long long>(aMultVertical) * 24 + 2;
}

std::string TBrsETQTspl::ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                              int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                              const std::string &aTexto, int, bool aImprimirReverso)
{
    const int x = ConverterUnidade(etqDots, aHorizontal);
    const int y = ConverterUnidade(etqDots, aVertical);
    // Only the first character of the font text is printed, and an empty one prints as font 3.
    const char fonte = aFonte.empty() ? '3' : aFonte.front();
    if (fonte < '0' || fonte > '8')
        throw platform::Exception(QStringLiteral("Fonte deve ser de \"0\" a \"8\""));
    const QString multMsg = QStringLiteral("Multiplicador deve ser de 1 a 10");
    checkRange(aMultHorizontal, 1, 10, multMsg);
    checkRange(aMultVertical, 1, 10, multMsg);
    std::string cmd = "TEXT " + std::to_string(x) + "," + std::to_string(y) + ",\"" + fonte + "\"," +
                      rotacao(aOrientacao) + "," + std::to_string(aMultHorizontal) + "," +
                      std::to_string(aMultVertical) + "," + TextoEntreAspas(aTexto, quotedTextAllowed);
    if (aImprimirReverso) {
        // A reverse area slightly larger than the estimated text; it cannot start before the label's edge.
        const long long w = LarguraEstimadaTexto(aFonte, static_cast<long long>(aTexto.size()), aMultHorizontal);
        const long long h = AlturaEstimadaTexto(aFonte, aMultVertical);
        // The area starts 3 dots left of the text and 1 above it, and is 8 wider and 3 taller than
        // the estimate. Text at 50,20 estimated at 343 by 41 gives REVERSE 47,19,351,44. It
        // follows the TEXT command on a line of its own because it inverts dots already drawn.
        cmd += "\nREVERSE " + std::to_string(std::max(x - 3LL, 0LL)) + "," + std::to_string(std::max(y - 1LL, 0LL)) +
               "," + std::to_string(w + 8) + "," + std::to_string(h + 3);
    }
    return cmd;
}

std::string TBrsETQTspl::ConverterTipoBarras(TBrsTipoCodBarra TipoBarras)
{
    switch (TipoBarras) {
    case barEAN13: return "EAN13";
    case barEAN8: return "EAN8";
    case barINTERLEAVED: return "25";
    case barCODE128: return "128";
    case barCODE39: return "39";
    case barCODE93: return "99";
    case barUPCA: return "UPCA";
    case barCODABAR: return "CODA";
    case barMSI: return "MSI";
    // Kinds without a code here, such as barSTANDARD and barCODE11, give an empty string instead
    // of an exception.
    default: return {};
    }
}

std::string TBrsETQTspl::ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                               int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                               const std::string &aTexto, int aAlturaBarras,
                                               TBrsETQBarraExibeCodigo aExibeCodigo)
{
    checkBarWidths(aTipoBarras, aBarraFina, aBarraLarga,
                   "CODE128;CODE128M;EAN128;CODE39;CODE39C;CODE39S;CODE93;CODE93EXT", "CODE128M");
    // The narrow width is written before the wide one, the reverse of the parameter order. Only
    // becSIM asks for the readable text; the other values print bars alone.
    return "BARCODE " + position(*this, aHorizontal, aVertical) + ",\"" + aTipoBarras + "\"," +
           dots(*this, aAlturaBarras) + "," + (aExibeCodigo == becSIM ? "1" : "0") + "," + rotacao(aOrientacao) +
           "," + std::to_string(aBarraFina) + "," + std::to_string(aBarraLarga) + "," +
           TextoEntreAspas(aTexto, quotedTextAllowed);
}

std::string TBrsETQTspl::ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto,
                                               int aLarguraModulo, int, int)
{
    // The error level field is always 7: the printers in the field are driven so.
    return "QRCODE " + position(*this, aHorizontal, aVertical) + ",7," + std::to_string(aLarguraModulo) + ",A,0," +
           TextoEntreAspas(aTexto, quotedTextAllowed);
}

std::string TBrsETQTspl::ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura)
{
    return "BAR" + position(*this, aHorizontal, aVertical) + "," + dots(*this, aLargura) + "," + dots(*this, aAltura);
}

std::string TBrsETQTspl::ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura,
                                              int aEspVertical, int aEspHorizontal, int)
{
    // BOX takes two opposite corners, not a size, so the far corner is worked out in the caller's
    // unit and then converted like the first. The command has room for one thickness, which is why
    // both are handed to thicknessDots. The corner argument is ignored.
    return "BOX " + position(*this, aHorizontal, aVertical) + "," +
           position(*this, farEdge(aHorizontal, aLargura), farEdge(aVertical, aAltura)) + "," +
           std::to_string(thicknessDots(*this, aEspVertical, aEspHorizontal));
}

std::string TBrsETQTspl::ComandoImprimirImagem(int, int aVertical, int aHorizontal, const std::string &aNomeImagem)
{
    return "PUTPCX" + position(*this, aHorizontal, aVertical) + ",\"" + pictureName(aNomeImagem) + "\"";
}

std::string TBrsETQTspl::ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool,
                                               const std::string &aTipo)
{
    const std::string &dados = monochromePcxBytes(aStream, aTipo);
    // The caller's name is replaced by the stored one, and this must happen before the commands
    // below are built from it.
    aNomeImagem = pictureName(aNomeImagem);
    // An older picture of the same name is deleted first. The byte count must match the raw data
    // exactly, since the printer uses it, and not a line end, to know where the picture stops.
    return kill(aNomeImagem) + "DOWNLOAD F,\"" + aNomeImagem + "\"," + std::to_string(dados.size()) + "," + dados +
           "\n";
}

std::string TBrsETQTspl::ComandoApagarImagem(const std::string &NomeImagem)
{
    // The "*" wildcard skips pictureName so that it reaches the printer unchanged.
    return kill(NomeImagem == "*" ? NomeImagem : pictureName(NomeImagem));
}
