#pragma once
// Writer of the PPLA label printer language. PPLA commands are single lines: system commands begin with
// STX (byte 2), the records and label-level commands inside a label format do not. Every line of the
// finished job ends with CR alone. Coordinates and bar heights are written in tenths of a millimetre (or
// hundredths of an inch); sizes of lines and boxes, thicknesses, multipliers and bar widths are written
// as the caller gives them.
#include "labelprinter/BrsETQClass.h"

class TBrsETQPpla : public TBrsETQClass
{
public:
    explicit TBrsETQPpla(TBrsETQ *AOwner);

    // The reverse (white on black) mode that this writer last wrote into a job. It outlives labels and
    // jobs: the printer is told of a change only when a text asks for the other mode.
    bool ImprimirReverso = false;

    std::string ComandoAbertura() override;
    std::string ComandoGuilhotina() override;
    std::string ComandoUnidade() override;
    std::string ComandoTemperatura() override;
    std::string ComandoPaginaDeCodigo() override;
    std::string ComandoResolucao() override;
    std::string ComandoVelocidade() override;
    std::string TratarComandoAntesDeEnviar(const std::string &aCmd) override;
    std::string ComandoLimparMemoria() override;
    std::string ComandoCopias(int NumCopias) override;
    std::string ComandoImprimir() override;
    std::string ComandoAvancarEtiqueta(int aAvancoEtq) override;
    std::string ComandosFinalizarEtiqueta(int NumCopias, int aAvancoEtq) override;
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

    // The PPLA hexadecimal form of a monochrome bitmap: one line per row, bottom row first, "80", the row's
    // byte count and its bytes in upper-case hexadecimal, CR; then "FFFF" and CR. The bytes are inverted
    // when Inverter is False.
    std::string BMP2HEX(MemoryStream &aStream, bool Inverter);

private:
    // A coordinate or bar height in the printer's tenths of a millimetre (hundredths of an inch).
    long long medida(int valor);
};
