/*
 * Turns label settings and drawing requests into EPL2 command text and returns it; nothing is sent
 * from here. The setup methods give a short command, or an empty text where a setting has none,
 * and the drawing methods join a position, options and, where needed, a quoted text. A picture has
 * to be loaded, drawn and erased under one name, so those three methods all pass it through
 * pictureName.
 */
#include "labelprinter/BrsETQEpl2.h"

#include "labelprinter/DotWriterHelpers.h"

using namespace dotwriter;

namespace {

const char *rotacao(TBrsETQOrientacao o)
{
    // The digit counts quarter turns, so 90 degrees is 1 and 270 is 3; other values give 0.
    switch (o) {
    case or270: return "3";
    case or180: return "2";
    case or90: return "1";
    default: return "0";
    }
}

// The line feed belongs to the command because callers join several of these in one text.
std::string apagar(const std::string &nome) { return "GK\"" + nome + "\"\n"; }

} // namespace

TBrsETQEpl2::TBrsETQEpl2(TBrsETQ *AOwner) : TBrsETQClass(AOwner)
{
    FModeloStr = QStringLiteral("EPL2");
    Unidade = etqDots;
    FLimiteCopias = 65535;
}

std::string TBrsETQEpl2::ComandoAbertura() { return "R0,0"; }

std::string TBrsETQEpl2::ComandoBackFeed()
{
    switch (BackFeed) {
    case bfOn: return "JF";
    case bfOff: return "JB";
    default: return {};
    }
}

// With the cutter off a bare O is still written, so the setting is stated either way.
std::string TBrsETQEpl2::ComandoGuilhotina() { return Guilhotina ? "OC" : "O"; }

std::string TBrsETQEpl2::ComandoTemperatura()
{
    checkRange(Temperatura, 0, 15, QStringLiteral("Temperatura deve ser de 0 a 15"));
    return "D" + std::to_string(Temperatura);
}

std::string TBrsETQEpl2::ComandoPaginaDeCodigo()
{
    // Only the middle field depends on the page; a page outside this list gives no command.
    switch (PaginaDeCodigo) {
    case pce437: return "I8,0,001";
    case pce850: return "I8,1,001";
    case pce852: return "I8,2,001";
    case pce860: return "I8,3,001";
    case pce1250: return "I8,B,001";
    case pce1252: return "I8,A,001";
    default: return {};
    }
}

std::string TBrsETQEpl2::ComandoOrigemCoordenadas() { return Origem == ogTop ? "ZT" : "ZB"; }

std::string TBrsETQEpl2::ComandoVelocidade()
{
    // A negative speed writes nothing, while 0 is a value of its own and gives S0.
    if (Velocidade < 0)
        return {};
    if (Velocidade > 6)
        throw platform::Exception(QStringLiteral("Velocidade deve ser de 0 a 6"));
    return "S" + std::to_string(Velocidade);
}

std::string TBrsETQEpl2::ComandoLimparMemoria() { return "N"; }

std::string TBrsETQEpl2::ComandoCopias(int NumCopias)
{
    ValidarCopias(NumCopias);
    return "P" + std::to_string(NumCopias);
}

std::string TBrsETQEpl2::TextoEntreAspas(const std::string &aTexto, bool aceitaEntreAspas)
{
    // Only the first character is looked at, and nothing is escaped on this path, so the closing
    // quote and the escapes have to be in the text already.
    if (aceitaEntreAspas && !aTexto.empty() && aTexto.front() == '"')
        return singleLine(aTexto);
    std::string out = "\"";
    out.reserve(aTexto.size() + 2);
    // Each backslash or double quote grows by one byte: the five characters a"b\c come out as
    // "a\"b\\c" with the enclosing quotes.
    for (char c : singleLine(aTexto)) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string TBrsETQEpl2::ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte,
                                              int aMultHorizontal, int aMultVertical, int aVertical, int aHorizontal,
                                              const std::string &aTexto, int, bool aImprimirReverso)
{
    const std::string pos = position(*this, aHorizontal, aVertical);
    // Only the first character of the font counts, and an empty font means 3.
    char fonte = aFonte.empty() ? '3' : aFonte.front();
    if (fonte < '0' || fonte > '5')
        throw platform::Exception(QStringLiteral("Fonte deve ser de \"0\" a \"5\""));
    std::string texto = aTexto;
    // Font 0 is accepted as another way to ask for font 3.
    if (fonte == '0') {
        fonte = '3';
    } else if (fonte == '5') {
        // Font 5 holds capitals only.
        for (char &c : texto)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
    }
    const QString multMsg = QStringLiteral("Multiplicador deve ser de 1 a 24");
    checkRange(aMultHorizontal, 1, 24, multMsg);
    checkRange(aMultVertical, 1, 24, multMsg);
    // The subfont has no field in this command and is ignored. An unturned text in font 2 with
    // both multipliers 1 and normal printing has the fields 0,2,1,1,N between its position and the
    // quoted text.
    return "A" + pos + "," + rotacao(aOrientacao) + "," + fonte + "," + std::to_string(aMultHorizontal) + "," +
           std::to_string(aMultVertical) + "," + (aImprimirReverso ? "R" : "N") + "," +
           TextoEntreAspas(texto, quotedTextAllowed);
}

std::string TBrsETQEpl2::ConverterTipoBarras(TBrsTipoCodBarra TipoBarras)
{
    // An empty result tells the caller that the type has no code in this writer.
    switch (TipoBarras) {
    case barEAN13: return "E30";
    case barEAN8: return "E80";
    case barINTERLEAVED: return "2";
    case barCODE128: return "1";
    case barCODE39: return "3";
    case barCODE93: return "9";
    case barUPCA: return "UA0";
    case barCODABAR: return "K";
    case barMSI: return "L";
    default: return {};
    }
}

std::string TBrsETQEpl2::ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras,
                                               int aBarraLarga, int aBarraFina, int aVertical, int aHorizontal,
                                               const std::string &aTexto, int aAlturaBarras,
                                               TBrsETQBarraExibeCodigo aExibeCodigo)
{
    checkBarWidths(aTipoBarras, aBarraFina, aBarraLarga, "E80;E82;E85;E30;E32;E35;UA0;UA2;UA5;UE0;UE2;UE5;2G", "2G");
    // The narrow bar is written before the wide one, the reverse of the parameter order.
    return "B" + position(*this, aHorizontal, aVertical) + "," + rotacao(aOrientacao) + "," + aTipoBarras + "," +
           std::to_string(aBarraFina) + "," + std::to_string(aBarraLarga) + "," + dots(*this, aAlturaBarras) + "," +
           (aExibeCodigo == becSIM ? "B" : "N") + "," + TextoEntreAspas(aTexto, quotedTextAllowed);
}

std::string TBrsETQEpl2::ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto,
                                               int aLarguraModulo, int aErrorLevel, int aTipo)
{
    // Letters mark the option fields: type 2 with module width 4 gives m2,s4 and then the error
    // level after e.
    return "b" + position(*this, aHorizontal, aVertical) + ",Q,m" + std::to_string(aTipo) + ",s" +
           std::to_string(aLarguraModulo) + ",e" + ConverterErrorLevel(aErrorLevel) + ",iA," +
           TextoEntreAspas(aTexto, quotedTextAllowed);
}

std::string TBrsETQEpl2::ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura)
{
    // The horizontal measure goes first in the command although the vertical one comes first in
    // the parameters; the other drawing methods swap them too.
    return "LO" + position(*this, aHorizontal, aVertical) + "," + dots(*this, aLargura) + "," + dots(*this, aAltura);
}

std::string TBrsETQEpl2::ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura,
                                              int aEspVertical, int aEspHorizontal, int)
{
    // The command has room for one thickness, so both are reduced to a single number. It takes the
    // opposite corner instead of a size, which is why width and height are added to the start
    // through farEdge.
    return "X" + position(*this, aHorizontal, aVertical) + "," +
           std::to_string(thicknessDots(*this, aEspVertical, aEspHorizontal)) + "," +
           position(*this, farEdge(aHorizontal, aLargura), farEdge(aVertical, aAltura));
}

std::string TBrsETQEpl2::ComandoImprimirImagem(int, int aVertical, int aHorizontal, const std::string &aNomeImagem)
{
    return "GG" + position(*this, aHorizontal, aVertical) + ",\"" + pictureName(aNomeImagem) + "\"";
}

std::string TBrsETQEpl2::ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool,
                                               const std::string &aTipo)
{
    // The picture is read before the name is touched, so an exception here leaves the caller's
    // name as it was.
    const std::string &dados = monochromePcxBytes(aStream, aTipo);
    // The caller gets the stored name back through this parameter.
    aNomeImagem = pictureName(aNomeImagem);
    // Both erase lines, and the size written straight after the quoted name, are what the printers in the
    // field get: keep them.
    return apagar(aNomeImagem) + apagar(aNomeImagem) + "GM\"" + aNomeImagem + "\"" + std::to_string(dados.size()) +
           "\n" + dados;
}

std::string TBrsETQEpl2::ComandoApagarImagem(const std::string &NomeImagem)
{
    // The asterisk is written as it is, without pictureName, and needs a single command.
    if (NomeImagem == "*")
        return apagar("*");
    const std::string nome = pictureName(NomeImagem);
    return apagar(nome) + apagar(nome);
}
