/*
 * Builds the neutral part of a label job: converts measures between units, assembles the start and
 * finish blocks, and normalises line ends in command text. The two block builders call one virtual
 * method per command and join the results, so a language changes a block by overriding single
 * commands, and the empty strings returned here drop out. Settings such as unit, resolution and
 * advance are read from the object at the time of each call, so they must be set before a command
 * is requested. The finish block also records where its printing part ends, for callers to query
 * afterwards. Drawing, image and RFID requests throw until a derived writer overrides them.
 */
#include "labelprinter/BrsETQClass.h"

#include "labelprinter/BrsImage.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// N is deduced from the table, so the bound follows its length. The negative test comes first
// because casting a negative value to size_t would give a huge number.
template <size_t N>
const char *nameOf(const char *const (&names)[N], int value)
{
    return value >= 0 && size_t(value) < N ? names[value] : "";
}

// Any value other than dpi300 and dpi600, even one outside the enumeration, counts as 203.
int dotsPerInch(TBrsETQDPI dpi)
{
    switch (dpi) {
    case dpi300: return 300;
    case dpi600: return 600;
    default: return 203;
    }
}

} // namespace

const char *enumName(TBrsETQUnidade v)
{
    // The position in each of these tables is the enumerator's ordinal, so a new member must be
    // added here at the same place as in the enumeration, or names shift or come back empty.
    static const char *const n[] = {"etqMilimetros", "etqPolegadas", "etqDots", "etqDecimoDeMilimetros"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQDPI v)
{
    static const char *const n[] = {"dpi203", "dpi300", "dpi600"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQOrientacao v)
{
    static const char *const n[] = {"orNormal", "or270", "or180", "or90"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQBarraExibeCodigo v)
{
    static const char *const n[] = {"becPadrao", "becSIM", "becNAO"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQBackFeed v)
{
    static const char *const n[] = {"bfNone", "bfOn", "bfOff"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQOrigem v)
{
    static const char *const n[] = {"ogNone", "ogTop", "ogBottom"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQPaginaCodigo v)
{
    static const char *const n[] = {"pceNone", "pce437", "pce850", "pce852", "pce860", "pce1250", "pce1252"};
    return nameOf(n, v);
}
const char *enumName(TBrsETQDeteccaoEtiqueta v)
{
    static const char *const n[] = {"mdeNone", "mdeGap", "mdeBlackMark"};
    return nameOf(n, v);
}

double ConverterMedida(TBrsETQUnidade UnidadeEntrada, TBrsETQUnidade UnidadeSaida, TBrsETQDPI DPI, double Valor)
{
    // Equal units leave here, so the inner default branches below are reached only with an output
    // unit outside the enumeration; they hand the value back unconverted.
    if (UnidadeEntrada == UnidadeSaida)
        return Valor;
    const double dpi = dotsPerInch(DPI);
    // Dots per millimetre: 203 / 2.54 / 10 is about 7.992, so 10 mm become about 79.92 dots.
    // Rounding is left to the caller.
    const double dpmm = dpi / 2.54 / 10;
    // Everything goes through millimetres except the direct inch/dot pairs, which the table gives exactly.
    switch (UnidadeEntrada) {
    case etqMilimetros:
        switch (UnidadeSaida) {
        case etqPolegadas: return Valor / 10 / 2.54;
        case etqDots: return Valor * dpmm;
        case etqDecimoDeMilimetros: return Valor * 10;
        default: return Valor;
        }
    case etqPolegadas:
        switch (UnidadeSaida) {
        case etqMilimetros: return Valor * 10 * 2.54;
        case etqDots: return Valor * dpi;
        case etqDecimoDeMilimetros: return Valor * 100 * 2.54;
        default: return Valor;
        }
    case etqDots:
        switch (UnidadeSaida) {
        case etqMilimetros: return Valor / dpmm;
        case etqPolegadas: return Valor / dpi;
        case etqDecimoDeMilimetros: return Valor / dpmm * 10;
        default: return Valor;
        }
    case etqDecimoDeMilimetros:
        switch (UnidadeSaida) {
        case etqMilimetros: return Valor / 10;
        case etqPolegadas: return Valor / 100 / 2.54;
        case etqDots: return (Valor / 10) * dpmm;
        default: return Valor;
        }
    }
    return Valor;
}

TBrsETQClass::TBrsETQClass(TBrsETQ *AOwner) : FOwner(AOwner)
{
    // Tested before anything else is set up, so no writer exists without an owner. The starting
    // colours are opaque black in front and fully transparent white behind.
    if (!AOwner)
        throw platform::Exception(QStringLiteral("Essa Classe deve ser instanciada por TBrsETQ"));
    m_corFrente.setColor(0);
    m_corFrente.setOpacidade(255);
    m_corFundo.setColor(0xFFFFFF);
    m_corFundo.setOpacidade(0);
}

TBrsETQClass::~TBrsETQClass() = default;

// Converts from the writer's own unit at its own DPI. With tenths of a millimetre at 203 dpi, 100
// becomes 79.92 and returns 80; 25 tenths to millimetres is 2.5 and returns 2, while 35 returns 4.
int TBrsETQClass::ConverterUnidade(TBrsETQUnidade UnidadeSaida, int Valor)
{
    if (UnidadeSaida == Unidade)
        return Valor;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const double r = std::nearbyint(ConverterMedida(Unidade, UnidadeSaida, DPI, Valor));
    // Casting a double that does not fit to int is undefined, so the range is tested first.
    // Written as a negation, the test rejects NaN too. For example, 10000000 inches in tenths of a
    // millimetre is 2540000000, above the int maximum, and throws.
    if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
        throw platform::Exception(QStringLiteral("Medida fora do intervalo permitido: %1").arg(Valor));
    return static_cast<int>(r);
}

// An empty result is skipped by AdicionarComando, so a language overrides just the settings it has
// a command for.
std::string TBrsETQClass::ComandoAbertura() { return {}; }
std::string TBrsETQClass::ComandoBackFeed() { return {}; }
std::string TBrsETQClass::ComandoDeteccaoEtiqueta() { return {}; }
std::string TBrsETQClass::ComandoGuilhotina() { return {}; }
std::string TBrsETQClass::ComandoDimensoes() { return {}; }
std::string TBrsETQClass::ComandoUnidade() { return {}; }
std::string TBrsETQClass::ComandoTemperatura() { return {}; }
std::string TBrsETQClass::ComandoPaginaDeCodigo() { return {}; }
std::string TBrsETQClass::ComandoResolucao() { return {}; }
std::string TBrsETQClass::ComandoOrigemCoordenadas() { return {}; }
std::string TBrsETQClass::ComandoVelocidade() { return {}; }

// Level 0 and every value outside 1 to 3 fall back to L.
std::string TBrsETQClass::ConverterErrorLevel(int ErrorLevel)
{
    switch (ErrorLevel) {
    case 1: return "M";
    case 2: return "Q";
    case 3: return "H";
    default: return "L";
    }
}

// Turns each CR LF pair and each lone CR into one LF; a lone LF stays. "A\r\nB\rC" becomes
// "A\nB\nC".
std::string TBrsETQClass::TratarComandoAntesDeEnviar(const std::string &aCmd)
{
    bool onlyBlanks = true;
    // unsigned char makes bytes from 0x80 up count as text; as signed values they would compare
    // below the space. Text of blanks and control characters alone is returned untouched, CRs
    // included.
    for (unsigned char c : aCmd)
        if (c > ' ') {
            onlyBlanks = false;
            break;
        }
    if (onlyBlanks)
        return aCmd;
    // Copies the runs between CRs whole: jobs are long and CRs comparatively rare.
    std::string out(aCmd.size(), '\0');
    char *d = out.data();
    const char *p = aCmd.data();
    const char *const end = p + aCmd.size();
    while (p < end) {
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
        const char *runEnd = cr ? cr : end;
        std::memcpy(d, p, size_t(runEnd - p));
        d += runEnd - p;
        if (!cr)
            break;
        *d++ = '\n';
        p = cr + 1;
        // Skips the LF of a pair; the bound check covers a CR that is the last byte.
        if (p < end && *p == '\n')
            ++p;
    }
    // Cuts off the one spare byte left by each CR LF pair.
    out.resize(size_t(d - out.data()));
    return out;
}

std::string TBrsETQClass::ComandoLimparMemoria() { return {}; }

// The range is enforced even though no command results; an override has to call ValidarCopias
// itself to keep that check.
std::string TBrsETQClass::ComandoCopias(int NumCopias)
{
    ValidarCopias(NumCopias);
    return {};
}

std::string TBrsETQClass::ComandoImprimir() { return {}; }
std::string TBrsETQClass::ComandoAvancarEtiqueta(int) { return {}; }

// The order of the calls is the order in which the printer receives the commands. Clearing memory
// and the code page depend on their settings; the rest are always requested and may come back
// empty.
std::string TBrsETQClass::ComandosIniciarEtiqueta()
{
    std::string block;
    AdicionarComando(ComandoBackFeed(), block);
    AdicionarComando(ComandoAbertura(), block);
    AdicionarComando(ComandoDeteccaoEtiqueta(), block);
    AdicionarComando(ComandoGuilhotina(), block);
    AdicionarComando(ComandoDimensoes(), block);
    AdicionarComando(ComandoUnidade(), block);
    if (LimparMemoria)
        AdicionarComando(ComandoLimparMemoria(), block);
    AdicionarComando(ComandoTemperatura(), block);
    AdicionarComando(ComandoResolucao(), block);
    AdicionarComando(ComandoOrigemCoordenadas(), block);
    AdicionarComando(ComandoVelocidade(), block);
    if (PaginaDeCodigo != pceNone)
        AdicionarComando(ComandoPaginaDeCodigo(), block);
    return block;
}

std::string TBrsETQClass::ComandosFinalizarEtiqueta(int NumCopias, int aAvancoEtq)
{
    // Zero or negative copies mean one, and a zero or negative advance means the Avanco setting. A
    // count above the limit is not corrected here; ComandoCopias rejects it.
    if (NumCopias <= 0)
        NumCopias = 1;
    if (aAvancoEtq <= 0)
        aAvancoEtq = Avanco;
    // Reset before the commands are built, so that an exception from ComandoCopias can't leave the
    // position of an earlier block behind.
    FFimDoComandoImprimir = std::string::npos;
    std::string block;
    AdicionarComando(ComandoCopias(NumCopias), block);
    AdicionarComando(ComandoImprimir(), block);
    // The label prints once the printer has read its print command; the advance after it only feeds paper.
    if (!block.empty())
        FFimDoComandoImprimir = block.size();
    AdicionarComando(ComandoAvancarEtiqueta(aAvancoEtq), block);
    return block;
}

// This and the other drawing, image and RFID methods end in ErroNaoImplementado, which is
// [[noreturn]], so they need no return statement.
std::string TBrsETQClass::ComandoImprimirTexto(TBrsETQOrientacao, const std::string &, int, int, int, int,
                                               const std::string &, int, bool)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirTexto"));
}

// Gives the barcode kind as its ordinal in decimal digits, for languages that don't map it to a
// code of their own.
std::string TBrsETQClass::ConverterTipoBarras(TBrsTipoCodBarra TipoBarras)
{
    return std::to_string(static_cast<int>(TipoBarras));
}

std::string TBrsETQClass::ComandoImprimirBarras(TBrsETQOrientacao, const std::string &, int, int, int, int,
                                                const std::string &, int, TBrsETQBarraExibeCodigo)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirBarras"));
}

std::string TBrsETQClass::ComandoImprimirQRCode(int, int, const std::string &, int, int, int)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirQRCode"));
}

std::string TBrsETQClass::ComandoImprimirLinha(int, int, int, int)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirLinha"));
}

std::string TBrsETQClass::ComandoImprimirCaixa(int, int, int, int, int, int, int)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirCaixa"));
}

std::string TBrsETQClass::ComandoImprimirImagem(int, int, int, const std::string &)
{
    ErroNaoImplementado(QStringLiteral("ComandoImprimirImagem"));
}

std::string TBrsETQClass::ComandoCarregarImagem(MemoryStream &, std::string &, bool, const std::string &)
{
    ErroNaoImplementado(QStringLiteral("ComandoCarregarImagem"));
}

std::string TBrsETQClass::ComandoApagarImagem(const std::string &)
{
    ErroNaoImplementado(QStringLiteral("ComandoApagarImagem"));
}

std::string TBrsETQClass::ComandoGravaRFIDHexaDecimal(const std::string &)
{
    ErroNaoImplementado(QStringLiteral("ComandoGravaRFIDHexaDecimal"));
}

std::string TBrsETQClass::ComandoGravaRFIDASCII(const std::string &)
{
    ErroNaoImplementado(QStringLiteral("ComandoGravaRFIDASCII"));
}

void TBrsETQClass::ErroNaoImplementado(const QString &NomeMetodo) const
{
    // FModeloStr is read when the error is raised, so the message names the language the derived
    // writer has set.
    throw platform::Exception(QStringLiteral("Metodo: ") + NomeMetodo + QStringLiteral(" não implementada em: ") +
                              FModeloStr);
}

void TBrsETQClass::ValidarCopias(int NumCopias) const
{
    // Both ends are allowed: with the default limit of 999, 1 and 999 pass while 0 and 1000 throw.
    if (NumCopias < 1 || NumCopias > FLimiteCopias)
        throw platform::Exception(QStringLiteral("NumCopias deve ser de 1 a %1").arg(FLimiteCopias));
}

void TBrsETQClass::AdicionarComando(const std::string &ACmd, std::string &ACmdList)
{
    if (ACmd.empty())
        return;
    // The separator goes in front of every command but the first, so joining adds no CR LF at the
    // start or end of a block: "A", an empty command and "B" give "A\r\nB".
    if (!ACmdList.empty())
        ACmdList += "\r\n";
    ACmdList += ACmd;
}

// Turns a failed check into an exception, so a writer calls this before it builds a load command
// from the stream. Since names are compared exactly, "png" would pass unchecked.
void TBrsETQClass::VerificarFormatoImagem(MemoryStream &aStream, const std::string &aTipo)
{
    if (aTipo == "PCX") {
        if (!VerificarPCX(aStream, true))
            throw platform::Exception(QStringLiteral("Imagem não é PCX Monocromática"));
    } else if (aTipo == "PNG") {
        if (!VerificarPNG(aStream, true))
            throw platform::Exception(QStringLiteral("Imagem não é PNG Monocromático"));
    } else if (aTipo == "BMP") {
        if (!VerificarBMP(aStream, true))
            throw platform::Exception(QStringLiteral("Imagem não é BMP Monocromática"));
    }
}
