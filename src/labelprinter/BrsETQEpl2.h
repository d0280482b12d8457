#pragma once
// Writer of the EPL 2 label printer language, also used for PPLB printers, which take the same commands
// (messages then still name "EPL2"). Commands are lines of comma-separated fields, texts in double quotes;
// every measure is written in printer dots.
#include "labelprinter/BrsETQClass.h"

class TBrsETQEpl2 : public TBrsETQClass
{
public:
    explicit TBrsETQEpl2(TBrsETQ *AOwner);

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

    // A text field: a text that starts with a double quote is taken as already quoted when
    // `aceitaEntreAspas` (the writer's quotedTextAllowed); any other gets its backslashes doubled, its double
    // quotes escaped with a backslash, and is enclosed in double quotes. Line breaks print as blanks in both
    // cases: the command must stay on one line.
    static std::string TextoEntreAspas(const std::string &aTexto, bool aceitaEntreAspas = true);
};
