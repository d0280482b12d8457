// The one place that maps each printer language to its writer. Each language writer adds its line here.
#include "labelprinter/BrsETQ.h"
#include "labelprinter/BrsETQPpla.h"

std::unique_ptr<TBrsETQClass> CriarEscritorETQ(TBrsETQModelo Modelo, TBrsETQ *Owner)
{
    switch (Modelo) {
    case etqNenhum:
        return std::make_unique<TBrsETQClass>(Owner);
    case etqPpla: return std::make_unique<TBrsETQPpla>(Owner);
    case etqPplb:
    case etqZPLII:
    case etqEpl2:
    case etqEscLabel:
    case etqTSPL:
        throw platform::Exception(QStringLiteral("Linguagem de impressora de etiquetas ainda não disponível: ") +
                                  QString::fromLatin1(enumName(Modelo)));
    }
    // Any value outside the enumeration gets the writer without a language.
    return std::make_unique<TBrsETQClass>(Owner);
}
