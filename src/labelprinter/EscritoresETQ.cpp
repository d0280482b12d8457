// The one place that maps each printer language to its writer. Each language writer adds its line here.
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsETQEpl2.h"
#include "labelprinter/BrsETQPpla.h"
#include "labelprinter/BrsETQTspl.h"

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
    case etqTSPL:
        return std::make_unique<TBrsETQTspl>(Owner);
    case etqZPLII:
    case etqEscLabel:
        throw platform::Exception(QStringLiteral("Linguagem de impressora de etiquetas ainda não disponível: ") +
                                  QString::fromLatin1(enumName(Modelo)));
    }
    // Any value outside the enumeration gets the writer without a language.
    return std::make_unique<TBrsETQClass>(Owner);
}
