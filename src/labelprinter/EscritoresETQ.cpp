// The one place that maps each printer language to its writer.
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsETQEpl2.h"
#include "labelprinter/BrsETQEscLabel.h"
#include "labelprinter/BrsETQPpla.h"
#include "labelprinter/BrsETQTspl.h"
#include "labelprinter/BrsETQZplII.h"

std::unique_ptr<TBrsETQClass> CriarEscritorETQ(TBrsETQModelo Modelo, TBrsETQ *Owner)
{
    switch (Modelo) {
    case etqNenhum:
        return std::make_unique<TBrsETQClass>(Owner);
    case etqPpla:
        return std::make_unique<TBrsETQPpla>(Owner);
    case etqPplb: // PPLB printers take the EPL 2 commands
    case etqEpl2:
        return std::make_unique<TBrsETQEpl2>(Owner);
    case etqZPLII:
        return std::make_unique<TBrsETQZplII>(Owner);
    case etqEscLabel:
        return std::make_unique<TBrsETQEscLabel>(Owner);
    case etqTSPL:
        return std::make_unique<TBrsETQTspl>(Owner);
    }
    // Any value outside the enumeration gets the writer without a language.
    return std::make_unique<TBrsETQClass>(Owner);
}
