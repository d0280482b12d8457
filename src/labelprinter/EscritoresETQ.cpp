// The one place that maps each printer language to its writer. Each language writer adds its line here.
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsETQEscLabel.h"
#include "labelprinter/BrsETQZplII.h"

std::unique_ptr<TBrsETQClass> CriarEscritorETQ(TBrsETQModelo Modelo, TBrsETQ *Owner)
{
    switch (Modelo) {
    case etqNenhum:
        return std::make_unique<TBrsETQClass>(Owner);
    case etqZPLII:
        return std::make_unique<TBrsETQZplII>(Owner);
    case etqEscLabel:
        return std::make_unique<TBrsETQEscLabel>(Owner);
    case etqPpla:
    case etqPplb:
    case etqEpl2:
    case etqTSPL:
        throw platform::Exception(QStringLiteral("Linguagem de impressora de etiquetas ainda não disponível: ") +
                                  QString::fromLatin1(enumName(Modelo)));
    }
    // Any value outside the enumeration gets the writer without a language.
    return std::make_unique<TBrsETQClass>(Owner);
}
