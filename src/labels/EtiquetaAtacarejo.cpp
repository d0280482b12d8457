/*
 * Prepares the in-memory tables for printing product labels: a list with one row per product and
 * its label count, a print table with one row per label, and a table of print options. The define
 * functions must run first, since the others reach the fields by name. appendLabelRow then adds
 * products to the list, and buildPrintRows expands it into the print table. All state is in the
 * datasets the caller passes, so a field renamed in a definition must be renamed where it is
 * written or copied too.
 */
#include "labels/EtiquetaAtacarejo.h"

#include "labels/EtiquetaGondula.h"
#include "labels/LimiteEtiquetas.h"
#include "labels/TextoAnsi.h"
#include "platform/text.h"
#include "session/Biblioteca.h"

#include <cmath>
#include <limits>

namespace labels::atacarejo {

using platform::dataset::FieldType;

namespace {

const QString Moeda = QStringLiteral("#,###,##0.00");

// A missing value becomes an empty text, which buildPrintRows relies on to replace a missing GTIN
// with the internal code.
QString texto(const Nullable<QString> &valor)
{
    return valor.HasValue() ? textoAnsi(valor.Value()) : QString();
}

} // namespace

// Closing and clearing the fields first lets this run again on a dataset already defined, without
// adding its fields twice. The rows it held are not carried over.
void defineLabelRows(MemDataset &CDSEtiqueta)
{
    CDSEtiqueta.close();
    CDSEtiqueta.clearFields();
    CDSEtiqueta.addField(QStringLiteral("ID_PRODUTO"), FieldType::Integer);
    CDSEtiqueta.addField(QStringLiteral("NOME"), FieldType::String, 60);
    CDSEtiqueta.addField(QStringLiteral("GTIN"), FieldType::String, LarguraGtin);
    CDSEtiqueta.addField(QStringLiteral("CodigoInterno"), FieldType::String, 30);
    CDSEtiqueta.addField(QStringLiteral("QTD"), FieldType::Integer);
    CDSEtiqueta.addField(QStringLiteral("PRECO"), FieldType::Float).setDisplayFormat(Moeda);
    CDSEtiqueta.addField(QStringLiteral("PrecoAtacado"), FieldType::Float).setDisplayFormat(Moeda);
    CDSEtiqueta.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    CDSEtiqueta.addField(QStringLiteral("UNIDADE"), FieldType::String, 3);
    CDSEtiqueta.createDataSet();
}

// The six fields that buildPrintRows copies by name must exist here under the same names as in
// defineLabelRows.
void definePrintRows(MemDataset &CDSEtiquetaImp)
{
    CDSEtiquetaImp.close();
    CDSEtiquetaImp.clearFields();
    CDSEtiquetaImp.addField(QStringLiteral("ID_PRODUTO"), FieldType::Integer);
    CDSEtiquetaImp.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    CDSEtiquetaImp.addField(QStringLiteral("GTIN"), FieldType::String, LarguraGtin);
    CDSEtiquetaImp.addField(QStringLiteral("NOME"), FieldType::String, 60);
    CDSEtiquetaImp.addField(QStringLiteral("QTD"), FieldType::Integer);
    CDSEtiquetaImp.addField(QStringLiteral("PRECO"), FieldType::Float);
    CDSEtiquetaImp.addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    CDSEtiquetaImp.addField(QStringLiteral("UNIDADE"), FieldType::String, 20);
    CDSEtiquetaImp.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    CDSEtiquetaImp.createDataSet();
}

void definePrintOptions(MemDataset &CDSCabRel)
{
    CDSCabRel.close();
    CDSCabRel.clearFields();
    CDSCabRel.addField(QStringLiteral("MostraLinhas"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("AlturaEtq"), FieldType::Float);
    CDSCabRel.addField(QStringLiteral("PrecoVarejo"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("Nome"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("Local"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("PrecoAtacado"), FieldType::String, 1);
    CDSCabRel.createDataSet();
}

int roundStock(double estoque)
{
    // The stock of a product fits a label count; anything beyond the range is clamped, never wrapped.
    const double r = std::nearbyint(estoque); // the default rounding mode sends halves to the even neighbour
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and never reaches the cast to int. Both limits are exact as double. Halves go to even before
    // this: 2.5 gives 2 and 3.5 gives 4.
    if (!(r >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (r > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(r);
}

// QString::toInt would skip surrounding blanks, so they are refused beforehand: "12" and "-5" are
// accepted, while " 12", "12a" and "3000000000" (beyond int) are not. On failure `valor` keeps
// what the caller put in it.
bool wholeNumber(const QString &texto, int &valor)
{
    if (texto.isEmpty() || texto.front().isSpace() || texto.back().isSpace())
        return false;
    bool ok = false;
    const int v = texto.toInt(&ok, 10);
    if (ok)
        valor = v;
    return ok;
}

void appendLabelRow(MemDataset &CDSEtiqueta, const TViewProdutoEssencialVO &produto, Origem origem,
                    const QString &qtdEtiquetas)
{
    int qtd = 1;
    int nomeMax = 60;
    switch (origem) {
    case Origem::PorCodigo:
        // Only a text that is no number falls back to 1; a typed "0" or negative number is kept
        // and yields no print rows.
        if (!wholeNumber(qtdEtiquetas, qtd))
            qtd = 1;
        break;
    case Origem::PrecoAlterado:
    case Origem::Promocao:
        nomeMax = 30;
        // The stock is taken as it is: a product with zero or negative stock stays in the list but
        // gets no print rows.
        qtd = roundStock(produto.Estoque);
        break;
    case Origem::AlteradosDesde:
        // Unlike the two origins above, a stock of zero or less still asks for one label.
        qtd = produto.Estoque > 0 ? roundStock(produto.Estoque) : 1;
        break;
    }
    CDSEtiqueta.append();
    CDSEtiqueta.fieldByName(QStringLiteral("ID_PRODUTO")).setAsInteger(produto.Id);
    CDSEtiqueta.fieldByName(QStringLiteral("CodigoInterno")).setAsString(texto(produto.Codigo));
    // Blanks around a GTIN are not part of it.
    CDSEtiqueta.fieldByName(QStringLiteral("GTIN")).setAsString(texto(produto.Gtin).trimmed());
    // The text is converted before it is cut, so nomeMax counts characters of the converted name.
    CDSEtiqueta.fieldByName(QStringLiteral("NOME")).setAsString(platform::cutText(textoAnsi(produto.Nome), nomeMax));
    CDSEtiqueta.fieldByName(QStringLiteral("QTD")).setAsInteger(qtd);
    CDSEtiqueta.fieldByName(QStringLiteral("Qtd Atacado")).setAsFloat(produto.QtdAtacado);
    CDSEtiqueta.fieldByName(QStringLiteral("PRECO")).setAsFloat(produto.ValorVenda);
    CDSEtiqueta.fieldByName(QStringLiteral("PrecoAtacado")).setAsFloat(produto.ValorVenda2);
    CDSEtiqueta.fieldByName(QStringLiteral("UNIDADE")).setAsString(texto(produto.Unid));
    CDSEtiqueta.post();
}

// Replaces the whole content of the print table. The counting pass finishes before the table is
// emptied, so an exception thrown while counting leaves the earlier print rows in place. Both
// passes move the cursor of CDSEtiqueta, which is left at its end.
void buildPrintRows(MemDataset &CDSEtiqueta, MemDataset &CDSEtiquetaImp)
{
    // Counted first: a stock of millions must not become millions of print rows.
    ContagemEtiquetas contagem;
    for (CDSEtiqueta.first(); !CDSEtiqueta.eof(); CDSEtiqueta.next())
        contagem.adicionar(CDSEtiqueta.fieldByName(QStringLiteral("NOME")).asString(),
                           CDSEtiqueta.fieldByName(QStringLiteral("QTD")).asInteger());
    CDSEtiquetaImp.emptyDataSet();
    CDSEtiqueta.first();
    while (!CDSEtiqueta.eof()) {
        const QString codigo = CDSEtiqueta.fieldByName(QStringLiteral("CodigoInterno")).asString();
        const platform::dataset::Field &campoGtin = CDSEtiqueta.fieldByName(QStringLiteral("GTIN"));
        QString gtin = gtinParaImpressao(campoGtin.asString(), campoGtin.size());
        // The text "null" counts as a missing GTIN, like an empty one.
        if (gtin.isEmpty() || gtin == QLatin1String("null"))
            gtin = codigo;
        // The product id is the last resort, used when ValidaNumero refuses both texts; one of
        // them passing is enough to keep `gtin` as it stands. With no GTIN, a refused code "AB-1"
        // and id 57, the label carries "57".
        if (!ValidaNumero(gtin) && !ValidaNumero(codigo))
            gtin = QString::number(CDSEtiqueta.fieldByName(QStringLiteral("ID_PRODUTO")).asInteger());
        // ID_PRODUTO of a print row is the internal code read as a number ("00123" gives 123), not
        // the ID_PRODUTO of the list. A code that is not a whole number leaves the field unset.
        int idProduto = 0;
        const bool temId = wholeNumber(codigo, idProduto);
        const QString nome = CDSEtiqueta.fieldByName(QStringLiteral("NOME")).asString() + QStringLiteral(" - ")
                             + CDSEtiqueta.fieldByName(QStringLiteral("UNIDADE")).asString();

        const int copias = CDSEtiqueta.fieldByName(QStringLiteral("QTD")).asInteger();
        // A count of 3 gives three identical rows, each still showing 3 in QTD; zero or a negative
        // count gives none.
        for (int i = 0; i < copias; ++i) {
            CDSEtiquetaImp.append();
            if (temId)
                CDSEtiquetaImp.fieldByName(QStringLiteral("ID_PRODUTO")).setAsInteger(idProduto);
            CDSEtiquetaImp.fieldByName(QStringLiteral("GTIN")).setAsString(gtin);
            CDSEtiquetaImp.fieldByName(QStringLiteral("NOME")).setAsString(nome);
            for (const char *campo : {"QTD", "PRECO", "PrecoAtacado", "UNIDADE", "CodigoInterno", "Qtd Atacado"}) {
                const QString nomeCampo = QString::fromLatin1(campo);
                CDSEtiquetaImp.fieldByName(nomeCampo).setValue(CDSEtiqueta.fieldByName(nomeCampo).value());
            }
            CDSEtiquetaImp.post();
        }
        CDSEtiqueta.next();
    }
}

// Adds a row without emptying the table, so a second call without definePrintOptions in between
// leaves two. Only PrecoAtacado is filled here; the other options stay unset.
void appendPrintOptions(MemDataset &CDSCabRel, bool imprimirPrecoAtacado)
{
    CDSCabRel.append();
    CDSCabRel.fieldByName(QStringLiteral("PrecoAtacado")).setAsString(imprimirPrecoAtacado ? QStringLiteral("T")
                                                                                          : QStringLiteral("F"));
    CDSCabRel.post();
}

} // namespace labels::atacarejo
