/*
 * Checks the rows behind the shelf labels, from product to printed copy. Products are appended to
 * a label dataset, which cuts names and settles quantities; that dataset is then expanded into a
 * print dataset with one record per label, and a one-row options dataset goes with it. The tests
 * compare whole rows as lists of text, so the column order checked by the first test is what the
 * lists and the numeric indexes in the later ones depend on.
 */
#include "labels/EtiquetaGondula.h"

#include <gtest/gtest.h>

using platform::dataset::MemDataset;

namespace {

// Without `pdv` the row's name falls back to `Nome`. The code is "C" plus the id, so it never
// reads as a number.
TViewProdutoEssencialVO produto(int id, const QString &nome, const QString &pdv = {})
{
    TViewProdutoEssencialVO p;
    p.Id = id;
    p.Nome = nome;
    p.DescricaoPDV = pdv;
    p.Codigo = QStringLiteral("C%1").arg(id);
    p.Gtin = QStringLiteral("7891000100103");
    p.ValorVenda = 9.99;
    p.Unid = QStringLiteral("UN");
    return p;
}

// Reads a whole row as text in column order; a null value comes out as "", so null and empty look
// alike here and a test that cares must ask `isNull`.
QStringList linha(const MemDataset &d, int row)
{
    QStringList out;
    for (int f = 0; f < d.fieldCount(); ++f)
        out << d.valueAt(row, f).toString();
    return out;
}

// Label rows given as CodigoInterno, GTIN, PRECO, QTD, NOME, UNIDADE, ID_PRODUTO.
void linhas(MemDataset &d, const std::vector<QVector<QVariant>> &rows)
{
    // Each row is copied because two nulls are added to it, for the wholesale price and quantity
    // columns that the callers leave out.
    for (auto r : rows) {
        r << QVariant() << QVariant();
        d.appendRecord(r);
    }
}

} // namespace

TEST(LinhasEtiqueta, TheDatasetsHaveTheirColumnsInOrderAndTheGridTitles)
{
    MemDataset etq, imp, cab;
    labels::defineLabelRows(etq);
    labels::definePrintRows(imp);
    labels::definePrintOptions(cab);
    // With `titulos` it lists the grid titles, otherwise the field names.
    auto nomes = [](const MemDataset &d, bool titulos) {
        QStringList out;
        for (int i = 0; i < d.fieldCount(); ++i)
            out << (titulos ? d.field(i).displayLabel() : d.field(i).fieldName());
        return out;
    };
    EXPECT_EQ(nomes(etq, false).join(u','), QStringLiteral("CodigoInterno,GTIN,PRECO,QTD,NOME,UNIDADE,ID_PRODUTO,PrecoAtacado,Qtd Atacado"));
    EXPECT_EQ(nomes(etq, true).join(u','), QStringLiteral("Cod. Interno,GTIN,Preço,Qtde,Produto,Unidade,ID,PrecoAtacado,Qtd Atacado"));
    // The column is named PRECO, so this also shows that field lookup ignores case.
    EXPECT_EQ(etq.fieldByName(QStringLiteral("preco")).displayFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(nomes(imp, false).join(u','), QStringLiteral("ID_PRODUTO,CodigoInterno,GTIN,NOME,QTD,PRECO,UNIDADE,PrecoAtacado,Qtd Atacado"));
    EXPECT_EQ(nomes(cab, false).join(u','), QStringLiteral("MostraLinhas,MostraValor,AlturaEtq"));
    EXPECT_EQ(imp.fieldByName(QStringLiteral("ID_PRODUTO")).size(), 10);
    // One more than the longest GTIN, in both: a GTIN that fills its column is no code (it may have been cut).
    EXPECT_EQ(etq.fieldByName(QStringLiteral("GTIN")).size(), 15);
    EXPECT_EQ(imp.fieldByName(QStringLiteral("GTIN")).size(), 15);
}

TEST(LinhasEtiqueta, AProductBecomesARowWithAtMostThirtyCharactersOfItsName)
{
    MemDataset d;
    labels::defineLabelRows(d);
    // Forty characters, ten over the limit, so the cut to thirty is really exercised.
    const QString pdv40 = QStringLiteral("ARROZ TIPO 1 PACOTE CINCO QUILOS BRANCO!");
    ASSERT_EQ(pdv40.size(), 40);
    auto semCodigo = produto(7, QStringLiteral("Sabonete de Glicerina Neutro Grande 90g"));
    semCodigo.Codigo = Nullable<QString>();
    semCodigo.Gtin = Nullable<QString>();
    semCodigo.Unid = Nullable<QString>();
    labels::appendLabelRow(d, produto(1, QStringLiteral("Arroz"), pdv40), 3);
    labels::appendLabelRow(d, semCodigo, 1);
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(linha(d, 0), (QStringList{"C1", "7891000100103", "9.99", "3", pdv40.left(30), "UN", "1", "", ""}));
    // With no PDV description the name is used, cut after the "G" of "Grande", its 30th character.
    // Null code, GTIN and unit give empty cells.
    EXPECT_EQ(linha(d, 1), (QStringList{"", "", "9.99", "1", QStringLiteral("Sabonete de Glicerina Neutro G"), "", "7", "", ""}));
    EXPECT_TRUE(d.valueAt(0, d.fieldByName(QStringLiteral("PrecoAtacado")).index()).isNull());
    // Appending must post the record: the dataset is left browsing, not in the middle of an
    // insert.
    EXPECT_EQ(d.state(), platform::dataset::DataSetState::Browse);
}

// A name the ERP sent decomposed (a letter followed by a combining accent) keeps as many letters in the row as
// the same name typed with accented letters, and the row holds it composed.
TEST(LinhasEtiqueta, ADecomposedNameIsCutAsTheComposedOne)
{
    const QString composto = QStringLiteral("CAFÉ PILÃO TORRADO E MOÍDO À VÁCUO 500G");
    // Each accent becomes a unit of its own here. Cut before composing, the name would end after
    // "MOÍDO ": 27 characters and three accents already fill thirty units.
    const QString decomposto = composto.normalized(QString::NormalizationForm_D);
    ASSERT_GT(decomposto.size(), composto.size());
    // Both sources of the name, `Nome` and the PDV description, must be composed before the cut.
    for (const bool pdv : {false, true}) {
        MemDataset d;
        labels::defineLabelRows(d);
        labels::appendLabelRow(d, pdv ? produto(1, QStringLiteral("X"), decomposto) : produto(1, decomposto), 1);
        EXPECT_EQ(d.valueAt(0, 4).toString(), QStringLiteral("CAFÉ PILÃO TORRADO E MOÍDO À V")) << pdv;
    }
}

// A name cut to the row's thirty characters keeps a character whole or leaves it out: a letter with a mark that
// has no precomposed form, or a character outside the BMP, that the 30th unit would split goes.
TEST(LinhasEtiqueta, ANameIsCutOnlyBetweenCharacters)
{
    // In the first two cases the last character takes units 30 and 31 and is dropped whole,
    // leaving 29. In the third, the surrogate pair takes units 29 and 30 and just fits.
    const struct
    {
        QString nome, linha;
    } casos[] = {{QString(29, u'A') + QStringLiteral("Q\u0303RESTO"), QString(29, u'A')},
                 {QString(29, u'A') + QStringLiteral("\U0001F355RESTO"), QString(29, u'A')},
                 {QString(28, u'A') + QStringLiteral("\U0001F355RESTO"), QString(28, u'A') + QStringLiteral("\U0001F355")}};
    for (const auto &c : casos) {
        MemDataset d;
        labels::defineLabelRows(d);
        labels::appendLabelRow(d, produto(1, c.nome), 1);
        EXPECT_EQ(d.valueAt(0, 4).toString(), c.linha) << c.nome.toStdString();
    }
}

TEST(LinhasEtiqueta, TheRowIdIsTheProductIdWhateverTheInternalCode)
{
    // Codes such as "012", "+12" and "12 " would parse to the same number as the id; the code
    // column must still keep their text exactly, sign and trailing space included.
    const struct
    {
        int id;
        const char *codigo;
    } casos[] = {{12, "12"}, {12, "012"}, {12, "+12"}, {12, "12 "}, {-3, "-3"}, {2147483647, "2147483647"}, {5, ""}};
    MemDataset d;
    labels::defineLabelRows(d);
    for (const auto &c : casos) {
        auto p = produto(c.id, QStringLiteral("X"));
        p.Codigo = QString::fromLatin1(c.codigo);
        // Type 0 ignores the stock, so the typed quantity 1 is used.
        labels::appendLabelRows(d, {p}, 0, 1);
        EXPECT_EQ(d.valueAt(d.recordCount() - 1, 6).toString(), QString::number(c.id)) << c.codigo;
        EXPECT_EQ(d.valueAt(d.recordCount() - 1, 0).toString(), QString::fromLatin1(c.codigo)) << c.codigo;
    }
}

TEST(LinhasEtiqueta, TheStockGivesTheQuantityFromLabelTypeTwoOnRoundingHalvesToEven)
{
    // From type 2 on a positive stock replaces the typed quantity: 7.5 gives 8, while 6.5 gives 6
    // and 2.5 gives 2. A stock of zero or below keeps the typed one, as do types below 2. A stock
    // too large for an int stops at INT_MAX.
    const struct
    {
        int tipo;
        double estoque;
        int digitada, esperada;
    } casos[] = {
        {3, 7.5, 1, 8}, {3, 6.5, 1, 6},  {3, 0, 4, 4},   {3, -2, 4, 4}, {2, 2.5, 1, 2},  {2, 3.49, 1, 3},
        {10, 1.51, 1, 2}, {0, 7.5, 2, 2}, {1, 7.5, 2, 2}, {-1, 9, 2, 2}, {4, 1e12, 1, INT_MAX},
    };
    for (const auto &c : casos)
        EXPECT_EQ(labels::quantityByStock(c.tipo, c.estoque, c.digitada), c.esperada) << c.tipo << " " << c.estoque;

    MemDataset d;
    labels::defineLabelRows(d);
    auto a = produto(1, QStringLiteral("A"));
    a.Estoque = 7.5;
    auto b = produto(2, QStringLiteral("B"));
    b.Estoque = 0;
    labels::appendLabelRows(d, {a, b}, 3, 5);
    // Replacing drops the two rows just appended, so two remain and not four. They follow the new
    // order: the product without stock takes the typed 5, the other its 7.5 rounded to 8.
    labels::replaceLabelRows(d, {b, a}, 3, 5);
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d.valueAt(0, 3).toInt(), 5);
    EXPECT_EQ(d.valueAt(1, 3).toInt(), 8);
}

TEST(LinhasEtiqueta, TheTypedQuantityIsOneWhenItIsNotANumber)
{
    EXPECT_EQ(labels::typedQuantity(QStringLiteral("")), 1);
    EXPECT_EQ(labels::typedQuantity(QStringLiteral("x")), 1);
    EXPECT_EQ(labels::typedQuantity(QStringLiteral("12")), 12);
    // Zero is a number and is kept, not turned into 1; a row with quantity 0 prints no label.
    EXPECT_EQ(labels::typedQuantity(QStringLiteral("0")), 0);
}

TEST(LinhasEtiqueta, PrintedRowsAreOneCopyPerLabelWithTheGtinRule)
{
    MemDataset etq, imp;
    labels::defineLabelRows(etq);
    labels::definePrintRows(imp);
    // The quantities yield 3 + 1 + 1 + 1 + 1 = 7 labels; the rows with zero, negative or null
    // quantity yield none.
    linhas(etq, {
                    {"1001", "7896006716112", 27.9, 3, "ARROZ", "PC", "1"},
                    {"ABC", "", 12.5, 1, "SABAO", "UN", "57"},
                    {"123", "", 2.0, 1, "PAO", "UN", "58"},
                    {"123", "789A", 3.0, 1, "BOLO", "UN", "59"},
                    {"XYZ", "null", 4.0, 1, "MEL", "UN", "060"},
                    {"9", "7891", 5.0, 0, "ZERO", "UN", "61"},
                    {"9", "7891", 5.0, -2, "NEGATIVO", "UN", "62"},
                    {"9", "7891", 5.0, QVariant(), "VAZIO", "UN", "63"},
                });
    // Expanding reads through the label rows, yet the grid's current record must be the same
    // afterwards.
    etq.setRecNo(4);
    // A leftover blank record: expansion must clear the print rows first, or there would be eight
    // records with the blank one on top.
    imp.append();
    imp.post();
    labels::expandPrintRows(etq, imp);
    EXPECT_EQ(etq.recNo(), 4);
    ASSERT_EQ(imp.recordCount(), 7);
    // The first print column, ID_PRODUTO, carries the internal code and not the product id. The
    // unit is joined to the name, and each copy keeps the full quantity of 3.
    const QStringList arroz{"1001", "1001", "7896006716112", "ARROZ - PC", "3", "27.9", "PC", "", ""};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(linha(imp, i), arroz) << i;
    // The code "ABC" is not a number, so the product id 57 stands in for the missing GTIN. Below,
    // the numeric code "123" stands in for it itself, and a GTIN that is present goes through even
    // when it is not all digits.
    EXPECT_EQ(linha(imp, 3), (QStringList{"ABC", "ABC", "57", "SABAO - UN", "1", "12.5", "UN", "", ""}));
    EXPECT_EQ(linha(imp, 4), (QStringList{"123", "123", "123", "PAO - UN", "1", "2", "UN", "", ""}));
    EXPECT_EQ(linha(imp, 5), (QStringList{"123", "123", "789A", "BOLO - UN", "1", "3", "UN", "", ""}));
    // The id "060" arrives as "60": it passes through a number and loses its leading zero.
    EXPECT_EQ(linha(imp, 6), (QStringList{"XYZ", "XYZ", "60", "MEL - UN", "1", "4", "UN", "", ""}));
}

TEST(LinhasEtiqueta, ThePrintOptionsRowIsAppendedOnceThenEdited)
{
    MemDataset cab;
    labels::definePrintOptions(cab);
    // The height is typed with a decimal comma and stored as 2.5; blanks around it are ignored,
    // and text that is no number gives 0.
    labels::writePrintOptions(cab, true, false, labels::labelHeight(QStringLiteral("2,5")));
    EXPECT_EQ(linha(cab, 0), (QStringList{"S", "N", "2.5"}));
    labels::writePrintOptions(cab, false, true, labels::labelHeight(QStringLiteral("0")));
    ASSERT_EQ(cab.recordCount(), 1);
    EXPECT_EQ(linha(cab, 0), (QStringList{"N", "S", "0"}));
    EXPECT_EQ(labels::labelHeight(QStringLiteral(" 3 ")), 3.0);
    EXPECT_EQ(labels::labelHeight(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(labels::labelHeight(QStringLiteral("")), 0.0);
}

TEST(LinhasEtiqueta, EachLabelTypeHasItsTemplate)
{
    // Indexed by label type, so the order matters: a type added to the window's list needs its
    // template at the same position.
    const char *const esperados[] = {
        "EtiqGondula100X30.fr3",       "EtiqGondula3Col63X25_A4.fr3", "EtiqGondula2Col102X25_A4.fr3",
        "EtiqGondula5Col38X21_A4.fr3", "EtiqA4.fr3",                  "EtiqDupla40x60.fr3",
        "EtiquetaTagDupla50x30.fr3",   "EtiquetaTagDupla50x75.fr3",   "EtiquetaTagDupla50x80.fr3",
        "PadraoCodigoGtinPreco3Col33X21_VM.fr3", "EtiqTag3Col100x33.fr3"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(labels::templateForLabelType(i), QString::fromLatin1(esperados[i]));
    // A type outside the list, on either side, falls back to the template of type 0.
    EXPECT_EQ(labels::templateForLabelType(-1), QStringLiteral("EtiqGondula100X30.fr3"));
    EXPECT_EQ(labels::templateForLabelType(11), QStringLiteral("EtiqGondula100X30.fr3"));
    EXPECT_EQ(labels::labelTypeItems().size(), 11);
}
