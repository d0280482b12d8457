#pragma once
// The poster's data without widgets: the search and slot rows, the poster record of eight groups the
// template reads, how many posters share a sheet, the template a choice of paper, size and border asks for,
// and the text of a slot's price.
#include "labels/ClassDTO.h"
#include "platform/dataset/MemDataset.h"

#include <QString>

namespace labels::cartaz {

using platform::dataset::MemDataset;

constexpr int Slots = 8;
inline const QString ProdutoVazio = QStringLiteral("Produto não especificado");
inline const QString ArquivoPdf = QStringLiteral("Objeto_De_Promo_.pdf");

// "Produto", "Unidade", "valor", "CodigoInterno", "GTIN": the search grid's rows and the slot scratch rows,
// titled in Portuguese for the grid.
void defineProductRows(MemDataset &dataset);
// The 50 fields of the poster record: six per poster ("Produto", "fantasia", "info", "valor", "UNIDADE",
// "Quantidade", numbered from poster 2 on), then "CodigoInterno" and "GTIN".
void definePosterRecord(MemDataset &CDSCartaz);
// A field of group `n` (1 to 8): "Produto" for 1, "Produto2" for 2, ...
QString groupField(const QString &nome, int n);

// Posters of `poster` size ("Formato Cartaz" item 0 to 3: A3 to A6) on one sheet of `paper` ("Tipo Papel"
// item 0 to 2: A3 to A5); 0 when the poster is larger than the paper.
int postersPerSheet(int paper, int poster);

// The template file name (without folder) for these options.
QString templateFile(const TFiltroPromoDTO &Obj);

// A price as the slot shows it, as money is written here ("1.234,50"); and that text read back as the
// slot's price.
QString priceText(double valor);
double priceFromText(const QString &texto);

} // namespace labels::cartaz
