/*
 * Defines the datasets behind the posters and works out the sheet count, template name and price
 * text from the chosen options. The two define functions rebuild a dataset from nothing and leave
 * it created with its fields. The other functions keep no state and depend on their arguments
 * alone.
 */
#include "labels/Cartaz.h"

#include "platform/format.h"

namespace labels::cartaz {

using platform::dataset::FieldType;

namespace {
const QString Moeda = QStringLiteral("#,###,##0.00");
}

void defineProductRows(MemDataset &dataset)
{
    // Closing and clearing first lets the same dataset be defined again without adding its fields
    // twice; the rows it held are not kept.
    dataset.close();
    dataset.clearFields();
    dataset.addField(QStringLiteral("Produto"), FieldType::String, 60);
    dataset.addField(QStringLiteral("Unidade"), FieldType::String, 20);
    auto &valor = dataset.addField(QStringLiteral("valor"), FieldType::Float);
    valor.setDisplayFormat(Moeda);
    valor.setDisplayLabel(QStringLiteral("Valor"));
    dataset.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Código"));
    dataset.addField(QStringLiteral("GTIN"), FieldType::String, 14);
    dataset.createDataSet();
}

QString groupField(const QString &nome, int n)
{
    return n == 1 ? nome : nome + QString::number(n);
}

void definePosterRecord(MemDataset &CDSCartaz)
{
    CDSCartaz.close();
    CDSCartaz.clearFields();
    // Group 1 carries no number, so the fields run "Produto", then "Produto2" up to "Produto8".
    for (int n = 1; n <= Slots; ++n) {
        CDSCartaz.addField(groupField(QStringLiteral("Produto"), n), FieldType::String, 30);
        CDSCartaz.addField(groupField(QStringLiteral("fantasia"), n), FieldType::String, 20);
        CDSCartaz.addField(groupField(QStringLiteral("info"), n), FieldType::String, 40);
        CDSCartaz.addField(groupField(QStringLiteral("valor"), n), FieldType::Float).setDisplayFormat(Moeda);
        CDSCartaz.addField(groupField(QStringLiteral("UNIDADE"), n), FieldType::String, 20);
        CDSCartaz.addField(groupField(QStringLiteral("Quantidade"), n), FieldType::String, 20);
    }
    CDSCartaz.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    CDSCartaz.addField(QStringLiteral("GTIN"), FieldType::String, 14);
    CDSCartaz.createDataSet();
}

int postersPerSheet(int paper, int poster)
{
    // Each size down halves the sheet: a poster fits 2^(poster - paper) times, and not at all when larger.
    if (paper < 0 || paper > 2 || poster < 0 || poster > 3 || poster < paper)
        return 0;
    // A6 posters on A3 paper give 1 << 3 = 8, which fills all the slots; equal sizes give 1.
    return 1 << (poster - paper);
}

QString templateFile(const TFiltroPromoDTO &Obj)
{
    // `PapelLiso` decides first, and `Multiplos` matters only when it is set. With paper "a4",
    // poster "a6" and border "q" the names are "objetodepromoca4.fr3", "objetodepromolua6q.fr3"
    // and "objetodepromolma4qa6.fr3".
    if (!Obj.PapelLiso)
        return QStringLiteral("objetodepromoc") + Obj.tipoPapel + QStringLiteral(".fr3");
    if (!Obj.Multiplos)
        return QStringLiteral("objetodepromolu") + Obj.tipoCartaz + Obj.Modelo + QStringLiteral(".fr3");
    return QStringLiteral("objetodepromolm") + Obj.tipoPapel + Obj.Modelo + Obj.tipoCartaz + QStringLiteral(".fr3");
}

QString priceText(double valor)
{
    return platform::formatMoney(valor);
}

double priceFromText(const QString &texto)
{
    QString t = texto.trimmed();
    // Dots go before the comma becomes one, or the decimal point would be removed too: "1.234,50"
    // turns into "1234,50", then "1234.50". A dot is thus always a thousands separator, and
    // "12.50" reads as 1250.
    t.remove(u'.');
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Empty text or text that is no number gives 0, which the caller cannot tell from a price of
    // zero.
    return ok ? v : 0.0;
}

} // namespace labels::cartaz
