#pragma once
// The wholesale shelf strip's data: the label rows collected from the web ERP, the print rows (one per
// label) and the print options record the strip template reads. No widgets, so the rules are testable alone.
#include "platform/dataset/MemDataset.h"
#include "session/BrisvaneClass.h"

#include <QString>

namespace labels::atacarejo {

using platform::dataset::MemDataset;

// The template every wholesale print loads from the Report folder.
inline const QString TemplateAtacarejo = QStringLiteral("EtiqGondulaAtacarejo100X30.fr3");

// Where a label row came from; each source fills name and quantity its own way.
enum class Origem { PorCodigo, PrecoAlterado, Promocao, AlteradosDesde };

// Field definitions of the label rows, the print rows and the print options, opened empty.
void defineLabelRows(MemDataset &CDSEtiqueta);
void definePrintRows(MemDataset &CDSEtiquetaImp);
void definePrintOptions(MemDataset &CDSCabRel);

// A stock rounded to the nearest whole number, halves to the even neighbour.
int roundStock(double estoque);
// A text as a whole number of the signed 32-bit range; false when it is not one (blanks included).
bool wholeNumber(const QString &texto, int &valor);

// Appends and posts one label row from `produto`. `qtdEtiquetas` is the text of the quantity box, used only
// by the add by code (1 when it is not a whole number).
void appendLabelRow(MemDataset &CDSEtiqueta, const TViewProdutoEssencialVO &produto, Origem origem,
                    const QString &qtdEtiquetas = QString());

// Empties the print rows and writes "QTD" copies of every label row, in row order. An internal code that is
// not a whole number leaves the product id empty rather than stopping the print. A row or a whole that asks
// for more labels than one print allows (LimiteEtiquetas.h) is refused before anything is written.
void buildPrintRows(MemDataset &CDSEtiqueta, MemDataset &CDSEtiquetaImp);

// Appends the print options record of one print.
void appendPrintOptions(MemDataset &CDSCabRel, bool imprimirPrecoAtacado);

} // namespace labels::atacarejo
