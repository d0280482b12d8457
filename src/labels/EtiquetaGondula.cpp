/*
 * Turns products into label rows and label rows into print rows, one per physical label, all kept
 * in datasets supplied by the caller. The define functions run first, because everything after
 * them finds its columns by name. Products then enter through the append and replace functions,
 * which share one row writer and take their quantity from the stock rule or the quantity box.
 * expandPrintRows counts every row before it writes the first copy. The print options and the
 * template name are produced apart from the rows, and the label type index links the template, the
 * item captions and the stock rule.
 */
#include "labels/EtiquetaGondula.h"

#include "labels/LimiteEtiquetas.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/report/Barcode.h"
#include "platform/text.h"
#include "session/Biblioteca.h"

#include <QLocale>
#include <charconv>
#include <climits>
#include <cmath>

namespace labels {

using platform::dataset::FieldType;

namespace {

// Clearing the old fields lets a define function run again on the same dataset without adding each
// column twice. The dataset is closed first, since its columns are about to change.
void redefine(MemDataset &dataset)
{
    dataset.close();
    dataset.clearFields();
}

// The row's ID_PRODUTO as a whole number in decimal, as the templates expect it in place of a GTIN.
QString productIdAsNumber(const QString &text)
{
    // Blanks around the id are dropped and leading zeros disappear in the result: " 007 " becomes
    // "7". An empty id, or one with letters, does not convert and ends in the exception.
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
    return QString::number(id);
}

} // namespace

void defineLabelRows(MemDataset &CDSEtiqueta)
{
    redefine(CDSEtiqueta);
    CDSEtiqueta.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Cod. Interno"));
    CDSEtiqueta.addField(QStringLiteral("GTIN"), FieldType::String, LarguraGtin)
        .setDisplayLabel(QStringLiteral("GTIN"));
    auto &preco = CDSEtiqueta.addField(QStringLiteral("PRECO"), FieldType::Float);
    preco.setDisplayLabel(QStringLiteral("Preço"));
    preco.setDisplayFormat(QStringLiteral("#,##0.00"));
    CDSEtiqueta.addField(QStringLiteral("QTD"), FieldType::Integer).setDisplayLabel(QStringLiteral("Qtde"));
    CDSEtiqueta.addField(QStringLiteral("NOME"), FieldType::String, 60).setDisplayLabel(QStringLiteral("Produto"));
    CDSEtiqueta.addField(QStringLiteral("UNIDADE"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Unidade"));
    CDSEtiqueta.addField(QStringLiteral("ID_PRODUTO"), FieldType::String, 30).setDisplayLabel(QStringLiteral("ID"));
    // LabelRowWriter gives no value to these two wholesale columns, so a row appended in this file
    // carries them empty.
    CDSEtiqueta.addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    CDSEtiqueta.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    CDSEtiqueta.createDataSet();
}

void definePrintRows(MemDataset &CDSEtiquetaImp)
{
    redefine(CDSEtiquetaImp);
    // The order of these nine fields is a contract with expandPrintRows, which appends its values
    // by position and not by name. A field added, removed or moved here needs the same change in
    // its `copy` list.
    CDSEtiquetaImp.addField(QStringLiteral("ID_PRODUTO"), FieldType::String, 10);
    CDSEtiquetaImp.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    CDSEtiquetaImp.addField(QStringLiteral("GTIN"), FieldType::String, LarguraGtin);
    CDSEtiquetaImp.addField(QStringLiteral("NOME"), FieldType::String, 60);
    CDSEtiquetaImp.addField(QStringLiteral("QTD"), FieldType::Integer);
    CDSEtiquetaImp.addField(QStringLiteral("PRECO"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    CDSEtiquetaImp.addField(QStringLiteral("UNIDADE"), FieldType::String, 20);
    CDSEtiquetaImp.addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    CDSEtiquetaImp.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    CDSEtiquetaImp.createDataSet();
}

void definePrintOptions(MemDataset &CDSCabRel)
{
    redefine(CDSCabRel);
    // One character is enough, as writePrintOptions stores "S" or "N" in both flags.
    CDSCabRel.addField(QStringLiteral("MostraLinhas"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("MostraValor"), FieldType::String, 1);
    CDSCabRel.addField(QStringLiteral("AlturaEtq"), FieldType::Float);
    CDSCabRel.createDataSet();
}

int typedQuantity(const QString &text)
{
    // Only a text that fails to convert becomes 1: "", "2,5" or a number beyond the int range. "0"
    // and "-3" do convert and are returned as they are, and expandPrintRows later prints nothing
    // for them.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 1;
}

int quantityByStock(int labelType, double stock, int typed)
{
    // Written as !(stock > 0) so that a NaN stock also takes the typed number; stock <= 0 would
    // let it through to the rounding.
    if (labelType <= 1 || !(stock > 0))
        return typed;
    // A stock of 2.5 gives 2 and 3.5 gives 4. A stock of 0.4 passes the test above and gives 0, so
    // that product gets a label row but no print rows.
    const double rounded = std::nearbyint(stock); // the default rounding: halves to the even neighbour
    // Converting a double beyond the int range is undefined in C++, so a huge or infinite stock
    // stops at INT_MAX. The count in expandPrintRows then deals with the size.
    return rounded >= double(INT_MAX) ? INT_MAX : int(rounded);
}

namespace {

// The columns a product fills, found once for a whole list.
class LabelRowWriter
{
public:
    // The columns are looked up by name here and used by number in append, which spares seven
    // searches per product. The numbers hold only while the dataset keeps its fields, so a writer
    // must not outlive a redefinition.
    explicit LabelRowWriter(MemDataset &rows)
        : m_rows(rows), m_codigo(index(rows, "CodigoInterno")), m_gtin(index(rows, "GTIN")),
          m_preco(index(rows, "PRECO")), m_qtd(index(rows, "QTD")), m_nome(index(rows, "NOME")),
          m_unidade(index(rows, "UNIDADE")), m_id(index(rows, "ID_PRODUTO"))
    {
    }

    // The fill both clears and resizes m_values, so it does not matter what the move at the end of
    // the previous call left in it. Columns without an assignment below stay null. The name on the
    // row is DescricaoPDV, with Nome as the fallback when that is empty.
    void append(const TViewProdutoEssencialVO &produto, int quantity)
    {
        // Composed before it is cut to the column: a name sent decomposed keeps as many letters.
        const QString nome = platform::composed(produto.DescricaoPDV.isEmpty() ? produto.Nome : produto.DescricaoPDV);
        // The block of the previous row's values serves the next one.
        m_values.fill(QVariant(), m_rows.fieldCount());
        m_values[m_codigo] = produto.Codigo.ValueOrDefault();
        m_values[m_gtin] = produto.Gtin.ValueOrDefault().trimmed(); // blanks around a GTIN are not part of it
        m_values[m_preco] = produto.ValorVenda;
        m_values[m_qtd] = quantity;
        // Cut to 30 although the column holds 60: expandPrintRows adds " - " and a unit of up to
        // 20, and 30 + 3 + 20 = 53 still fits the print row's NOME.
        m_values[m_nome] = platform::cutText(nome, 30);
        m_values[m_unidade] = produto.Unid.ValueOrDefault();
        m_values[m_id] = idText(produto);
        m_rows.appendRecord(std::move(m_values));
    }

private:
    // The product id as text; the internal code's own text when it is the same (often so), shared.
    static QString idText(const TViewProdutoEssencialVO &produto)
    {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, produto.Id).ptr;
        const QString &codigo = produto.Codigo.ValueOrDefault();
        // std::to_chars writes no terminating zero, so the length has to come from the end pointer
        // it returns.
        const QLatin1StringView id(digits, end - digits);
        // With Id 123, a code "123" is returned as it is, without a new string; a code "0123"
        // differs, and a new "123" is built.
        return codigo == id ? codigo : QString(id);
    }

    static int index(const MemDataset &rows, const char *name)
    {
        return rows.fieldByName(QString::fromLatin1(name)).index();
    }

    MemDataset &m_rows;
    const int m_codigo, m_gtin, m_preco, m_qtd, m_nome, m_unidade, m_id;
    // A member and not a local of append, so that one allocation can serve a whole list.
    QVector<QVariant> m_values;
};

} // namespace

void appendLabelRow(MemDataset &CDSEtiqueta, const TViewProdutoEssencialVO &produto, int quantity)
{
    // Each call builds a writer and repeats the column lookups. A list of products belongs in
    // appendLabelRows, which builds it once.
    LabelRowWriter(CDSEtiqueta).append(produto, quantity);
}

void appendLabelRows(MemDataset &CDSEtiqueta, const std::vector<TViewProdutoEssencialVO> &produtos, int labelType,
                     int typed)
{
    platform::dataset::DisabledControls quiet(CDSEtiqueta);
    // The new rows come on top of those already there, so both counts enter the reservation.
    CDSEtiqueta.reserve(CDSEtiqueta.recordCount() + int(produtos.size()));
    LabelRowWriter writer(CDSEtiqueta);
    for (const auto &produto : produtos)
        writer.append(produto, quantityByStock(labelType, produto.Estoque, typed));
}

void replaceLabelRows(MemDataset &CDSEtiqueta, const std::vector<TViewProdutoEssencialVO> &produtos, int labelType,
                      int typed)
{
    // This guard spans the emptying and the appending, so observers are not told of the empty list
    // in between. The guard inside appendLabelRows nests within it.
    platform::dataset::DisabledControls quiet(CDSEtiqueta);
    CDSEtiqueta.emptyDataSet();
    appendLabelRows(CDSEtiqueta, produtos, labelType, typed);
}

QString gtinParaImpressao(const QString &gtin, int largura)
{
    // `largura` is the width of the column the text was read from: only that tells whether the
    // text filled it and may have been cut.
    const platform::report::ColumnCode code = platform::report::codeInColumn(gtin, largura);
    return code.whole ? code.code : gtin;
}

void expandPrintRows(MemDataset &CDSEtiqueta, MemDataset &CDSEtiquetaImp)
{
    platform::dataset::DisabledControls quietImp(CDSEtiquetaImp);
    // Emptied before the count, so a refused print does not leave the rows of the previous one
    // behind.
    CDSEtiquetaImp.emptyDataSet();
    const int fCodigo = CDSEtiqueta.fieldByName(QStringLiteral("CodigoInterno")).index();
    const int fGtin = CDSEtiqueta.fieldByName(QStringLiteral("GTIN")).index();
    const int fPreco = CDSEtiqueta.fieldByName(QStringLiteral("PRECO")).index();
    const int fQtd = CDSEtiqueta.fieldByName(QStringLiteral("QTD")).index();
    const int fNome = CDSEtiqueta.fieldByName(QStringLiteral("NOME")).index();
    const int fUnidade = CDSEtiqueta.fieldByName(QStringLiteral("UNIDADE")).index();
    const int fId = CDSEtiqueta.fieldByName(QStringLiteral("ID_PRODUTO")).index();
    const int larguraGtin = CDSEtiqueta.field(fGtin).size();
    if (CDSEtiqueta.state() == platform::dataset::DataSetState::Insert
        || CDSEtiqueta.state() == platform::dataset::DataSetState::Edit)
        CDSEtiqueta.post(); // a cell being typed in the grid is part of what is printed

    // Read after the post above, so that the count and the values below include the row being
    // edited.
    const int rows = CDSEtiqueta.recordCount();
    // Counted first: a stock of millions must not become millions of print rows.
    ContagemEtiquetas contagem;
    // This pass writes nothing, so a refusal caused by the last row still comes before the first
    // copy.
    for (int row = 0; row < rows; ++row)
        contagem.adicionar(CDSEtiqueta.valueAt(row, fNome).toString(), CDSEtiqueta.valueAt(row, fQtd).toInt());
    for (int row = 0; row < rows; ++row) {
        // An empty QTD turns into 0 in toInt and is skipped with the zero and negative ones.
        const int qtd = CDSEtiqueta.valueAt(row, fQtd).toInt();
        if (qtd <= 0)
            continue;
        const QString codigo = CDSEtiqueta.valueAt(row, fCodigo).toString();
        const QString unidade = CDSEtiqueta.valueAt(row, fUnidade).toString();
        QString gtin = gtinParaImpressao(CDSEtiqueta.valueAt(row, fGtin).toString(), larguraGtin);
        if (gtin.isEmpty() || gtin == QLatin1String("null"))
            gtin = codigo;
        // Must follow the fallback to the internal code. With GTIN "null", code "A12" and id "57",
        // the GTIN first becomes "A12" and then, as neither is a number, "57". With GTIN "ABC" and
        // code "120" it stays "ABC", because one numeric text of the two is enough to keep it.
        if (!ValidaNumero(gtin) && !ValidaNumero(codigo))
            gtin = productIdAsNumber(CDSEtiqueta.valueAt(row, fId).toString());
        // The values follow the field order of definePrintRows; the first is ID_PRODUTO, filled
        // with the internal code. QTD is the row's total and not a running number: a row with 3
        // gives three identical copies, each showing 3. The two nulls are the wholesale columns.
        const QVector<QVariant> copy{codigo,
                                     codigo,
                                     gtin,
                                     CDSEtiqueta.valueAt(row, fNome).toString() + QStringLiteral(" - ") + unidade,
                                     qtd,
                                     CDSEtiqueta.valueAt(row, fPreco),
                                     unidade,
                                     QVariant(),
                                     QVariant()};
        for (int i = 0; i < qtd; ++i)
            CDSEtiquetaImp.appendRecord(copy);
    }
}

void writePrintOptions(MemDataset &CDSCabRel, bool mostraLinhas, bool mostraValor, double alturaEtq)
{
    // The dataset must be in an editing state before the fields are set, and the post at the end
    // stores the three values together.
    platform::dataset::EditarDataSet(CDSCabRel);
    CDSCabRel.fieldByName(QStringLiteral("MostraLinhas")).setAsString(mostraLinhas ? QStringLiteral("S") : QStringLiteral("N"));
    CDSCabRel.fieldByName(QStringLiteral("MostraValor")).setAsString(mostraValor ? QStringLiteral("S") : QStringLiteral("N"));
    CDSCabRel.fieldByName(QStringLiteral("AlturaEtq")).setAsFloat(alturaEtq);
    CDSCabRel.post();
}

double labelHeight(const QString &text)
{
    bool ok = false;
    // The locale is fixed, so the result does not depend on the system's settings: "2,5" is 2.5
    // and "1.234,5" is 1234.5. QLocale also accepts texts for infinity and NaN, which the finite
    // test turns into 0.
    const double value = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString templateForLabelType(int labelType)
{
    // The position is the label type, in the same order as labelTypeItems, with 11 entries in
    // both. New types go at the end of both lists: one inserted earlier shifts the later types and
    // moves the limit that quantityByStock tests.
    static const char *const templates[] = {
        "EtiqGondula100X30.fr3",         "EtiqGondula3Col63X25_A4.fr3",    "EtiqGondula2Col102X25_A4.fr3",
        "EtiqGondula5Col38X21_A4.fr3",   "EtiqA4.fr3",                     "EtiqDupla40x60.fr3",
        "EtiquetaTagDupla50x30.fr3",     "EtiquetaTagDupla50x75.fr3",      "EtiquetaTagDupla50x80.fr3",
        "PadraoCodigoGtinPreco3Col33X21_VM.fr3", "EtiqTag3Col100x33.fr3",
    };
    // Covers -1 as well as 11 and above, so the array is not read outside its bounds.
    if (labelType < 0 || labelType >= int(std::size(templates)))
        return QString::fromLatin1(templates[0]);
    return QString::fromLatin1(templates[labelType]);
}

QStringList labelTypeItems()
{
    // The captions number the types from their index: "Etiq. 5" is index 5 and prints with the
    // sixth template, EtiqDupla40x60.fr3.
    return {QStringLiteral("Etiq. 100x30"), QStringLiteral("Etiq. 63x25"), QStringLiteral("Etiq. 102x25"),
            QStringLiteral("Etiq. 38x21"),  QStringLiteral("Etiq. A4"),    QStringLiteral("Etiq. 5"),
            QStringLiteral("Etiq. 6"),      QStringLiteral("Etiq. 7"),     QStringLiteral("Etiq. 8"),
            QStringLiteral("Etiq. 9"),      QStringLiteral("Etiq. 10")};
}

} // namespace labels
