#pragma once
// The ESC/Label writer: the ZPL II dialect of colour label printers. It adds the setup commands for label
// sensing, label size, resolution and speed, carries a colour command in every drawing, has no darkness
// command, stores PNG pictures of any depth as they are and writes no RFID.
#include "labelprinter/BrsETQZplII.h"

class TBrsETQEscLabel : public TBrsETQZplII
{
public:
    explicit TBrsETQEscLabel(TBrsETQ *AOwner);

    std::string ComandoDeteccaoEtiqueta() override;
    std::string ComandoDimensoes() override;
    std::string ComandoTemperatura() override;
    std::string ComandoResolucao() override;
    std::string ComandoVelocidade() override;
    std::string ComandoCarregarImagem(MemoryStream &aStream, std::string &aNomeImagem, bool aFlipped,
                                      const std::string &aTipo) override;
    std::string ComandoGravaRFIDHexaDecimal(const std::string &aValue) override;
    std::string ComandoGravaRFIDASCII(const std::string &aValue) override;
    std::string ConverterPaginaDeCodigo(TBrsETQPaginaCodigo aPagina) const override;
    std::string ComandoCor() override;
    // This dialect announces code page 1250 as such, so texts stay in 1250.
    TBrsETQPaginaCodigo PaginaDeCodigoTexto() const override;
};
