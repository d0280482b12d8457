/*
 * Builds in-memory datasets for report tests from plain structs and option values. Each builder
 * declares its fields, calls createDataSet and only then writes values, because the record needs
 * the finished field list. The caller owns the returned dataset through the unique_ptr and hands
 * it to a report under the name quoted above the builder. Text and numbers go in raw, so number
 * formatting and layout are left to the field formats and the templates.
 */
#pragma once
// The datasets the label, wholesale and poster windows hand to their templates, filled with sample rows.
#include "platform/dataset/MemDataset.h"

#include <QString>

#include <memory>

namespace reportfixtures {

using platform::dataset::FieldType;
using platform::dataset::MemDataset;

// The last members have defaults, so a row may stop early. The third row of sampleRows ends at the
// unit and so has a wholesale price and quantity of 0.
struct LabelRow
{
    QString codigo;
    QString gtin;
    QString nome;
    double preco = 0;
    QString unidade = QStringLiteral("UN");
    double precoAtacado = 0;
    double qtdAtacado = 0;
};

// "Etiqueta": the print rows, one per label.
inline std::unique_ptr<MemDataset> etiqueta(const std::vector<LabelRow> &rows)
{
    // The values of appendRecord carry no names, so the nine of them must stay in the order of the
    // nine addField calls. The code goes in twice, as ID_PRODUTO and CodigoInterno, and QTD is 1
    // in each record. NOME gets the unit joined on: "PÃO FRANCÊS" sold by "KG" becomes "PÃO
    // FRANCÊS - KG".
    auto ds = std::make_unique<MemDataset>();
    ds->addField(QStringLiteral("ID_PRODUTO"), FieldType::String, 10);
    ds->addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    ds->addField(QStringLiteral("GTIN"), FieldType::String, 15);
    ds->addField(QStringLiteral("NOME"), FieldType::String, 60);
    ds->addField(QStringLiteral("QTD"), FieldType::Integer);
    ds->addField(QStringLiteral("PRECO"), FieldType::Float);
    ds->addField(QStringLiteral("UNIDADE"), FieldType::String, 20);
    ds->addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    // The space is part of this field's name, unlike PrecoAtacado just above, so a lookup has to
    // spell it with the space.
    ds->addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    ds->createDataSet();
    // With no rows the dataset still has its fields, just no records.
    for (const LabelRow &r : rows)
        ds->appendRecord({r.codigo, r.codigo, r.gtin, r.nome + QStringLiteral(" - ") + r.unidade, 1, r.preco,
                          r.unidade, r.precoAtacado, r.qtdAtacado});
    return ds;
}

// "CabRel" of the shelf-label window: one record of print options.
inline std::unique_ptr<MemDataset> cabRel(const QString &mostraLinhas, const QString &mostraValor, double altura)
{
    auto ds = std::make_unique<MemDataset>();
    ds->addField(QStringLiteral("MostraLinhas"), FieldType::String, 1);
    ds->addField(QStringLiteral("MostraValor"), FieldType::String, 1);
    ds->addField(QStringLiteral("AlturaEtq"), FieldType::Float);
    ds->createDataSet();
    ds->appendRecord({mostraLinhas, mostraValor, altura});
    return ds;
}

// "CabRel" of the wholesale window.
inline std::unique_ptr<MemDataset> cabRelAtacado(const QString &precoAtacado)
{
    // Only PrecoAtacado gets a value. The other flags and AlturaEtq stay as append() leaves them,
    // and post() then completes the record.
    auto ds = std::make_unique<MemDataset>();
    for (const char *name : {"MostraLinhas", "PrecoVarejo", "Nome", "Local", "PrecoAtacado"})
        ds->addField(QString::fromLatin1(name), FieldType::String, 1);
    ds->addField(QStringLiteral("AlturaEtq"), FieldType::Float);
    ds->createDataSet();
    ds->append();
    ds->fieldByName(QStringLiteral("PrecoAtacado")).setAsString(precoAtacado);
    ds->post();
    return ds;
}

// The position in the vector picks the numbered fields a slot fills. Note that codigo is written
// to Quantidade, not to CodigoInterno.
struct PosterSlot
{
    QString produto;
    double valor = 0;
    QString unidade;
    QString codigo;
};

// "DBD1": the poster record, left being inserted as the poster window leaves it.
inline std::unique_ptr<MemDataset> cartaz(const std::vector<PosterSlot> &posters, const QString &titulo,
                                          const QString &info)
{
    auto ds = std::make_unique<MemDataset>();
    for (int n = 1; n <= 8; ++n) {
        // The first slot has no number and the others count from 2, giving Produto, Produto2 and
        // so on up to Produto8.
        const QString sfx = n == 1 ? QString() : QString::number(n);
        ds->addField(QStringLiteral("Produto") + sfx, FieldType::String, 30);
        ds->addField(QStringLiteral("fantasia") + sfx, FieldType::String, 20);
        ds->addField(QStringLiteral("info") + sfx, FieldType::String, 40);
        // The value is stored as a plain number; this format adds the thousands separator and two
        // decimals, so 1299.9 is expected on the page as 1.299,90.
        ds->addField(QStringLiteral("valor") + sfx, FieldType::Float).setDisplayFormat(QStringLiteral("#,###,##0.00"));
        ds->addField(QStringLiteral("UNIDADE") + sfx, FieldType::String, 20);
        ds->addField(QStringLiteral("Quantidade") + sfx, FieldType::String, 20);
    }
    ds->addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    ds->addField(QStringLiteral("GTIN"), FieldType::String, 15);
    ds->createDataSet();
    ds->append();
    // Here the index starts at 0, so posters[1] fills Produto2. Pass at most eight posters: a
    // ninth would ask for Produto9, which is not declared above.
    for (size_t i = 0; i < posters.size(); ++i) {
        const QString sfx = i == 0 ? QString() : QString::number(i + 1);
        ds->fieldByName(QStringLiteral("Produto") + sfx).setAsString(posters[i].produto);
        ds->fieldByName(QStringLiteral("valor") + sfx).setAsFloat(posters[i].valor);
        ds->fieldByName(QStringLiteral("UNIDADE") + sfx).setAsString(posters[i].unidade);
        ds->fieldByName(QStringLiteral("Quantidade") + sfx).setAsString(posters[i].codigo);
    }
    // The title and the info line go into all eight slots, even those with no poster, whose
    // product and price stay unset.
    for (int n = 1; n <= 8; ++n) {
        const QString sfx = n == 1 ? QString() : QString::number(n);
        ds->fieldByName(QStringLiteral("fantasia") + sfx).setAsString(titulo);
        ds->fieldByName(QStringLiteral("info") + sfx).setAsString(info);
    }
    return ds;
}

// Every label template of Report/, the wholesale strip last.
inline const QStringList kLabelTemplates = {
    QStringLiteral("EtiqGondula100X30.fr3"),         QStringLiteral("EtiqGondula3Col63X25_A4.fr3"),
    QStringLiteral("EtiqGondula2Col102X25_A4.fr3"),  QStringLiteral("EtiqGondula5Col38X21_A4.fr3"),
    QStringLiteral("EtiqA4.fr3"),                    QStringLiteral("EtiqDupla40x60.fr3"),
    QStringLiteral("EtiquetaTagDupla50x30.fr3"),     QStringLiteral("EtiquetaTagDupla50x75.fr3"),
    QStringLiteral("EtiquetaTagDupla50x80.fr3"),     QStringLiteral("PadraoCodigoGtinPreco3Col33X21_VM.fr3"),
    QStringLiteral("EtiqTag3Col100x33.fr3"),         QStringLiteral("EtiqGondulaAtacarejo100X30.fr3"),
};

// Three labels: an EAN-13 with a wholesale price, an EAN-8 without one, an internal code.
inline std::vector<LabelRow> sampleRows()
{
    // Both real GTINs end in a correct check digit: the weighted sum for 789100010010 is 47, which
    // gives 3. The third row puts the two digits 57 where a GTIN would be, too short for either
    // EAN length.
    return {{QStringLiteral("1001"), QStringLiteral("7891000100103"), QStringLiteral("ARROZ TIPO 1 5KG"), 27.9,
             QStringLiteral("PCT"), 25.5, 10},
            {QStringLiteral("1002"), QStringLiteral("96385074"), QStringLiteral("FEIJÃO CARIOCA 1KG"), 8.49,
             QStringLiteral("UN"), 0, 0},
            {QStringLiteral("ABC"), QStringLiteral("57"), QStringLiteral("PÃO FRANCÊS"), 15.9, QStringLiteral("KG")}};
}

// Lists every field as an alias of itself, such as "Produto=Produto", in field order, for callers
// that must pass an alias list to setDataset without renaming anything.
inline QStringList identityAliases(const MemDataset &ds)
{
    QStringList out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        out << ds.field(i).fieldName() + u'=' + ds.field(i).fieldName();
    return out;
}

} // namespace reportfixtures
