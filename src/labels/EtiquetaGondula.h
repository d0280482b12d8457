#pragma once
// The label rows of the shelf-label window without the window: the three datasets it keeps, how a product
// becomes a row, how many labels a row asks for, how the rows turn into printed rows (one per label), the
// template of each label type and the print options the templates read.
#include "platform/dataset/MemDataset.h"
#include "session/BrisvaneClass.h"

#include <QString>
#include <vector>

namespace labels {

using platform::dataset::MemDataset;

// Label rows, in the order the grid shows them: CodigoInterno, GTIN, PRECO, QTD, NOME, UNIDADE, ID_PRODUTO,
// PrecoAtacado, "Qtd Atacado". The grid titles of the first seven are set here too.
void defineLabelRows(MemDataset &CDSEtiqueta);
// Printed rows, one per label: ID_PRODUTO, CodigoInterno, GTIN, NOME, QTD, PRECO, UNIDADE, PrecoAtacado,
// "Qtd Atacado".
void definePrintRows(MemDataset &CDSEtiquetaImp);
// Print options, one row: MostraLinhas, MostraValor, AlturaEtq.
void definePrintOptions(MemDataset &CDSCabRel);

// The number of labels typed in the quantity box; 1 when the text is not a whole number.
int typedQuantity(const QString &text);
// Labels of a product found by price change or promotion: from label type 2 on, a product with stock gets
// its stock rounded to the nearest whole number (halves to the even neighbour); otherwise the typed number.
int quantityByStock(int labelType, double stock, int typed);

// Appends one posted row for the product with `quantity` labels.
void appendLabelRow(MemDataset &CDSEtiqueta, const TViewProdutoEssencialVO &produto, int quantity);
// Appends a row per product, with the stock rule of quantityByStock; the dataset's observers are told once,
// at the end.
void appendLabelRows(MemDataset &CDSEtiqueta, const std::vector<TViewProdutoEssencialVO> &produtos, int labelType,
                     int typed);
// The same in place of every row the dataset had.
void replaceLabelRows(MemDataset &CDSEtiqueta, const std::vector<TViewProdutoEssencialVO> &produtos, int labelType,
                      int typed);

// The width of the GTIN columns of the label rows and of the print rows, one more than the longest GTIN: a GTIN
// that fills its column is longer than any, or was cut by it, and is no code (Barcode.h's codeInColumn).
inline constexpr int LarguraGtin = 15;

// What a print row's GTIN gets from a label row's GTIN column of `largura` characters: the code without the
// blanks around it; a text that is no whole code (a blank inside, or filling its column) as it is, which stays
// no code in the print row (it keeps its blank inside, or fills the print row's column as well).
QString gtinParaImpressao(const QString &gtin, int largura);

// Empties CDSEtiquetaImp and fills it with QTD copies of each row of CDSEtiqueta, in order (none for a QTD of
// 0, negative or empty). A copy's ID_PRODUTO is the row's internal code; its GTIN is the row's GTIN (as
// gtinParaImpressao gives it), or the internal code when the GTIN is empty or "null", or the product id when
// neither GTIN nor internal code is all digits; its NOME is the row's name, " - " and its unit. The cursor of
// CDSEtiqueta is left where it was.
// A row or a whole that asks for more labels than one print allows (LimiteEtiquetas.h) is refused first.
void expandPrintRows(MemDataset &CDSEtiqueta, MemDataset &CDSEtiquetaImp);

// Writes the template options into the one row of CDSCabRel (appended the first time).
void writePrintOptions(MemDataset &CDSCabRel, bool mostraLinhas, bool mostraValor, double alturaEtq);
// The label height typed by the user in the pt-BR number format ("3", "2,5"); 0 when it does not convert.
double labelHeight(const QString &text);

// The template file name (inside Report/) of a label type index; the 100x30 label for any other index.
QString templateForLabelType(int labelType);

// The items of the label type radio group, index 0 to 10.
QStringList labelTypeItems();

} // namespace labels
