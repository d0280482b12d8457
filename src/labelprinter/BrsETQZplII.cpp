/*
 * Builds ZPL II commands for labels, with positions and sizes converted to dots before they are
 * written. The Comando methods return a command as a new string, while the Anexar methods append
 * to a job and reuse the part in front of the data from a list of earlier elements, so both routes
 * must keep producing the same pieces in the same order. Both end in AnexarCampoTexto, which
 * escapes field data. The label's opening block is also kept and is rebuilt only when a setting in
 * its snapshot changes. Picture commands share NomeImagemZPL and DispositivoMemoria, which lets a
 * picture be found again after loading. Lookups move a search position even through a const
 * method, so one writer must not be used by two threads at once.
 */
#include "labelprinter/BrsETQZplII.h"

#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsImage.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>

namespace {

const char kHex[] = "0123456789ABCDEF";

// The parameter is unsigned so that both halves are valid indexes from 0 to 15: 0xA5 gives "A5". A
// negative char would index before the table.
void appendHex(std::string &out, unsigned char b)
{
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || isAsciiUpper(c) || (c >= 'a' && c <= 'z'); }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The ASCII letters and digits of a text, at most `max` of them, upper-cased (other bytes are dropped, so
// no accented letter is upper-cased through a locale and no caret or tilde reaches a command).
std::string asciiAlnumUpper(const std::string &s, size_t max)
{
    std::string out;
    for (char c : s) {
        // The limit counts characters kept, not characters read: "my-logo 12345" with a limit of 8
        // gives MYLOGO12.
        if (out.size() >= max)
            break;
        if (isAsciiAlnum(c))
            out.push_back(asciiUpper(c));
    }
    return out;
}

// Messages are UTF-8 literals with accented letters, so they are decoded explicitly. The exception
// is returned, and the caller has to throw it.
platform::Exception erro(const char *utf8) { return platform::Exception(QString::fromUtf8(utf8)); }

// Printer commands cannot hold their own command characters or line breaks: a barcode kind code that
// does, however it starts, is not a kind code.
bool podeEstarEmComando(const std::string &s)
{
    for (unsigned char c : s)
        if (c == '^' || c == '~' || c < 32 || c > 126)
            return false;
    // An empty text passes this test; ComandoBarras refuses it through its check of the first
    // character.
    return true;
}

} // namespace

TBrsETQZplII::TBrsETQZplII(TBrsETQ *AOwner) : TBrsETQClass(AOwner)
{
    FModeloStr = QStringLiteral("ZPLII");
    FLimiteCopias = 999;
    // ^XZ ends the label's format and prints it; what follows it (a line end, ^MCY) is not needed for that.
    FComandoTerminaNaLinha = false;
}

std::string TBrsETQZplII::ComandoAbertura() { return "^XA"; }

std::string TBrsETQZplII::ComandoBackFeed()
{
    switch (BackFeed) {
    case bfOn: return "~JSA";
    case bfOff: return "~JSO";
    default: return {};
    }
}

std::string TBrsETQZplII::ComandoGuilhotina() { return Guilhotina ? "^MMC" : "^MMT"; }

// No unit command is needed because this class converts its measures to dots itself.
std::string TBrsETQZplII::ComandoUnidade() { return {}; }

std::string TBrsETQZplII::ComandoTemperatura()
{
    if (Temperatura < 0 || Temperatura > 30)
        throw erro("Temperatura deve ser de 0 a 30");
    std::string out = "~SD";
    // The value is written as two digits, so 5 becomes ~SD05. The range check above keeps the tens
    // digit between 0 and 3.
    out.push_back(char('0' + Temperatura / 10));
    out.push_back(char('0' + Temperatura % 10));
    return out;
}

std::string TBrsETQZplII::ComandoPaginaDeCodigo()
{
    const std::string numero = ConverterPaginaDeCodigo(PaginaDeCodigo);
    // A code page without a ZPL number writes no command, and the printer keeps the character set
    // it has.
    return numero.empty() ? std::string() : "^CI" + numero;
}

std::string TBrsETQZplII::ComandoResolucao() { return {}; }

std::string TBrsETQZplII::ComandoOrigemCoordenadas() { return Origem == ogBottom ? "^POI" : "^PON"; }

std::string TBrsETQZplII::ComandoVelocidade()
{
    if (Velocidade > 12)
        throw erro("Velocidade deve ser de 2 a 12 ");
    if (Velocidade <= 0)
        return {};
    // A speed of 1 is raised to 2, the lowest one written. Zero and negative values have already
    // returned without a command.
    return "^PR" + std::to_string(std::max(Velocidade, 2));
}

std::string TBrsETQZplII::TratarComandoAntesDeEnviar(const std::string &aCmd)
{
    // A job whose every line break is already CR LF (the usual case: the component ends each command so)
    // goes as it is.
    {
        const char *p = aCmd.data();
        const char *const fim = p + aCmd.size();
        bool pronto = true;
        // First half of the test: each line feed must have a carriage return before it. The
        // comparison with the start of the text keeps p[-1] from reading in front of it.
        while (pronto && (p = static_cast<const char *>(std::memchr(p, '\n', size_t(fim - p))))) {
            pronto = p > aCmd.data() && p[-1] == '\r';
            ++p;
        }
        if (pronto) {
            // Second half: each carriage return must be followed by a line feed. One at the very
            // end of the text fails, and the job goes through the rewrite below.
            for (const char *q = aCmd.data(); pronto && (q = static_cast<const char *>(std::memchr(q, '\r', size_t(fim - q)))); ++q)
                pronto = q + 1 < fim && q[1] == '\n';
        }
        if (pronto)
            return aCmd;
    }
    // Text made only of blanks and control characters is returned untouched, even when its line
    // breaks are not CR LF.
    if (std::all_of(aCmd.begin(), aCmd.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return aCmd;
    std::string out;
    out.reserve(aCmd.size() + aCmd.size() / 16);
    const size_t n = aCmd.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = aCmd[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break, otherwise it would come out as two. "A\rB\n\r\nC"
            // becomes "A\r\nB\r\n\r\nC".
            if (c == '\r' && i + 1 < n && aCmd[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string TBrsETQZplII::ComandoLimparMemoria() { return "^MCY"; }

std::string TBrsETQZplII::ComandoCopias(int NumCopias)
{
    ValidarCopias(NumCopias);
    return "^PQ" + std::to_string(NumCopias);
}

std::string TBrsETQZplII::ComandoImprimir() { return "^XZ"; }

// The amount is not written: an advance of 1 and one of 5 both give a single ^PH.
std::string TBrsETQZplII::ComandoAvancarEtiqueta(int aAvancoEtq) { return aAvancoEtq > 0 ? "^PH" : std::string(); }

std::string TBrsETQZplII::ComandosIniciarEtiqueta()
{
    const TBrsETQDimensoes &d = Dimensoes();
    // The snapshot must hold each setting that can alter the opening block. One left out could
    // change without a rebuild, and labels would go on starting with the old value.
    const Ajustes agora{LimparMemoria, Guilhotina, Origem,    DeteccaoEtiqueta, BackFeed,
                        PaginaDeCodigo, Unidade,   Temperatura, Velocidade,     DPI,
                        d.Largura,      d.Altura,  d.EspacoEntreEtiquetas,      d.EspacoEsquerda};
    if (!m_temAbertura || !(agora == m_ajustesAbertura)) {
        m_temAbertura = false; // a refused setting leaves no block behind
        m_abertura = TBrsETQClass::ComandosIniciarEtiqueta();
        m_ajustesAbertura = agora;
        // Set last, so the block is marked usable only once both it and its snapshot are stored.
        m_temAbertura = true;
    }
    return m_abertura;
}

// The drawing commands are built piece by piece, in the order the pieces stand in the command: each
// piece may refuse its arguments, and when several are wrong the first one named is the one reported
// (the operands of a chain of "+" are evaluated in no fixed order).
std::string TBrsETQZplII::ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                               int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                               const std::string &aTexto, int, bool aImprimirReverso)
{
    // The limit counts bytes before escaping. A text of 255 carets passes and takes 765 bytes in
    // the field. Barcode and QR data do not go through this check.
    if (aTexto.size() > 255)
        throw erro("Tamanho máximo para o texto 255 caracteres");
    // With dots as the unit, the text ABC at horizontal 80 and vertical 40, in font 0 unrotated
    // with multipliers 30 and 20, becomes ^FO80,40^A0N,30,20^FDABC^FS.
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    cmd += ComandoFonte(aFonte, aMultVertical, aMultHorizontal, aOrientacao);
    cmd += ComandoReverso(aImprimirReverso);
    cmd += ComandoCor();
    cmd += ComandoCampoTexto(aTexto);
    return cmd;
}

std::string TBrsETQZplII::ConverterTipoBarras(TBrsTipoCodBarra TipoBarras)
{
    switch (TipoBarras) {
    case barEAN13: return "E";
    case barEAN8: return "8";
    case barSTANDARD: return "J";
    case barINTERLEAVED: return "2";
    case barCODE128: return "C";
    case barCODE39: return "3";
    case barCODE93: return "A";
    case barUPCA: return "U";
    case barCODABAR: return "K";
    case barMSI: return "M";
    case barCODE11: return "1";
    }
    // A value outside the list gives an empty code, which ComandoBarras refuses.
    return {};
}

std::string TBrsETQZplII::ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                                int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                                const std::string &aTexto, int aAlturaBarras,
                                                TBrsETQBarraExibeCodigo aExibeCodigo)
{
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    cmd += ComandoCor();
    // ^BY has to stand before the barcode command because it sets the bar width which that command
    // then uses.
    cmd += ComandoConfigBarras(aBarraFina, aBarraLarga, aAlturaBarras);
    cmd += ComandoBarras(aTipoBarras, aOrientacao, aAlturaBarras, aExibeCodigo);
    cmd += ComandoCampoTexto(aTexto);
    return cmd;
}

std::string TBrsETQZplII::ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto,
                                                int aLarguraModulo, int aErrorLevel, int aTipo)
{
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    cmd += ComandoCor();
    cmd += "^BQN," + std::to_string(aTipo) + "," + std::to_string(aLarguraModulo) + ",";
    // The error level travels at the front of the field data, where ^BQ looks for it, followed by
    // A for automatic input mode and a comma. This prefix goes through the same escaping as the
    // text.
    cmd += ComandoCampoTexto(ConverterErrorLevel(aErrorLevel) + "A," + aTexto);
    return cmd;
}

std::string TBrsETQZplII::ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura)
{
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    cmd += ComandoCor();
    // A line is a box whose border is as thick as its shorter side, which fills it. In dots, 500
    // wide and 3 high gives ^GB500,3,3,B,0^FS.
    cmd += ComandoCaixa(aAltura, aLargura, std::min(aAltura, aLargura), 0);
    return cmd;
}

std::string TBrsETQZplII::ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura,
                                               int aEspVertical, int aEspHorizontal, int aCanto)
{
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    cmd += ComandoCor();
    // ^GB has a single border thickness, so the larger of the two requested is used.
    cmd += ComandoCaixa(aAltura, aLargura, std::max(aEspVertical, aEspHorizontal), aCanto);
    return cmd;
}

std::string TBrsETQZplII::ComandoImprimirImagem(int aMultImagem, int aVertical, int aHorizontal,
                                                const std::string &aNomeImagem)
{
    std::string cmd = ComandoCoordenadas(aVertical, aHorizontal);
    std::string extensao;
    // The extension starts empty, so a name without one is looked up as GRF, matching the default
    // used for loading. Its value is not needed afterwards.
    const std::string nome = NomeImagemZPL(aNomeImagem, extensao);
    const std::string mult = ValidarMultiplicadorImagem(aMultImagem);
    // One multiplier serves both directions, which keeps the picture's proportions. "logo.bmp" at
    // 2 with LimparMemoria on gives ^XGR:LOGO.GRF,2,2^FS after the position.
    cmd += "^XG" + DispositivoMemoria() + nome + "," + mult + "," + mult + "^FS";
    return cmd;
}

std::string TBrsETQZplII::ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool,
                                                const std::string &aTipo)
{
    std::string tipo = aTipo;
    // An extension in the name wins over aTipo: "logo.png" passed with the type BMP is handled as
    // PNG. The caller's name is overwritten with the stored one.
    aNomeImagem = NomeImagemZPL(aNomeImagem, tipo);
    if (tipo != "PCX" && tipo != "BMP" && tipo != "GRF" && tipo != "PNG")
        throw erro("Formato de Imagem deve ser: PNG, BMP, GRF ou PCX e Monocromática");
    // The stream may have been read before, so it is put back to its start ahead of the format
    // check.
    aStream.seek(0);
    VerificarFormatoImagem(aStream, tipo);

    const std::string dispositivo = DispositivoMemoria();
    std::string carga;
    if (tipo == "GRF") {
        // GRF is the form stored in the printer, not the form of the input: the stream is read as
        // a monochrome bitmap and rewritten as hexadecimal.
        carga = ComandoBMP2GRF(aStream, aNomeImagem, true);
    } else if (tipo == "PNG") {
        const std::string &bytes = aStream.bytes();
        const QByteArray b64 = QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64();
        const std::string base64(b64.constData(), size_t(b64.size()));
        // The checksum is taken over the Base64 text, not over the picture's own bytes, so it must
        // be computed after encoding.
        carga = "~DY" + dispositivo + aNomeImagem + ",P,P," + std::to_string(aStream.size() + 6) + ",0,:B64:" +
                base64 + ":" + CalcularCRC(base64);
    } else {
        // Only PCX is left here, as NomeImagemZPL has turned BMP into GRF. The bytes go out raw,
        // so the count in front must be exactly theirs.
        carga = "~DY" + dispositivo + aNomeImagem + ",B,X," + std::to_string(aStream.size()) + ",0," + aStream.bytes();
    }
    // The stored picture of that name is deleted before the new one is loaded.
    return "^ID" + dispositivo + aNomeImagem + "^FS" + carga;
}

std::string TBrsETQZplII::ComandoBMP2GRF(MemoryStream &aStream, const std::string &aNomeImagem, bool Inverter)
{
    int bitsPorLinha = 0;
    int altura = 0;
    std::string raster;
    BMPMonoParaRaster(aStream, Inverter, bitsPorLinha, altura, raster);
    // Both sizes are in bytes, not in hexadecimal digits. A raster 16 dots wide and 8 rows high is
    // written as 16,2 and followed by 32 digits. The division takes rows to be whole bytes.
    std::string out = "~DG" + DispositivoMemoria() + aNomeImagem + "," + std::to_string(raster.size()) + "," +
                      std::to_string(bitsPorLinha / 8) + ",";
    out.reserve(out.size() + raster.size() * 2);
    for (unsigned char b : raster)
        appendHex(out, b);
    return out;
}

std::string TBrsETQZplII::ComandoApagarImagem(const std::string &NomeImagem)
{
    std::string cmd;
    // The wildcard needs its own branch because NomeImagemZPL would drop the asterisk as a
    // character that is neither letter nor digit.
    if (NomeImagem == "*") {
        cmd = "^ID" + DispositivoMemoria() + "*.*^FS";
    } else {
        std::string extensao;
        cmd = "^ID" + DispositivoMemoria() + NomeImagemZPL(NomeImagem, extensao) + "^FS";
    }
    // ^ID belongs inside a label format. With no label started the command gets its own ^XA and
    // ^XZ; within a started label that ^XZ would end the label early.
    if (!Owner()->EtqInicializada())
        cmd = ComandoAbertura() + cmd + ComandoImprimir();
    return cmd;
}

// An RFID value is field data like any other: a caret or a tilde in it must not start a command.
std::string TBrsETQZplII::ComandoGravaRFIDHexaDecimal(const std::string &aValue)
{
    return "^RFW,H" + ComandoCampoTexto(aValue);
}

std::string TBrsETQZplII::ComandoGravaRFIDASCII(const std::string &aValue)
{
    return "^RFW,A" + ComandoCampoTexto(aValue);
}

TBrsETQPaginaCodigo TBrsETQZplII::PaginaDeCodigoTexto() const
{
    // These groupings must agree with ConverterPaginaDeCodigo. There 852 and 860 select the same
    // printer set as 850, and 1250 the same as 1252, so text has to be encoded in the page the
    // printer will really use.
    switch (PaginaDeCodigo) {
    case pce852:
    case pce860: return pce850;
    case pce1250: return pce1252;
    default: return PaginaDeCodigo;
    }
}

std::string TBrsETQZplII::ConverterPaginaDeCodigo(TBrsETQPaginaCodigo aPagina) const
{
    switch (aPagina) {
    case pce437: return "0";
    case pce850:
    case pce852:
    case pce860: return "13";
    case pce1250:
    case pce1252: return "27";
    default: return {};
    }
}

std::string TBrsETQZplII::ComandoConfigBarras(int aBarraFina, int, int aAlturaBarras)
{
    // The wide bar width is ignored and the second ^BY parameter stays empty, so the ratio of wide
    // to narrow bars is not changed here. The height is converted to dots; the narrow width is
    // written as given.
    return "^BY" + std::to_string(aBarraFina) + ",," + std::to_string(ConverterUnidade(etqDots, aAlturaBarras));
}

std::string TBrsETQZplII::ComandoCoordenadas(int aVertical, int aHorizontal)
{
    if (aVertical < 0 || aVertical > 32000)
        throw erro("Vertical deve estar entre 0 e 32000");
    if (aHorizontal < 0 || aHorizontal > 32000)
        throw erro("Horizontal deve estar entre 0 e 32000");
    // The arguments come vertical first, but ^FO takes horizontal first. At about 8 dots per
    // millimetre, a position of 5000 mm passes the checks above and becomes about 40000 dots,
    // which the checks below refuse.
    const int x = ConverterUnidade(etqDots, aHorizontal);
    const int y = ConverterUnidade(etqDots, aVertical);
    // The printer takes field origins of 0 to 32000 dots. In millimetres or inches a position within 32000 is
    // many times that many dots, and a larger origin prints nothing where it was meant to, or nothing at all.
    if (y > 32000)
        throw erro("Vertical deve estar entre 0 e 32000");
    if (x > 32000)
        throw erro("Horizontal deve estar entre 0 e 32000");
    return "^FO" + std::to_string(x) + "," + std::to_string(y);
}

std::string TBrsETQZplII::ComandoReverso(bool aImprimirReverso) { return aImprimirReverso ? "^FR" : std::string(); }

std::string TBrsETQZplII::ComandoFonte(const std::string &aFonte, int aMultVertical, int aMultHorizontal,
                                       TBrsETQOrientacao aOrientacao)
{
    if (aMultVertical > 32000)
        throw erro("Multiplicador Vertical deve estar entre 10 e 32000");
    if (aMultHorizontal > 32000)
        throw erro("Multiplicador Horizontal deve estar entre 10 e 32000");
    // Only the first character names the font, and an empty text means font A. Lower-case letters
    // are refused, not converted.
    const char fonte = aFonte.empty() ? 'A' : aFonte[0];
    if (!isAsciiDigit(fonte) && !isAsciiUpper(fonte))
        throw erro("Fonte deve \"0\" a \"9\" e \"A\" a \"Z\"");
    // Height is written before width. Multipliers below 1 are raised to 1, while those above 32000
    // have already been refused.
    return std::string("^A") + fonte + OrientacaoZPL(aOrientacao) + "," + std::to_string(std::max(aMultVertical, 1)) +
           "," + std::to_string(std::max(aMultHorizontal, 1));
}

// Adds nothing to a command. The Anexar methods still call it for each element and keep its result
// out of the stored prefix.
std::string TBrsETQZplII::ComandoCor() { return {}; }

std::string TBrsETQZplII::ComandoBarras(const std::string &aTipoBarras, TBrsETQOrientacao aOrientacao,
                                        int aAlturaBarras, TBrsETQBarraExibeCodigo aExibeCodigo)
{
    const char tipo = aTipoBarras.empty() ? ' ' : aTipoBarras[0];
    // The first character decides whether the code is valid, but the whole code is written after
    // ^B, so the rest must be checked for command characters as well.
    if ((!isAsciiDigit(tipo) && !isAsciiUpper(tipo)) || !podeEstarEmComando(aTipoBarras))
        throw erro("Tipo Cod.Barras deve estar \"0\" a \"9\" ou \"A\" a \"Z\"");
    const int altura = ConverterUnidade(etqDots, aAlturaBarras);
    return "^B" + aTipoBarras + OrientacaoZPL(aOrientacao) + "," + std::to_string(altura) + "," +
           (aExibeCodigo == becSIM ? "Y" : "N") + ",N";
}

std::string TBrsETQZplII::ComandoCaixa(int aAltura, int aLargura, int aEspessura, int aCanto)
{
    const int largura = ConverterUnidade(etqDots, aLargura);
    const int altura = ConverterUnidade(etqDots, aAltura);
    // The minimum is applied after conversion, so a thickness that is zero or rounds down to zero
    // dots still draws one dot.
    const int espessura = std::max(ConverterUnidade(etqDots, aEspessura), 1);
    return "^GB" + std::to_string(largura) + "," + std::to_string(altura) + "," + std::to_string(espessura) + ",B," +
           std::to_string(std::clamp(aCanto, 0, 8)) + "^FS";
}

std::string TBrsETQZplII::CalcularCRC(const std::string &aDados)
{
    // This is the 16-bit CRC with polynomial 0x1021, start value zero and the highest bit first.
    // The text A gives 58E5, and an empty text gives 0000.
    std::uint16_t crc = 0;
    for (unsigned char b : aDados) {
        crc ^= std::uint16_t(b << 8);
        // The shift is done in int, so the cast back to 16 bits is what discards the bit pushed
        // out at the top.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    std::string out;
    appendHex(out, static_cast<unsigned char>(crc >> 8));
    appendHex(out, static_cast<unsigned char>(crc & 0xFF));
    return out;
}

void TBrsETQZplII::AnexarCampoTexto(std::string &out, const std::string &aTexto,
                                    std::initializer_list<std::string_view> antes)
{
    static const std::array<bool, 256> escapar = [] {
        std::array<bool, 256> t{};
        // The backslash is escaped because ^FH below makes it the escape mark, and a plain one
        // would be read as the start of a hexadecimal pair.
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = c == '\\' || c == '^' || c == '~' || c < 32 || c > 127;
        return t;
    }();
    size_t escapes = 0;
    for (unsigned char c : aTexto)
        escapes += escapar[c];
    // Everything is written into place at once: the pieces in front, the field's opening, the data, "^FS".
    const std::string_view abertura = escapes == 0 ? std::string_view("^FD", 3) : std::string_view("^FH\\^FD", 7);
    // An escape takes three characters in place of one, hence two more for each, and the last 3
    // are for ^FS. "5^6" becomes ^FH\^FD5\5E6^FS, which is 7 + 3 + 2 + 3 = 15. The writes below
    // are unchecked, so this sum must match them exactly.
    size_t tamanho = abertura.size() + aTexto.size() + 2 * escapes + 3;
    for (std::string_view peca : antes)
        tamanho += peca.size();
    const size_t pos = out.size();
    // Resizing may move the buffer, so the write pointer is taken only afterwards. For the same
    // reason neither the text nor the pieces in front may point into out.
    out.resize(pos + tamanho);
    char *d = out.data() + pos;
    for (std::string_view peca : antes) {
        std::memcpy(d, peca.data(), peca.size());
        d += peca.size();
    }
    std::memcpy(d, abertura.data(), abertura.size());
    d += abertura.size();
    if (escapes == 0) {
        std::memcpy(d, aTexto.data(), aTexto.size());
        d += aTexto.size();
    } else {
        for (unsigned char c : aTexto) {
            if (escapar[c]) {
                *d++ = '\\';
                *d++ = kHex[c >> 4];
                *d++ = kHex[c & 0x0F];
            } else {
                *d++ = char(c);
            }
        }
    }
    std::memcpy(d, "^FS", 3);
}

const TBrsETQZplII::PrefixoElemento *TBrsETQZplII::acharPrefixo(const PrefixoElemento &k) const
{
    // Unidade and DPI are part of the comparison because a stored prefix holds positions already
    // converted to dots. The name is compared through the caller's pointer, which spares a string
    // copy on each lookup.
    const auto igual = [&k](const PrefixoElemento &e) {
        return e.barras == k.barras && e.vertical == k.vertical && e.horizontal == k.horizontal && e.a == k.a &&
               e.b == k.b && e.altura == k.altura && e.orientacao == k.orientacao && e.extra == k.extra &&
               e.unidade == k.unidade && e.dpi == k.dpi && e.nome == *k.chaveNome;
    };
    // Labels draw their elements in the same order every time: the one after the last found comes first.
    const size_t n = m_prefixos.size();
    for (size_t i = 0; i < n; ++i) {
        // The remainder keeps the start position valid after the list has been emptied and is
        // shorter than before. An empty list never gets here, so there is no division by zero.
        const size_t j = (m_proximoPrefixo + i) % n;
        if (igual(m_prefixos[j])) {
            // With three elements stored, a hit on the last one sends the next search back to the
            // first. Labels that repeat their layout then match at the first comparison.
            m_proximoPrefixo = j + 1 < n ? j + 1 : 0;
            return &m_prefixos[j];
        }
    }
    return nullptr;
}

const TBrsETQZplII::PrefixoElemento &TBrsETQZplII::guardarPrefixo(PrefixoElemento &&novo)
{
    // Emptying the list invalidates pointers from acharPrefixo, so callers must use a result
    // before anything else is stored.
    if (m_prefixos.size() >= 128)
        m_prefixos.clear(); // a print with more distinct elements than this starts the list again
    m_prefixos.push_back(std::move(novo));
    return m_prefixos.back();
}

void TBrsETQZplII::AnexarImprimirTexto(std::string &out, TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                       int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                       const std::string &aTexto, int, bool aImprimirReverso)
{
    if (aTexto.size() > 255)
        throw erro("Tamanho máximo para o texto 255 caracteres");
    // The text is not part of the key, so labels that differ only in their data share a prefix.
    // The first field separates texts from barcodes, whose widths use the places the multipliers
    // take here.
    PrefixoElemento k{false, int(aOrientacao), aMultHorizontal, aMultVertical, aVertical, aHorizontal, 0,
                      int(aImprimirReverso), Unidade, DPI, &aFonte, {}, {}, {}};
    const PrefixoElemento *e = acharPrefixo(k);
    if (!e) {
        k.nome = aFonte;
        // The pointer refers to the caller's string, which may be gone by the next lookup. The
        // stored entry relies on its own copy in nome.
        k.chaveNome = nullptr;
        // If a piece refuses its arguments, the exception leaves before anything is stored or
        // appended to out.
        k.antes = ComandoCoordenadas(aVertical, aHorizontal);
        k.antes += ComandoFonte(aFonte, aMultVertical, aMultHorizontal, aOrientacao);
        k.antes += ComandoReverso(aImprimirReverso);
        e = &guardarPrefixo(std::move(k));
    }
    // The temporary from ComandoCor lives until this call ends, long enough for the view made of
    // it.
    AnexarCampoTexto(out, aTexto, {e->antes, ComandoCor()});
}

void TBrsETQZplII::AnexarImprimirBarras(std::string &out, TBrsETQOrientacao aOrientacao,
                                        const std::string &aTipoBarras, int aBarraLarga, int aBarraFina,
                                        int aVertical, int aHorizontal, const std::string &aTexto, int aAlturaBarras,
                                        TBrsETQBarraExibeCodigo aExibeCodigo)
{
    PrefixoElemento k{true, int(aOrientacao), aBarraLarga, aBarraFina, aVertical, aHorizontal, aAlturaBarras,
                      int(aExibeCodigo), Unidade, DPI, &aTipoBarras, {}, {}, {}};
    const PrefixoElemento *e = acharPrefixo(k);
    // Declared out here because the call at the end takes only a view of it, so the string must
    // outlive both branches.
    std::string cor;
    if (!e) {
        k.nome = aTipoBarras;
        k.chaveNome = nullptr;
        // The pieces in the order of the whole command, so the first one refused is the one reported.
        k.antes = ComandoCoordenadas(aVertical, aHorizontal);
        cor = ComandoCor();
        k.depois = ComandoConfigBarras(aBarraFina, aBarraLarga, aAlturaBarras);
        k.depois += ComandoBarras(aTipoBarras, aOrientacao, aAlturaBarras, aExibeCodigo);
        e = &guardarPrefixo(std::move(k));
    } else {
        cor = ComandoCor();
    }
    // The stored element is split in two because ComandoCor stands between position and bar
    // settings, as it does in ComandoImprimirBarras.
    AnexarCampoTexto(out, aTexto, {e->antes, cor, e->depois});
}

std::string TBrsETQZplII::ComandoCampoTexto(const std::string &aTexto)
{
    std::string out;
    out.reserve(aTexto.size() + 16);
    AnexarCampoTexto(out, aTexto);
    return out;
}

std::string TBrsETQZplII::NomeImagemZPL(const std::string &aNome, std::string &aExtensao)
{
    std::string base = aNome;
    const size_t ponto = aNome.rfind('.');
    if (ponto != std::string::npos) {
        base = aNome.substr(0, ponto);
        // Up to three characters after the last dot are looked at, so "photo.jpeg" yields JPE.
        // This replaces whatever extension the caller passed in.
        aExtensao = asciiAlnumUpper(aNome.substr(ponto + 1, 3), 3);
    } else {
        aExtensao = aExtensao.empty() ? std::string("GRF") : asciiAlnumUpper(aExtensao, 3);
    }
    // Bitmaps are stored as GRF, so printing or deleting "logo.bmp" later must look for LOGO.GRF.
    if (aExtensao == "BMP")
        aExtensao = "GRF";
    // "my logo-2024.png" becomes MYLOGO20.PNG. Names that agree in their first eight kept
    // characters share one stored picture: LOGOTIPO1 and LOGOTIPO2 both become LOGOTIPO.
    return asciiAlnumUpper(base, 8) + "." + aExtensao;
}

std::string TBrsETQZplII::ValidarMultiplicadorImagem(int aMultImagem)
{
    if (aMultImagem > 10)
        throw erro("Multiplicador Imagem deve ser de 1 a 10");
    // Zero and negative multipliers count as 1; only values above 10 are refused.
    return std::to_string(std::max(aMultImagem, 1));
}

// R: is the printer's volatile memory and E: its flash. The setting is read at each call, so
// changing LimparMemoria between loading and printing makes the print command look on the other
// device.
std::string TBrsETQZplII::DispositivoMemoria() const { return LimparMemoria ? "R:" : "E:"; }

std::string TBrsETQZplII::OrientacaoZPL(TBrsETQOrientacao aOrientacao)
{
    switch (aOrientacao) {
    case or270: return "B";
    case or180: return "I";
    case or90: return "R";
    default: return "N";
    }
}
