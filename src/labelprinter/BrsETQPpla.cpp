/*
 * Writes PPLA commands, which are mostly records of fixed-width fields without separators, so
 * every number is checked or padded to its exact width. Measures pass through medida, which has to
 * agree with the unit announced by ComandoUnidade. Drawing methods put the position and data after
 * a short header. The writer also remembers whether reverse printing is on and sends a mode change
 * only when a text needs the other mode.
 */
#include "labelprinter/BrsETQPpla.h"

#include "labelprinter/BrsImage.h"
#include "labelprinter/DotWriterHelpers.h"

#include <QString>
#include <algorithm>

namespace {

// Leads the setup and picture commands; the records drawn on the label begin without it.
constexpr char STX = '\x02';

[[noreturn]] void erro(const QString &mensagem) { throw platform::Exception(mensagem); }

// A fixed-width number field: zeros on the left; a longer number keeps its first `largura` digits.
std::string campo(long long valor, int largura)
{
    // With a width of 4, 7 becomes 0007 and 12345 becomes 1234, so callers have to limit the value
    // first.
    std::string s = std::to_string(valor);
    if (int(s.size()) < largura)
        s.insert(0, size_t(largura) - s.size(), '0');
    else
        s.resize(size_t(largura));
    return s;
}

// A field that must lie in 0..maximo before it is written.
std::string campoVerificado(long long valor, int largura, long long maximo, const QString &mensagem)
{
    // The check comes before campo because campo would cut a longer number without any sign, and a
    // minus sign would take up a digit's place.
    if (valor < 0 || valor > maximo)
        erro(mensagem);
    return campo(valor, largura);
}

// Text multipliers, bar widths and QR module widths: "0".."9", then "A" (10) .. "N" (23). Negative values
// are refused with the same message: they have no character either.
char multiplicador(int valor)
{
    if (valor < 0 || valor >= 24)
        erro(QStringLiteral("Informe um valor entre 0 e 24"));
    // The offset 55 puts 10 on A, which is 65 in ASCII, and 23 on N, which is 78.
    return valor < 10 ? char('0' + valor) : char(55 + valor);
}

char rotacao(TBrsETQOrientacao orientacao)
{
    // The digits do not follow the angle: no turn is 1, 270 is 2, 180 is 3 and 90 is 4.
    switch (orientacao) {
    case or270: return '2';
    case or180: return '3';
    case or90: return '4';
    default: return '1';
    }
}

// Row and column have four digits each, hence the limit of 9999. They expect a value already
// converted by medida.
std::string linha(long long valor) { return campoVerificado(valor, 4, 9999, QStringLiteral("Vertical deve ser de 0 a 9999")); }
std::string coluna(long long valor) { return campoVerificado(valor, 4, 9999, QStringLiteral("Horizontal deve ser de 0 a 9999")); }

// A record is one line of printable bytes (see singleLine).
std::string dadosDoRegistro(std::string dados) { return dotwriter::singleLine(std::move(dados)); }

// Only ASCII letters change, whatever the locale, so bytes of accented characters pass through
// untouched.
char maiuscula(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The name of a picture in printer memory: its ASCII letters and digits, the first 16, in upper case. A
// name with none of them could be neither printed nor erased afterwards, so it is refused.
std::string nomeNaMemoria(const std::string &nome)
{
    // A name such as logo-1.bmp becomes LOGO1BMP. Names that differ only in case, in punctuation
    // or after the sixteenth kept character end up as the same picture.
    std::string out;
    for (char c : nome) {
        const bool letraOuDigito = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letraOuDigito && out.size() < 16)
            out.push_back(maiuscula(c));
    }
    if (out.empty())
        erro(QStringLiteral("Defina um nome para a Imagem"));
    return out;
}

} // namespace

TBrsETQPpla::TBrsETQPpla(TBrsETQ *AOwner) : TBrsETQClass(AOwner)
{
    FModeloStr = QStringLiteral("PPLA");
    Unidade = etqMilimetros;
    // Four digits are all that the copies field of ComandoCopias holds.
    FLimiteCopias = 9999;
}

long long TBrsETQPpla::medida(int valor)
{
    // Records carry tenths of a millimetre or hundredths of an inch: 12 mm gives 120 and 2 inches
    // give 200. Dots are turned into millimetres first, because the printer is told only of metric
    // or inch units. The LL factors make the product long long, so a large int cannot overflow
    // before the range check.
    switch (Unidade) {
    case etqMilimetros: return valor * 10LL;
    case etqPolegadas: return valor * 100LL;
    case etqDots: return ConverterUnidade(etqMilimetros, valor) * 10LL;
    default: return valor;
    }
}

std::string TBrsETQPpla::ComandoAbertura() { return {STX, 'L'}; }

std::string TBrsETQPpla::ComandoGuilhotina() { return {STX, 'V', Guilhotina ? '1' : '0'}; }

// Every unit but inches is announced as metric, dots included, which matches their conversion in
// medida.
std::string TBrsETQPpla::ComandoUnidade() { return {STX, Unidade == etqPolegadas ? 'n' : 'm'}; }

std::string TBrsETQPpla::ComandoTemperatura()
{
    if (Temperatura < 0 || Temperatura > 20)
        erro(QStringLiteral("Temperatura deve ser de 0 a 20"));
    // Zero writes no command; 5 gives H05.
    return Temperatura == 0 ? std::string() : "H" + campo(Temperatura, 2);
}

std::string TBrsETQPpla::ComandoPaginaDeCodigo()
{
    // The five pages other than 437 share one command, so the printer is not told which of them is
    // in use.
    switch (PaginaDeCodigo) {
    case pce437: return std::string{STX} + "KI<0";
    case pce850:
    case pce852:
    case pce860:
    case pce1250:
    case pce1252: return std::string{STX} + "KI<2";
    default: return {};
    }
}

std::string TBrsETQPpla::ComandoResolucao() { return "D11"; }

std::string TBrsETQPpla::ComandoVelocidade()
{
    if (Velocidade > 4)
        erro(QStringLiteral("Velocidade deve ser de 1 a 4 "));
    // Speed 1 gives PA and speed 4 gives PD. The braces matter: with parentheses the string
    // constructor would take P as a count and repeat the second character 80 times.
    return Velocidade <= 0 ? std::string() : std::string{'P', char('A' + Velocidade - 1)};
}

std::string TBrsETQPpla::TratarComandoAntesDeEnviar(const std::string &aCmd)
{
    // The base rule makes every line end LF; PPLA wants CR. A text of only blanks and control bytes is
    // left as it is, as the base rule leaves it.
    if (std::all_of(aCmd.begin(), aCmd.end(), [](unsigned char c) { return c <= ' '; }))
        return aCmd;
    // The base rule has to run first, since the loop below relies on line ends being a lone LF; a
    // CR LF left in place would become two CRs.
    std::string out = TBrsETQClass::TratarComandoAntesDeEnviar(aCmd);
    for (char &c : out)
        if (c == '\n')
            c = '\r';
    return out;
}

std::string TBrsETQPpla::ComandoLimparMemoria() { return {STX, 'Q'}; }

std::string TBrsETQPpla::ComandoCopias(int NumCopias)
{
    // Validation comes first because the four-digit field would cut a longer number to another
    // count.
    ValidarCopias(NumCopias);
    return "Q" + campo(NumCopias, 4);
}

std::string TBrsETQPpla::ComandoImprimir() { return "E"; }

std::string TBrsETQPpla::ComandoAvancarEtiqueta(int aAvancoEtq)
{
    if (aAvancoEtq <= 0)
        return {};
    // The field has three digits; ComandosFinalizarEtiqueta keeps the value within them.
    return std::string{STX, 'f'} + campo(aAvancoEtq, 3);
}

std::string TBrsETQPpla::ComandosFinalizarEtiqueta(int NumCopias, int aAvancoEtq)
{
    // The printer's own feed after a label is 220; the advance asked for is added to it, so the field is
    // always written and the writer's Avanco setting is never used.
    if (aAvancoEtq < 0 || aAvancoEtq > 779)
        erro(QStringLiteral("Avanço de Etiquetas deve ser de 0 a 779"));
    // The limit of 779 comes from the field's width: 779 + 220 = 999, the largest number with
    // three digits. An advance of 0 is passed on as 220.
    return TBrsETQClass::ComandosFinalizarEtiqueta(NumCopias, aAvancoEtq + 220);
}

std::string TBrsETQPpla::ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                              int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                              const std::string &aTexto, int aSubFonte, bool aImprimirReverso)
{
    // The length is counted in bytes, and a longer text is refused, whereas a bar code text is
    // cut.
    if (aTexto.size() > 255)
        erro(QStringLiteral("Tamanho máximo para o texto 255 caracteres"));
    const char fonte = aFonte.empty() ? '0' : aFonte[0];
    if (fonte < '0' || fonte > '9')
        erro(QStringLiteral("Fonte deve ser de 0 a 9"));

    // The record is rotation, font, two multipliers, subfont, row, column and text. ABC unturned
    // in font 2, multipliers 1, at 5 mm down and 10 mm across, gives 1211, 000, 0050, 0100 and
    // ABC, written without gaps.
    std::string registro{rotacao(aOrientacao), fonte, multiplicador(aMultHorizontal), multiplicador(aMultVertical)};
    if (aSubFonte < 0 || aSubFonte > 999)
        erro(QStringLiteral("Subfonte deve ser de 0 a 999"));
    // Only font 9 uses the subfont; the others write 000, though the range above is checked for
    // them as well.
    registro += fonte == '9' ? campo(aSubFonte, 3) : std::string("000");
    registro += linha(medida(aVertical));
    registro += coluna(medida(aHorizontal));
    registro += dadosDoRegistro(aTexto);

    // The mode changes only once the record is sure to be written: a refused text must not leave the writer
    // believing that the printer was told of the other mode.
    if (aImprimirReverso == ImprimirReverso)
        return registro;
    // The mode stays in force for later texts. Of two reversed texts in a row only the first
    // carries A5, and the next normal one carries A1.
    ImprimirReverso = aImprimirReverso;
    return (aImprimirReverso ? "A5\r\n" : "A1\r\n") + registro;
}

std::string TBrsETQPpla::ConverterTipoBarras(TBrsTipoCodBarra TipoBarras)
{
    // The letters are given in upper case; ComandoImprimirBarras picks the final case from the
    // display option.
    switch (TipoBarras) {
    case barEAN13: return "F";
    case barEAN8: return "G";
    case barINTERLEAVED: return "D";
    case barCODE128: return "E";
    case barCODE39: return "A";
    case barCODE93: return "O";
    case barUPCA: return "B";
    case barCODABAR: return "I";
    case barMSI: return "K";
    default: return {}; // barSTANDARD, barCODE11: not in the language
    }
}

std::string TBrsETQPpla::ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                               int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                               const std::string &aTexto, int aAlturaBarras,
                                               TBrsETQBarraExibeCodigo aExibeCodigo)
{
    // Upper case prints the human-readable line, lower case leaves it out.
    const char primeiro = aTipoBarras.empty() ? 'a' : aTipoBarras[0];
    const char tipo = aExibeCodigo == becNAO ? minuscula(primeiro) : maiuscula(primeiro);
    if (!((tipo >= 'A' && tipo <= 'T') || (tipo >= 'a' && tipo <= 't')))
        erro(QStringLiteral("Tipo Cod.Barras deve ser de \"A\" a \"T\""));

    // The wide bar goes before the narrow one, and both must fit the single-character scale of
    // multiplicador.
    std::string registro{rotacao(aOrientacao), tipo, multiplicador(aBarraLarga), multiplicador(aBarraFina)};
    // The limit applies after conversion: 99 mm becomes 990 and fits, while 100 mm becomes 1000
    // and is refused.
    registro += campoVerificado(medida(aAlturaBarras), 3, 999, QStringLiteral("Altura Barras deve ser de 0 a 999"));
    registro += linha(medida(aVertical));
    registro += coluna(medida(aHorizontal));
    // Data past 255 bytes is dropped without an error.
    registro += dadosDoRegistro(aTexto.substr(0, 255));
    return registro;
}

std::string TBrsETQPpla::ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto,
                                               int aLarguraModulo, int aErrorLevel, int aTipo)
{
    const char modulo = multiplicador(aLarguraModulo);
    // The module width is written twice, once for each bar width field, and the height field is
    // filled with zeros because it does not apply.
    std::string registro = std::string("1W1D") + modulo + modulo + "000";
    registro += linha(medida(aVertical));
    registro += coluna(medida(aHorizontal));
    // Type and error level belong to the data part of the record, so they come after the position
    // and are separated by commas.
    registro += std::to_string(aTipo) + "," + ConverterErrorLevel(aErrorLevel) + "A,";
    registro += dadosDoRegistro(aTexto);
    return registro;
}

std::string TBrsETQPpla::ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura)
{
    // Lines and boxes share this header; the letter after the position, L or B, tells them apart.
    std::string registro = "1X11000" + linha(medida(aVertical)) + coluna(medida(aHorizontal)) + "L";
    registro += campoVerificado(aLargura, 3, 999, QStringLiteral("Largura deve ser de 0 a 999"));
    registro += campoVerificado(aAltura, 3, 999, QStringLiteral("Altura deve ser de 0 a 999"));
    return registro;
}

std::string TBrsETQPpla::ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura,
                                              int aEspVertical, int aEspHorizontal, int /*aCanto*/)
{
    std::string registro = "1X11000" + linha(medida(aVertical)) + coluna(medida(aHorizontal)) + "B";
    registro += campoVerificado(aLargura, 3, 999, QStringLiteral("Largura deve ser de 0 a 999"));
    registro += campoVerificado(aAltura, 3, 999, QStringLiteral("Altura deve ser de 0 a 999"));
    // Top and bottom lines first, then the sides.
    registro += campoVerificado(aEspHorizontal, 3, 999, QStringLiteral("Espessura Horizontal deve ser de 0 a 999"));
    registro += campoVerificado(aEspVertical, 3, 999, QStringLiteral("Espessura Vertical deve ser de 0 a 999"));
    return registro;
}

std::string TBrsETQPpla::ComandoImprimirImagem(int aMultImagem, int aVertical, int aHorizontal,
                                               const std::string &aNomeImagem)
{
    if (aMultImagem > 99)
        erro(QStringLiteral("Multiplicador Imagem deve ser de 0 a 99"));
    // A multiplier below 1 is written as 01 instead of being refused.
    std::string registro = "1Y" + campo(aMultImagem < 1 ? 1 : aMultImagem, 2) + "000";
    registro += linha(medida(aVertical));
    registro += coluna(medida(aHorizontal));
    // The name gets the same conversion as when the picture was stored, so the caller may pass
    // either the original name or the converted one.
    registro += nomeNaMemoria(aNomeImagem);
    return registro;
}

std::string TBrsETQPpla::ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                               const std::string &aTipo)
{
    aStream.seek(0);
    // Only the last three characters count, so both .bmp and image/bmp mean BMP. An empty type is
    // taken as BMP too.
    std::string formato = aTipo.empty() ? std::string("BMP") : aTipo.substr(aTipo.size() > 3 ? aTipo.size() - 3 : 0);
    for (char &c : formato)
        c = maiuscula(c);

    char letra = 0;
    std::string dados;
    if (formato == "PCX") {
        // PCX and BMP are checked for being monochrome; IMG and HEX data is passed on as it
        // stands.
        if (!VerificarPCX(aStream, true))
            erro(QStringLiteral("Imagem não é PCX Monocromática"));
        letra = 'p';
        dados = aStream.bytes();
    } else if (formato == "BMP") {
        if (!VerificarBMP(aStream, true))
            erro(QStringLiteral("Imagem não é BMP Monocromática"));
        letra = 'F';
        // The flip is handed to BMP2HEX here, and the letter is already upper case, so the step
        // after the branches does not change it.
        dados = BMP2HEX(aStream, aFlipped);
    } else if (formato == "IMG") {
        letra = 'i';
        dados = aStream.bytes();
    } else if (formato == "HEX") {
        letra = 'F';
        dados = aStream.bytes();
    } else {
        erro(QStringLiteral("Formato de Imagem deve ser: BMP, PCX, IMG ou HEX, e Monocromática"));
    }
    // For PCX and IMG the case of the letter is what carries the flip.
    if (aFlipped)
        letra = maiuscula(letra);

    // A bad format, picture or name throws before aNomeImagem is assigned, so the caller's name
    // changes only on success.
    const std::string nome = nomeNaMemoria(aNomeImagem);
    aNomeImagem = nome;
    return std::string{STX} + "IA" + letra + nome + '\r' + dados;
}

std::string TBrsETQPpla::BMP2HEX(MemoryStream &aStream, bool Inverter)
{
    int bitsPorLinha = 0;
    int altura = 0;
    std::string raster;
    BMPMonoParaRaster(aStream, !Inverter, bitsPorLinha, altura, raster);
    const size_t bytesPorLinha = size_t(bitsPorLinha / 8);
    // The row's byte count has two hexadecimal digits: a wider row would corrupt the whole picture.
    if (bytesPorLinha > 0xFF)
        erro(QStringLiteral("Largura da Imagem deve ser de até 2040 pontos"));

    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each row takes two digits per byte plus five characters for 80, the byte count and the CR;
    // the last five are the end record.
    out.reserve((bytesPorLinha * 2 + 5) * size_t(altura) + 5);
    // Rows go out from the last in the raster to the first. A row of 16 dots holding the bytes 0F
    // and A0 is written as 80020FA0 and a CR.
    for (int row = altura - 1; row >= 0; --row) {
        out += "80";
        out += hex[bytesPorLinha >> 4];
        out += hex[bytesPorLinha & 0xF];
        const char *p = raster.data() + size_t(row) * bytesPorLinha;
        for (size_t i = 0; i < bytesPorLinha; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
        out += '\r';
    }
    // The end record is written even when there are no rows.
    out += "FFFF\r";
    return out;
}

std::string TBrsETQPpla::ComandoApagarImagem(const std::string &NomeImagem)
{
    // The asterisk has to be caught before nomeNaMemoria, which would refuse it for having no
    // letter or digit.
    if (NomeImagem == "*")
        return {STX, 'q', 'A'};
    // Unlike the command that erases everything, this one ends in its own CR, which closes the
    // variable-length name.
    return std::string{STX} + "xAG" + nomeNaMemoria(NomeImagem) + '\r';
}
