#pragma once
// Writer of the TSPL label printer language: words followed by comma-separated parameters, texts and
// names in double quotes, every measure in printer dots.
#include "labelprinter/BrsETQClass.h"

class TBrsETQTspl : public TBrsETQClass
{
public:
    explicit TBrsETQTspl(TBrsETQ *AOwner);

    std::string ComandoAbertura() override;
    std::string ComandoBackFeed() override;
    std::string ComandoGuilhotina() override;
    std::string ComandoTemperatura() override;
    std::string ComandoPaginaDeCodigo() override;
    std::string ComandoOrigemCoordenadas() override;
    std::string ComandoVelocidade() override;
    std::string ComandoLimparMemoria() override;
    std::string ComandoCopias(int NumCopias) override;
    std::string ComandoImprimirTexto(TBrsETQOrientacao aOrientacao, const std::string &aFonte, int aMultHorizontal,
                                     int aMultVertical, int aVertical, int aHorizontal, const std::string &aTexto,
                                     int aSubFonte, bool aImprimirReverso) override;
    std::string ConverterTipoBarras(TBrsTipoCodBarra TipoBarras) override;
    std::string ComandoImprimirBarras(TBrsETQOrientacao aOrientacao, const std::string &aTipoBarras, int aBarraLarga,
                                      int aBarraFina, int aVertical, int aHorizontal, const std::string &aTexto,
                                      int aAlturaBarras, TBrsETQBarraExibeCodigo aExibeCodigo) override;
    std::string ComandoImprimirQRCode(int aVertical, int aHorizontal, const std::string &aTexto, int aLarguraModulo,
                                      int aErrorLevel, int aTipo) override;
    std::string ComandoImprimirLinha(int aVertical, int aHorizontal, int aLargura, int aAltura) override;
    std::string ComandoImprimirCaixa(int aVertical, int aHorizontal, int aLargura, int aAltura, int aEspVertical,
                                     int aEspHorizontal, int aCanto) override;
    std::string ComandoImprimirImagem(int aMultImagem, int aVertical, int aHorizontal,
                                      const std::string &aNomeImagem) override;
    std::string ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                      const std::string &aTipo) override;
    std::string ComandoApagarImagem(const std::string &NomeImagem) override;

    // A text field: double quotes become the sequence \["] unless the text already holds that sequence and
    // `aceitaEntreAspas` (the writer's quotedTextAllowed), in which case it is taken as escaped; the result
    // is always enclosed in double quotes. Line breaks print as blanks: the command must stay on one line.
    static std::string TextoEntreAspas(const std::string &aTexto, bool aceitaEntreAspas = true);

    // Estimated size in dots of a printed text, from the font text and the text's length in characters;
    // the reverse area of a text is drawn from them.
    static long long LarguraEstimadaTexto(const std::string &aFonte, long long aComprimento, int aMultHorizontal);
    static long long AlturaEstimadaTexto(const std::string &aFonte, int aMultVertical);
};
