/*
 * Replaces the setup, picture, code page and colour commands of the ZPL II writer with those of
 * ESC/Label, and leaves all other drawing to the base class. Setup methods that cover several
 * values return a block of commands built with AdicionarComando.
 */
#include "labelprinter/BrsETQEscLabel.h"

#include "labelprinter/BrsImage.h"

TBrsETQEscLabel::TBrsETQEscLabel(TBrsETQ *AOwner) : TBrsETQZplII(AOwner)
{
    FModeloStr = QStringLiteral("EscLabel");
    FLimiteCopias = 99999999;
}

std::string TBrsETQEscLabel::ComandoDeteccaoEtiqueta()
{
    // The parenthesis stays open in this and the other ^S commands: it is part of the command's
    // prefix.
    switch (DeteccaoEtiqueta) {
    case mdeNone: return "^S(CLM,D,N";
    case mdeBlackMark: return "^S(CLM,D,M";
    default: return "^S(CLM,D,W";
    }
}

std::string TBrsETQEscLabel::ComandoDimensoes()
{
    const TBrsETQDimensoes &d = Dimensoes();
    const struct { int valor; const char *comando; } medidas[] = {
        {d.Largura, "^S(CLS,P,"},
        {d.Altura, "^S(CLS,L,"},
        {d.EspacoEntreEtiquetas, "^S(CLS,C,"},
        {d.EspacoEsquerda, "^S(CLS,G,"},
    };
    std::string bloco;
    // A measure of zero or less writes no command, so the block may be empty.
    for (const auto &m : medidas)
        if (m.valor > 0)
            AdicionarComando(m.comando + std::to_string(ConverterUnidade(etqDots, m.valor)), bloco);
    return bloco;
}

std::string TBrsETQEscLabel::ComandoTemperatura() { return {}; }

std::string TBrsETQEscLabel::ComandoResolucao()
{
    // A density other than 300 or 600 is written as 200, and the same value goes to all three
    // commands.
    const char *r = DPI == dpi300 ? "300" : DPI == dpi600 ? "600" : "200";
    std::string bloco;
    for (const char *eixo : {"^S(CLR,R,", "^S(CLR,P,", "^S(CLR,Z,"})
        AdicionarComando(std::string(eixo) + r, bloco);
    return bloco;
}

std::string TBrsETQEscLabel::ComandoVelocidade()
{
    if (Velocidade > 14)
        throw platform::Exception(QStringLiteral("Velocidade deve ser de 1 a 14"));
    if (Velocidade <= 0)
        return {};
    return "^S(CMP,S," + std::to_string(Velocidade);
}

std::string TBrsETQEscLabel::ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                                   const std::string &aTipo)
{
    // The name conversion works on a copy of the type, so the base class still receives aTipo as
    // the caller gave it.
    std::string tipo = aTipo;
    const std::string nome = NomeImagemZPL(aNomeImagem, tipo);
    if (tipo != "PNG")
        return TBrsETQZplII::ComandoCarregarImagem(aStream, aNomeImagem, aFlipped, aTipo);
    aStream.seek(0);
    if (!VerificarPNG(aStream, false))
        throw platform::Exception(QStringLiteral("Imagem não é PNG"));
    // The name changes only after the PNG check, so a refused picture leaves it alone.
    aNomeImagem = nome;
    // Any picture of that name is erased first. The byte count must match the raw bytes that end
    // the command.
    return "^IDR:" + nome + "^FS~DYR:" + nome + ",B,P," + std::to_string(aStream.size()) + ",0," + aStream.bytes();
}

std::string TBrsETQEscLabel::ComandoGravaRFIDHexaDecimal(const std::string &) { return {}; }
std::string TBrsETQEscLabel::ComandoGravaRFIDASCII(const std::string &) { return {}; }

std::string TBrsETQEscLabel::ConverterPaginaDeCodigo(TBrsETQPaginaCodigo aPagina) const
{
    // This must agree with PaginaDeCodigoTexto: the page announced has to be the one the text is
    // encoded in.
    return aPagina == pce1250 ? "31" : TBrsETQZplII::ConverterPaginaDeCodigo(aPagina);
}

std::string TBrsETQEscLabel::ComandoCor()
{
    const TBrsETQCor &f = CorFrente();
    const TBrsETQCor &b = CorFundo();
    auto n = [](unsigned v) { return std::to_string(v); };
    // Foreground comes first, then background, each as red, green, blue and opacity.
    return "^F(C" + n(f.R()) + "," + n(f.G()) + "," + n(f.B()) + "," + n(f.Opacidade()) + ",D," + n(b.R()) + "," +
           n(b.G()) + "," + n(b.B()) + "," + n(b.Opacidade()) + ",D";
}

TBrsETQPaginaCodigo TBrsETQEscLabel::PaginaDeCodigoTexto() const
{
    return PaginaDeCodigo == pce1250 ? pce1250 : TBrsETQZplII::PaginaDeCodigoTexto();
}
