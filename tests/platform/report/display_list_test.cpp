// The display list: where labels land on the page grid, how records fill pages, what expressions, formats
// and conditions put into the texts, and how templates that cannot be read leave an empty report.
#include "fixtures.h"

#include "platform/report/Barcode.h"
#include "platform/paths.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::report;
using namespace reportfixtures;

namespace {

// Builds a template for a 210 x 297 mm page. grid is a JSON object and cell one or more items
// separated by commas. extra lands after the closing bracket of the cell array, so it must begin
// with its own comma and adds keys at the top level. The three texts are put in by one arg call,
// so a percent sign inside one of them is not taken for a placeholder.
QByteArray labelTemplate(const QString &grid, const QString &cell, const QString &extra = {})
{
    return QStringLiteral(R"({"format": "brisvane-report/1", "title": "Teste", "page": {"width": 210, "height": 297},
        "master": "Etiqueta", "grid": %1, "cell": [%2] %3})")
        .arg(grid, cell, extra)
        .toUtf8();
}

// Six labels a page. From one label to the next it is 60 + 5 = 65 mm across and 30 + 2 = 32 mm
// down, the steps behind the positions expected in the tests below.
const QString kGrid3x2 = QStringLiteral(
    R"({"left": 10, "top": 20, "columns": 3, "rows": 2, "width": 60, "height": 30, "gapX": 5, "gapY": 2})");
// Item positions count from the corner of their cell: in the first label of the grid above this
// text stands at x = 10 + 1 = 11 and y = 20 + 2 = 22.
const QString kNameCell = QStringLiteral(R"({"type": "text", "name": "nome", "x": 1, "y": 2, "w": 50, "h": 8,
    "text": "[Etiqueta.NOME]"})");

// Makes n records named P1 to Pn, priced 1 to n and without a barcode. The number in the name
// shows which record landed in which cell. The tests read "P1 - UN" because the NOME field holds
// the name joined to the unit.
std::vector<LabelRow> rows(int n)
{
    std::vector<LabelRow> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QString::number(i), QString(), QStringLiteral("P%1").arg(i), 1.0 * i});
    return out;
}

} // namespace

TEST(ReportGrid, LabelsFillRowsAcrossThenPages)
{
    auto ds = etiqueta(rows(8));
    Report r;
    ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, kNameCell))) << r.lastError().toStdString();
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    const PreparedReport &p = r.prepare();
    // Eight records make one full page of 6 and a second page with the remaining 2.
    ASSERT_EQ(p.pageCount(), 2); // 6 a page
    EXPECT_EQ(p.pages[0].size, QSizeF(210, 297));
    const auto first = p.itemsNamed(0, QStringLiteral("nome"));
    ASSERT_EQ(first.size(), 6);
    struct Case { int index; double x; double y; const char *text; };
    // x is 10 + column x 65 + 1 and y is 20 + row x 32 + 2. Index 5 is column 2 of row 1: x = 10 +
    // 130 + 1 = 141 and y = 20 + 32 + 2 = 54.
    for (const Case &c : {Case{0, 11, 22, "P1 - UN"}, Case{1, 76, 22, "P2 - UN"}, Case{2, 141, 22, "P3 - UN"},
                          Case{3, 11, 54, "P4 - UN"}, Case{5, 141, 54, "P6 - UN"}}) {
        EXPECT_DOUBLE_EQ(first[c.index]->rect.x(), c.x) << c.index;
        EXPECT_DOUBLE_EQ(first[c.index]->rect.y(), c.y) << c.index;
        EXPECT_EQ(first[c.index]->text, QString::fromUtf8(c.text));
    }
    const auto second = p.itemsNamed(1, QStringLiteral("nome"));
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0]->text, QStringLiteral("P7 - UN"));
    EXPECT_DOUBLE_EQ(second[0]->rect.y(), 22); // a new page starts at the first cell
}

TEST(ReportGrid, DownOrderFillsColumnsFirst)
{
    auto ds = etiqueta(rows(3));
    Report r;
    // The order key is slipped into the shared grid by replacing its last entry, so this test
    // depends on how gapY is written in kGrid3x2.
    ASSERT_TRUE(r.loadFromJson(labelTemplate(QString(kGrid3x2).replace(QStringLiteral("\"gapY\": 2"),
                                                                       QStringLiteral("\"gapY\": 2, \"order\": \"down\"")),
                                             kNameCell)));
    r.setDataset(QStringLiteral("etiqueta"), *ds); // names are found without regard to case
    const auto items = r.prepare().itemsNamed(0, QStringLiteral("nome"));
    ASSERT_EQ(items.size(), 3);
    // With two rows to a column, the second record goes below the first at y = 54 and the third
    // opens the next column at x = 76.
    EXPECT_EQ(items[1]->rect.topLeft(), QPointF(11, 54));
    EXPECT_EQ(items[2]->rect.topLeft(), QPointF(76, 22));
}

TEST(ReportGrid, PageCountFollowsRecords)
{
    struct Case { int records; int pages; };
    // The page count is the number of records divided by 6, rounded up. No records give no page at
    // all, not one empty sheet, and a full page of 6 or 12 does not open another.
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{6, 1}, Case{7, 2}, Case{12, 2}, Case{13, 3}}) {
        auto ds = etiqueta(rows(c.records));
        Report r;
        ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, kNameCell)));
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        EXPECT_EQ(r.prepare().pageCount(), c.pages) << c.records;
    }
}

TEST(ReportGrid, PageItemsOnEveryPageWithPageNumbers)
{
    auto ds = etiqueta(rows(7));
    Report r;
    // The page item is drawn once a page, not once a label: seven labels give two footers. The
    // first footer already shows the total, so [Pages] must be resolved with the number of all
    // pages known.
    ASSERT_TRUE(r.loadFromJson(labelTemplate(
        kGrid3x2, kNameCell,
        QStringLiteral(R"(, "pageItems": [{"type": "text", "name": "rodape", "x": 10, "y": 280, "w": 100, "h": 5,
            "text": "Página [Page] de [Pages]"}])"))));
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    EXPECT_EQ(r.prepare().textsOf(QStringLiteral("rodape")),
              QStringList({QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2")}));
}

TEST(ReportExpressions, FieldsFormatsAndAliases)
{
    // The last two values are the wholesale price, 0, and the wholesale quantity, 6, read below as
    // [Etiqueta.Qtd Atacado].
    auto ds = etiqueta({{QStringLiteral("77"), QStringLiteral("7891234567895"), QStringLiteral("ARROZ"), 1234.5,
                         QStringLiteral("KG"), 0, 6}});
    auto cab = cabRel(QStringLiteral("N"), QStringLiteral("S"), 3);
    struct Case { const char *expr; const char *text; };
    // Inside the brackets the part after the bar is the format. Numbers come out with a decimal
    // comma and a thousands point, so 1234.5 under #,##0.00 reads 1.234,50. Doubled brackets print
    // a literal pair, and brackets without a dataset and a dot, such as [abc], stay as written,
    // while an unknown field or dataset leaves nothing.
    const Case cases[] = {
        {"R$ [Etiqueta.PRECO|#,##0.00]", "R$ 1.234,50"},
        {"[Etiqueta.PRECO|0.000]", "1234,500"},
        {"[Etiqueta.PRECO|reais],[Etiqueta.PRECO|centavos]", "1.234,50"},
        {"[Etiqueta.PRECO]", "1234,5"},
        {"[Etiqueta.Qtd Atacado]", "6"},
        {"[ETIQUETA.nome|upper]", "ARROZ - KG"},
        {"[Etiqueta.Preço]", "1234,5"},           // alias
        {"[Etiqueta.NaoExiste]x[Outro.Campo]", "x"}, // missing field and dataset read ""
        {"[[Etiqueta.NOME]]", "[Etiqueta.NOME]"},
        {"[CabRel.AlturaEtq|0.0] cm", "3,0 cm"},
        {"sem campo [abc]", "sem campo [abc]"},
    };
    for (const Case &c : cases) {
        Report r;
        const QString cell = QStringLiteral(R"({"type": "text", "name": "t", "text": "%1"})").arg(QString::fromUtf8(c.expr));
        ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, cell))) << c.expr;
        // The alias maps a name used in templates, left of the equals sign, to the real field on
        // the right, so [Etiqueta.Preço] reads PRECO.
        r.setDataset(QStringLiteral("Etiqueta"), *ds, {QStringLiteral("Preço=PRECO")});
        r.setDataset(QStringLiteral("CabRel"), *cab);
        EXPECT_EQ(r.prepare().textsOf(QStringLiteral("t")), QStringList(QString::fromUtf8(c.text))) << c.expr;
    }
}

// The two halves of a price must come from one rounded value: 9.995 becomes 10.00 and gives 10 and
// 00. Cutting the whole part from the unrounded price would print 9 beside 00.
TEST(ReportExpressions, CentsRoundWithTheWholeReais)
{
    auto ds = etiqueta({{QStringLiteral("1"), {}, QStringLiteral("A"), 9.995}});
    Report r;
    // The bar between the two bracketed fields is outside them and therefore plain text, not a
    // format.
    ASSERT_TRUE(r.loadFromJson(labelTemplate(
        kGrid3x2, QStringLiteral(R"({"type": "text", "name": "t", "text": "[Etiqueta.PRECO|reais]|[Etiqueta.PRECO|centavos]"})"))));
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    EXPECT_EQ(r.prepare().textsOf(QStringLiteral("t")), QStringList(QStringLiteral("10|00")));
}

TEST(ReportVisibility, ConditionsOnFieldValues)
{
    // The records differ in every field tested except the barcode, which is empty in both: the
    // first is sold by UN at 2.5 with no wholesale price, the second by KG at 0 with a wholesale
    // price of 1.5.
    auto ds = etiqueta({{QStringLiteral("1"), {}, QStringLiteral("A"), 2.5, QStringLiteral("UN"), 0},
                        {QStringLiteral("2"), {}, QStringLiteral("B"), 0, QStringLiteral("KG"), 1.5}});
    // shown counts the items drawn over both records: a condition on CabRel gives 2 or 0, since it
    // is the same for every label, while one on Etiqueta can pick out a single label.
    struct Case { const char *condition; const char *mostraValor; int shown; };
    // An array of conditions needs all of them to hold, and "any" needs just one. With S in
    // MostraValor, the array asking for S and UN shows the first record only; the "any" asking for
    // N or KG shows the second only.
    const Case cases[] = {
        {R"({"value": "[CabRel.MostraValor]", "equals": "S"})", "S", 2},
        {R"({"value": "[CabRel.MostraValor]", "equals": "S"})", "N", 0},
        {R"({"value": "[CabRel.MostraValor]", "notEquals": "N"})", "", 2},
        {R"({"value": "[Etiqueta.PrecoAtacado]", "nonZero": true})", "S", 1},
        {R"({"value": "[Etiqueta.PRECO]", "zero": true})", "S", 1},
        {R"({"value": "[Etiqueta.UNIDADE]", "in": ["KG", "G"]})", "S", 1},
        {R"({"value": "[Etiqueta.UNIDADE]", "notIn": ["KG"]})", "S", 1},
        {R"({"value": "[Etiqueta.GTIN]", "empty": true})", "S", 2},
        {R"({"value": "[Etiqueta.GTIN]", "notEmpty": true})", "S", 0},
        {R"([{"value": "[CabRel.MostraValor]", "equals": "S"}, {"value": "[Etiqueta.UNIDADE]", "equals": "UN"}])", "S", 1},
        {R"({"any": [{"value": "[CabRel.MostraValor]", "equals": "N"}, {"value": "[Etiqueta.UNIDADE]", "equals": "KG"}]})", "S", 1},
    };
    for (const Case &c : cases) {
        // The CabRel record is built anew for each case because its MostraValor changes.
        auto cab = cabRel(QStringLiteral("N"), QString::fromUtf8(c.mostraValor), 3);
        Report r;
        const QString cell = QStringLiteral(R"({"type": "text", "name": "t", "text": "x", "visibleIf": %1})")
                                 .arg(QString::fromUtf8(c.condition));
        ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, cell))) << c.condition;
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        r.setDataset(QStringLiteral("CabRel"), *cab);
        EXPECT_EQ(r.prepare().itemsNamed(QStringLiteral("t")).size(), c.shown) << c.condition << " " << c.mostraValor;
    }
}

TEST(ReportSingleRecord, CopiesReadTheRecordBeingInsertedWithSuffixes)
{
    // Two products held in one record: the second one's fields carry the suffix 2.
    auto ds = cartaz({{QStringLiteral("Arroz"), 19.9, QStringLiteral("UN"), QStringLiteral("10")},
                      {QStringLiteral("Feijão"), 8.49, QStringLiteral("KG"), QStringLiteral("11")}},
                     QStringLiteral("Oferta"), QStringLiteral("Válido até domingo"));
    Report r;
    // The template names no master, so it prints the current record instead of walking the
    // dataset. Each entry of "copies" fills one cell and replaces {n}: the empty one reads Produto
    // and valor, the "2" reads Produto2 and valor2.
    ASSERT_TRUE(r.loadFromJson(R"({"format": "brisvane-report/1", "page": {"width": 420, "height": 297},
        "grid": {"columns": 2, "rows": 1, "width": 210, "height": 297}, "copies": ["", "2"],
        "cell": [{"type": "text", "name": "p", "x": 5, "y": 5, "w": 200, "h": 20, "text": "[DBD1.Produto{n}] [DBD1.valor{n}]"}]})"));
    r.setDataset(QStringLiteral("DBD1"), *ds, identityAliases(*ds));
    const PreparedReport &p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    EXPECT_EQ(p.textsOf(QStringLiteral("p")), QStringList({QStringLiteral("Arroz 19,90"), QStringLiteral("Feijão 8,49")}));
    // The second copy sits in the second column: 210 + 5 = 215.
    EXPECT_EQ(p.itemsNamed(QStringLiteral("p"))[1]->rect.x(), 215);
    // Preparing must neither post nor cancel the record, since the user may still be editing it;
    // the count of 0 shows it was not stored.
    EXPECT_EQ(ds->state(), platform::dataset::DataSetState::Insert); // the pending record stays pending
    EXPECT_EQ(ds->recordCount(), 0);
}

TEST(ReportGrid, RollHeightFromTheLabelHeightField)
{
    auto ds = etiqueta(rows(2));
    struct Case { double altura; double pageHeight; };
    // The field times the scale of 10 gives the height in millimetres: 3 makes 30 and 4 makes 40.
    // A height of 0 is no height, so the template's 30 stays.
    for (const Case &c : {Case{3, 30}, Case{4, 40}, Case{0, 30}}) {
        auto cab = cabRel(QStringLiteral("N"), QStringLiteral("S"), c.altura);
        Report r;
        ASSERT_TRUE(r.loadFromJson(R"({"format": "brisvane-report/1", "page": {"width": 100, "height": 30},
            "master": "Etiqueta", "grid": {"columns": 1, "rows": 1, "width": 100, "height": 30,
            "heightFrom": {"value": "[CabRel.AlturaEtq]", "scale": 10}}, "cell": [{"type": "rect", "name": "r", "w": 10, "h": 10}]})"));
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        r.setDataset(QStringLiteral("CabRel"), *cab);
        const PreparedReport &p = r.prepare();
        // With one cell a page, two records make two pages; the second is measured to show that
        // the height holds beyond the first.
        ASSERT_EQ(p.pageCount(), 2);
        EXPECT_DOUBLE_EQ(p.pages[1].size.height(), c.pageHeight) << c.altura;
    }
}

TEST(ReportLoad, UnreadableTemplatesGiveAnEmptyReport)
{
    // Three ways to be unreadable: a file that does not exist, one that is not JSON, and valid
    // JSON whose format is not the one this reader accepts.
    QTemporaryDir dir;
    const QString notJson = dir.filePath(QStringLiteral("a.fr3"));
    const QString foreign = dir.filePath(QStringLiteral("b.fr3"));
    {
        QFile f(notJson);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><TfrxReport/>");
    }
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "outro/2", "page": {}})");
    }
    auto ds = etiqueta(rows(3));
    for (const QString &path : {dir.filePath(QStringLiteral("nao-existe.fr3")), notJson, foreign}) {
        Report r;
        // A dataset with records is set before each load, so an empty result comes from the
        // template and not from a lack of data.
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        EXPECT_FALSE(r.loadFromFile(path));
        EXPECT_TRUE(r.isEmpty());
        EXPECT_FALSE(r.lastError().isEmpty());
        EXPECT_TRUE(r.prepare().isEmpty()) << path.toStdString();
    }
    // A good load after a bad one works, and a bad one after a good one empties the report.
    Report r;
    // Set once and used across both loads: loading a template does not drop the datasets.
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, kNameCell)));
    EXPECT_EQ(r.prepare().pageCount(), 1);
    EXPECT_FALSE(r.loadFromFile(foreign));
    // Looks at prepared() before preparing again: the failed load itself must discard the page
    // made from the good template, or the old labels could still be printed.
    EXPECT_TRUE(r.prepared().isEmpty());
    EXPECT_TRUE(r.prepare().isEmpty());
}

TEST(ReportLoad, TemplateFaultsAreNamed)
{
    // An unknown item type, a grid without columns and an unknown symbology: each is valid JSON of
    // the right format and is refused for what it contains.
    for (const char *bad : {R"({"format": "brisvane-report/1", "cell": [{"type": "circle"}]})",
                            R"({"format": "brisvane-report/1", "grid": {"columns": 0}})",
                            R"({"format": "brisvane-report/1", "cell": [{"type": "barcode", "symbology": "qr"}]})"}) {
        Report r;
        // The second argument is the name that the error message starts with, so the user can tell
        // which template is at fault.
        EXPECT_FALSE(r.loadFromJson(bad, QStringLiteral("x.fr3"))) << bad;
        EXPECT_TRUE(r.lastError().startsWith(QStringLiteral("x.fr3: modelo inválido"))) << r.lastError().toStdString();
    }
}

// Every number of a template has the range that real sheets and posters need; a damaged or edited template
// outside it loads as an empty report whose error names the key and its range, never overflowing a count or
// allocating without bound.
TEST(ReportLoad, NumbersOutsideTheirRangeAreRefused)
{
    // Builds cases on the label page with the master Etiqueta; the cell defaults to a good one, so
    // that the grid is the only fault.
    auto label = [](const QString &grid, const QString &cell = kNameCell, const QString &extra = {}) {
        return labelTemplate(grid, cell, extra);
    };
    // Builds cases without a master, for keys such as "copies". The body is joined with plus signs
    // instead of arg, so its text goes in unchanged.
    auto single = [](const QString &body) {
        return (QStringLiteral(R"({"format": "brisvane-report/1", "page": {"width": 210, "height": 297}, )") + body +
                u'}')
            .toUtf8();
    };
    // The style is filled in first and the number of teeth second; the two arg calls below must
    // keep that order.
    const QString border = QStringLiteral(R"({"type": "border", "style": "%1", "x": 0, "y": 0, "w": 200, "h": 30, "teeth": %2})");
    struct Case
    {
        QByteArray json;
        // key must be the quoted name right after the fixed prefix of the message; range may stand
        // anywhere in it, so a case can give just the telling part.
        QString key, range;
    };
    // 65536 x 65536 is 2 to the 32nd and wraps to 0 in 32 bits, so each count has to be checked
    // before it is multiplied. The limit for "copies" is the number of cells, 2 x 1 = 2. The sums
    // are in millimetres: 10 + 3 x 70 = 220 is over 210, and 20 + 11 x 25.4 + 10 x 0.1 = 300.4 is
    // over 297. A width left out takes what remains of the page: with "left" at 250 that is 210 -
    // 250 = -40.
    const std::vector<Case> cases = {
        {label(QStringLiteral(R"({"columns": 65536, "rows": 65536, "width": 1, "height": 1})")), "grid.columns", "de 1 a 100"},
        {label(QStringLiteral(R"({"columns": 2147483647, "rows": 1, "width": 1, "height": 1})")), "grid.columns", "de 1 a 100"},
        {label(QStringLiteral(R"({"columns": 2, "rows": -3})")), "grid.rows", "de 1 a 100"},
        {label(QStringLiteral(R"({"columns": 2.5})")), "grid.columns", "de 1 a 100"},
        {label(QStringLiteral(R"({"columns": "muitas"})")), "grid.columns", "de 1 a 100"},
        {single(QStringLiteral(R"("grid": {"columns": 65536, "rows": 65536, "width": 1, "height": 1}, "copies": ["", "2"])")),
         "grid.columns", "de 1 a 100"},
        {single(QStringLiteral(R"("grid": {"columns": 2, "rows": 1}, "copies": ["", "2", "3"])")), "copies", "de 1 a 2"},
        {single(QStringLiteral(R"("cell": [%1])").arg(border.arg(QStringLiteral("wavy")).arg(2147483647))),
         "cell[0].teeth", "de 1 a 1000"},
        {single(QStringLiteral(R"("cell": [%1])").arg(border.arg(QStringLiteral("triangular")).arg(5000000))),
         "cell[0].teeth", "de 1 a 1000"},
        {single(QStringLiteral(R"("cell": [%1])").arg(border.arg(QStringLiteral("wavy")).arg(0))), "cell[0].teeth", "de 1 a 1000"},
        {QByteArray(R"({"format": "brisvane-report/1", "page": {"width": 1e12, "height": 297}})"), "page.width", "de 1 a 2000"},
        {QByteArray(R"({"format": "brisvane-report/1", "page": {"width": 210, "height": 0}})"), "page.height", "de 1 a 2000"},
        {QByteArray(R"({"format": "brisvane-report/1", "print": {"copies": 2147483647}})"), "print.copies", "de 1 a 999"},
        {label(QStringLiteral(R"({"columns": 1, "width": 1e300})")), "grid.width", "de 0.1 a 2000"},
        {label(QStringLiteral(R"({"columns": 1, "gapY": 1e300})")), "grid.gapY", "de 0 a 2000"},
        {label(QStringLiteral(R"({"columns": 1, "heightFrom": {"value": "[CabRel.AlturaEtq]", "scale": 1e300}})")),
         "grid.heightFrom.scale", "de 0.01 a 1000"},
        {label(kGrid3x2, QStringLiteral(R"({"type": "text", "x": 1e300, "text": "a"})")), "cell[0].x", "de -2000 a 2000"},
        {label(kGrid3x2, kNameCell + QStringLiteral(R"(, {"type": "text", "text": "a", "font": {"size": 1e9}})")),
         "cell[1].font.size", "de 1 a 1000"},
        {label(kGrid3x2, QStringLiteral(R"({"type": "text", "runs": [{"text": "a", "size": 9}, {"text": "b", "rise": -1e9}]})")),
         "cell[0].runs[1].rise", "de -1000 a 1000"},
        {label(kGrid3x2, kNameCell, QStringLiteral(R"(, "pageItems": [{"type": "line", "w": 10, "lineWidth": 1e9}])")),
         "pageItems[0].lineWidth", "de 0 a 100"},
        // Numbers each within its range whose sum across keys puts cells off the page or leaves a size of nothing.
        {label(QStringLiteral(R"({"left": 10, "columns": 3, "width": 70})")), "grid.left",
         R"(+ "grid.columns" × "grid.width" + ("grid.columns" - 1) × "grid.gapX" deve ser no máximo "page.width" = 210 (está 220))"},
        {label(QStringLiteral(R"({"left": 10, "columns": 3, "rows": 2, "width": 60, "height": 30, "gapX": 11})")),
         "grid.left", R"(deve ser no máximo "page.width" = 210 (está 212))"},
        {label(QStringLiteral(R"({"columns": 2})")), "grid.left", R"(deve ser no máximo "page.width" = 210 (está 420))"},
        {label(QStringLiteral(R"({"top": 20, "rows": 11, "width": 60, "height": 25.4, "gapY": 0.1})")), "grid.top",
         R"(+ "grid.rows" × "grid.height" + ("grid.rows" - 1) × "grid.gapY" deve ser no máximo "page.height" = 297 (está 300.4))"},
        {label(QStringLiteral(R"({"top": 297, "width": 60})")), "grid.height",
         R"((o que sobra de "page.height" depois de "grid.top") deve ser um número de 0.1 a 2000 (está 0))"},
        {label(QStringLiteral(R"({"left": 250, "height": 30})")), "grid.width",
         R"((o que sobra de "page.width" depois de "grid.left") deve ser um número de 0.1 a 2000 (está -40))"},
        {label(QStringLiteral(R"({"left": 209.95, "height": 30})")), "grid.width", "de 0.1 a 2000 (está 0.05"},
        {QByteArray(R"({"format": "brisvane-report/1", "page": {"width": 100, "height": 30}, "master": "Etiqueta",
            "grid": {"rows": 1, "height": 2000, "heightFrom": {"value": "5"}}})"),
         "grid.top", R"(deve ser no máximo "page.height" = 30 (está 2000))"},
        {QByteArray(R"({"format": "brisvane-report/1", "page": {"width": 420, "height": 297},
            "grid": {"columns": 2, "width": 211}, "copies": ["", "2"]})"),
         "grid.left", R"(deve ser no máximo "page.width" = 420 (está 422))"},
    };
    auto ds = etiqueta(rows(3));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        Report r;
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        // Stops the test here if a bad template loads, so that preparing it below cannot run with
        // a count without bound.
        ASSERT_FALSE(r.loadFromJson(c.json, QStringLiteral("x.fr3")));
        EXPECT_TRUE(r.isEmpty());
        EXPECT_TRUE(r.prepare().isEmpty());
        const QString e = r.lastError();
        // The closing quote after the key makes this an exact match: an error about "grid.columns"
        // cannot pass for one about a longer key.
        EXPECT_TRUE(e.startsWith(QStringLiteral("x.fr3: modelo inválido: \"%1\" ").arg(c.key))) << e.toStdString();
        EXPECT_TRUE(e.contains(c.range)) << e.toStdString();
    }

    // The edges of the ranges still load.
    Report r;
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    // 100 cells of 2 mm take 200 mm, within both the width of 210 and the height of 297, and the
    // border has the full 1000 teeth. The largest values must pass here, or the limits would be
    // off by one.
    EXPECT_TRUE(r.loadFromJson(label(QStringLiteral(R"({"columns": 100, "rows": 100, "width": 2, "height": 2})"),
                                     kNameCell + u',' + border.arg(QStringLiteral("wavy")).arg(1000))))
        << r.lastError().toStdString();
    // The three records all fit on a page of 100 x 100 = 10000 cells.
    EXPECT_EQ(r.prepare().pageCount(), 1);
}

// The template of a roll label whose one row of cells is far taller than its page: every number is within
// its range, but the page grown from a label height would be 100 x -1965 mm.
TEST(ReportLoad, CellsTallerThanThePageAreRefusedWithTheKeysNamed)
{
    // The grown page is the template's page with its cell height exchanged for the label's: 30 -
    // 2000 + 5 = -1965. The template is refused when loaded, before any data is read for the
    // height.
    auto ds = etiqueta(rows(3));
    Report r;
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    EXPECT_FALSE(r.loadFromJson(R"({"format": "brisvane-report/1", "page": {"width": 100, "height": 30},
        "master": "Etiqueta", "grid": {"columns": 1, "rows": 1, "width": 100, "height": 2000,
        "heightFrom": {"value": "5"}}, "cell": [{"type": "text", "name": "nome", "w": 90, "h": 5, "text": "[Etiqueta.NOME]"}]})",
                                QStringLiteral("x.fr3")));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(r.prepare().isEmpty());
    // The whole message is compared, because it must name every key the user may have to change.
    // Here the sum is 0 + 1 x 2000 + 0 gaps = 2000, against a page of 30.
    EXPECT_EQ(r.lastError().toStdString(),
              R"(x.fr3: modelo inválido: "grid.top" + "grid.rows" × "grid.height" + ("grid.rows" - 1) × "grid.gapY" deve )"
              R"(ser no máximo "page.height" = 30 (está 2000))");
}

// Grids that fill their page to the last hundredth of a millimetre, margins and gaps included, still load,
// decimal sums that binary cannot hold exactly and all, and the last cell ends on the page's edge.
TEST(ReportLoad, AGridThatExactlyFillsThePageLoads)
{
    // Nine records fill all 3 x 3 cells, so the last one lies in the bottom right corner.
    auto ds = etiqueta(rows(9));
    // The rectangle is as large as its cell, so its edges are those of the cell. The same item is
    // kept for the grids further down, where "left" at 209.9 leaves a cell just 0.1 mm wide: an
    // item larger than its cell is no reason to refuse a template.
    const QString cell = QStringLiteral(R"({"type": "rect", "name": "c", "w": 69.9, "h": 98.9})");
    Report r;
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    // Across, 0.1 + 3 x 69.9 + 2 x 0.1 = 210; down, 0.1 + 3 x 98.9 + 2 x 0.1 = 297. In binary such
    // sums may come out a hair above the page size, so the check for overflow needs a small
    // tolerance.
    ASSERT_TRUE(r.loadFromJson(labelTemplate(QStringLiteral(R"({"left": 0.1, "top": 0.1, "columns": 3, "rows": 3,
        "width": 69.9, "height": 98.9, "gapX": 0.1, "gapY": 0.1})"), cell)))
        << r.lastError().toStdString();
    const PreparedReport &p = r.prepare();
    ASSERT_EQ(p.pageCount(), 1);
    const auto cells = p.itemsNamed(QStringLiteral("c"));
    ASSERT_EQ(cells.size(), 9);
    // Compared with a tolerance for the same reason: the edge is a sum of decimals that are not
    // exact in binary.
    EXPECT_NEAR(cells[8]->rect.right(), 210, 1e-9);
    EXPECT_NEAR(cells[8]->rect.bottom(), 297, 1e-9);
    // Without margins, and with one cell the size of the page.
    for (const char *grid : {R"({"columns": 3, "rows": 3, "width": 70, "height": 99})",
                             R"({"columns": 1, "rows": 1, "width": 210, "height": 297})", R"({"left": 209.9})",
                             R"({"top": 296.9, "rows": 1})"})
        EXPECT_TRUE(r.loadFromJson(labelTemplate(QString::fromLatin1(grid), cell))) << grid << " " << r.lastError().toStdString();
}

// A label height from the data that no real roll or sheet has keeps the template's own, so no page is cut to
// nothing or grown past the range and no cell runs off a sheet of fixed size.
TEST(ReportGrid, DerivedLabelHeightsThatNoPageHoldsKeepTheTemplates)
{
    auto ds = etiqueta(rows(4));
    // A roll with one label a page, where page and cell grow together. The placeholders are the
    // page height and the top margin, given in that order by the cases.
    const QString roll = QStringLiteral(R"({"format": "brisvane-report/1", "page": {"width": 100, "height": %1},
        "master": "Etiqueta", "grid": {"columns": 1, "rows": 1, "top": %2, "width": 100, "height": 30,
        "heightFrom": {"value": "[CabRel.AlturaEtq]", "scale": 10}}, "cell": [{"type": "rect", "name": "r", "w": 10, "h": 10}]})");
    // A sheet of fixed size: the label height may change the cells, but the page stays at 297. The
    // template's own rows end at 8.8 + 11 x 25.4 = 288.2 mm.
    const QString sheet = QStringLiteral(R"({"format": "brisvane-report/1", "page": {"width": 210, "height": 297},
        "master": "Etiqueta", "grid": {"columns": 3, "rows": 11, "top": 8.8, "width": 63.5, "height": 25.4,
        "heightFrom": {"value": "[CabRel.AlturaEtq]", "scale": 10}}, "cell": [{"type": "rect", "name": "r", "w": 10, "h": 10}]})");
    struct Case
    {
        QString json;
        double altura, pageHeight, cellHeight;
    };
    // altura is multiplied by 10: 200 gives 2000 mm, the limit itself, and 200.001 passes it. With
    // a margin of 10, 199.5 gives 1995 + 10 = 2005, so the page decides although the label is
    // within range. In the same way 0.05 gives a label of 0.5 mm, but a page must have at least 1.
    // On the sheet 2.6 gives rows of 26 mm that end at 8.8 + 286 = 294.8, still inside 297.
    const Case cases[] = {
        {roll.arg(30).arg(0), 200, 2000, 2000},       // the tallest roll label
        {roll.arg(30).arg(0), 200.001, 30, 30},      // past the range
        {roll.arg(40).arg(10), 199.5, 40, 30},       // the page would pass the range by its margin
        {roll.arg(30).arg(0), 0.001, 30, 30},        // a hundredth of a millimetre: no label, no page
        {roll.arg(30).arg(0), 0.05, 30, 30},         // a page of half a millimetre
        {roll.arg(30).arg(0), 1e-300, 30, 30},
        {roll.arg(30).arg(0), -4, 30, 30},
        {sheet, 2.6, 297, 26},                       // eleven rows of 26 mm fit the sheet
        {sheet, 3, 297, 25.4},                       // eleven of 30 mm would run 33 mm off the sheet
    };
    for (const Case &c : cases) {
        auto cab = cabRel(QStringLiteral("N"), QStringLiteral("S"), c.altura);
        Report r;
        // All of these templates load: the height is known only from the data, so an unusable one
        // is set aside in prepare and is no fault of the template.
        ASSERT_TRUE(r.loadFromJson(c.json.toUtf8())) << r.lastError().toStdString();
        r.setDataset(QStringLiteral("Etiqueta"), *ds);
        r.setDataset(QStringLiteral("CabRel"), *cab);
        const PreparedReport &p = r.prepare();
        // Guards the access to pages[0] below, which would read past the end if an odd height had
        // left no page.
        ASSERT_GE(p.pageCount(), 1) << c.altura;
        EXPECT_DOUBLE_EQ(p.pages[0].size.height(), c.pageHeight) << c.altura;
        const auto cells = p.itemsNamed(QStringLiteral("r"));
        // No label may be lost, whichever height is used.
        ASSERT_EQ(cells.size(), 4);
        // On the sheet the fourth label starts the second row, one cell height (no gap) below the first.
        if (p.pageCount() == 1) {
            // Only the sheet cases come here, since four roll labels make four pages; for the
            // rolls the page height checked above shows which height was taken.
            EXPECT_NEAR(cells[3]->rect.y() - cells[0]->rect.y(), c.cellHeight, 1e-9) << c.altura;
        }
    }
}

TEST(ReportBarcode, SymbologyByLengthAndCheckDigit)
{
    // Thirteen or eight digits are an EAN only if the last one is the right check digit. For
    // 789123456789 the digits weighted 1 and 3 in turn add up to 135, and 5 more make 140, so 5 is
    // right and 0 is wrong. A wrong one gives no bars, not a Code 128. Other lengths, and letters,
    // become Code 128 as long as there is no blank.
    struct Case { const char *data; Symbology kind; };
    for (const Case &c : {Case{"7891234567895", Symbology::Ean13}, Case{"96385074", Symbology::Ean8},
                          Case{"7891234567890", Symbology::None}, // wrong check digit: text only
                          Case{"96385070", Symbology::None}, Case{"123", Symbology::Code128},
                          Case{"789123456789", Symbology::Code128}, Case{"ABC-12", Symbology::Code128},
                          Case{"17891234567892", Symbology::Code128},
                          // A blank inside: no whole code, its text alone.
                          Case{"789 1234 567895", Symbology::None}, Case{"7891234\t567895", Symbology::None},
                          Case{"AB 12", Symbology::None}}) {
        DisplayItem item;
        item.rect = QRectF(10, 10, 40, 15);
        // Symbology::None going in asks for a choice by the data; coming out in item.symbology it
        // means that no bars were drawn.
        layoutBarcode(item, QString::fromLatin1(c.data), Symbology::None, true);
        EXPECT_EQ(item.symbology, c.kind) << c.data;
        // The text is set even where there are no bars, so that the label still shows the code.
        EXPECT_EQ(item.text, QString::fromLatin1(c.data));
        EXPECT_EQ(item.bars.isEmpty(), c.kind == Symbology::None) << c.data;
        // Bars that reach outside the item would run into its neighbours; the margin of 1e-6 only
        // allows for rounding.
        for (const QRectF &bar : item.bars)
            EXPECT_TRUE(item.rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(bar)) << c.data;
    }
}

// A code as its column holds it: the blanks around it are not part of it; a blank inside, or a text that fills its
// column to the last character (the column may have cut it), makes it no whole code.
TEST(ReportBarcode, ACodeInItsColumn)
{
    // largura is the size of the column in characters, with 0 for no limit; codigo is the text
    // without the blanks around it, and inteiro tells whether it can be relied on as the whole
    // code.
    struct Case
    {
        const char *texto;
        int largura;
        const char *codigo;
        bool inteiro;
    };
    // Whether the column is full is judged on the text as stored, before the blanks are taken off:
    // 13 digits and one blank are 14 of 15 and whole, with two blanks they are 15 of 15 and not.
    // The trimmed code is returned in both cases. An empty or blank text gives an empty code that
    // counts as whole, so "whole" alone does not mean there is a code.
    for (const Case &c : {
             Case{"7891234567895", 15, "7891234567895", true},
             Case{"7891234567895 ", 15, "7891234567895", true},
             Case{" 7891234567895", 15, "7891234567895", true},
             Case{"\t96385074\xc2\xa0", 15, "96385074", true},
             Case{"17891234567892", 15, "17891234567892", true},   // a GTIN-14 fits its column
             Case{"17891234567892", 14, "17891234567892", false},  // ... and fills one of 14
             Case{"789 1234 567895", 15, "789 1234 567895", false}, // a blank inside
             Case{"789 1234 56789", 15, "789 1234 56789", false},   // the same, cut by a column of 14
             Case{"789123456789512", 15, "789123456789512", false}, // longer than any GTIN, or cut
             Case{"7891234567895  ", 15, "7891234567895", false},   // cut where a blank was: not the code
             Case{"7891234567895", 0, "7891234567895", true},       // a column without a limit
             Case{"", 15, "", true},
             Case{"   ", 15, "", true},
         }) {
        SCOPED_TRACE(c.texto);
        // Read as UTF-8 because one case ends in a no-break space, two bytes that have to become a
        // single character.
        const ColumnCode code = codeInColumn(QString::fromUtf8(c.texto), c.largura);
        EXPECT_EQ(code.code, QString::fromUtf8(c.codigo));
        EXPECT_EQ(code.whole, c.inteiro);
    }
}

// On a label sheet, a barcode drawn from a text field: a code with blanks around it is drawn as the code; one with a
// blank inside, or one that fills its field (the field may have cut it), has no bars and shows its text as it is.
TEST(ReportBarcode, ACodeTheFieldMayHaveCutGetsNoBars)
{
    // The data is a single field and nothing else, so the size of that field can be used to tell a
    // code that may have been cut.
    const QString celula = QStringLiteral(R"({"type": "barcode", "name": "barras", "x": 1, "y": 1, "w": 40, "h": 15,
        "data": "[Etiqueta.GTIN]"})");
    auto ds = std::make_unique<MemDataset>();
    // The size of 15 is what the test turns on: the fourth and fifth values below are 15
    // characters long and fill the field.
    ds->addField(QStringLiteral("GTIN"), FieldType::String, 15);
    ds->createDataSet();
    // The six values fill the 3 x 2 grid exactly, so they all come out on one page and in this
    // order.
    for (const char *gtin : {"7891234567895 ", " 96385074", "789 1234 567895", "789123456789512", "7891234567895  ",
                             "17891234567892"})
        ds->appendRecord({QString::fromLatin1(gtin)});
    Report r;
    ASSERT_TRUE(r.loadFromJson(labelTemplate(kGrid3x2, celula))) << r.lastError().toStdString();
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    const auto barras = r.prepare().itemsNamed(QStringLiteral("barras"));
    ASSERT_EQ(barras.size(), 6);
    struct Esperado
    {
        const char *texto;
        Symbology kind;
    };
    // In the order the records were added. The fifth has a good EAN-13 once trimmed but filled its
    // field, so it shows the trimmed digits without bars. The last has 14 digits in a field of 15,
    // so it is whole, and its length makes it Code 128.
    const Esperado esperados[] = {{"7891234567895", Symbology::Ean13},   {"96385074", Symbology::Ean8},
                                  {"789 1234 567895", Symbology::None},  {"789123456789512", Symbology::None},
                                  {"7891234567895", Symbology::None},    {"17891234567892", Symbology::Code128}};
    for (qsizetype i = 0; i < barras.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(barras[i]->text, QString::fromLatin1(esperados[i].texto));
        EXPECT_EQ(barras[i]->symbology, esperados[i].kind);
        EXPECT_EQ(barras[i]->bars.isEmpty(), esperados[i].kind == Symbology::None);
    }
}

TEST(ReportBarcode, EanDigitsUnderTheBars)
{
    DisplayItem item;
    item.rect = QRectF(0, 0, 40, 20);
    layoutBarcode(item, QStringLiteral("7891234567895"), Symbology::None, true);
    // The digits come in separate pieces, each with its own place under the bars; joined in order
    // they must give the whole code, with none missing or repeated.
    QString digits;
    for (const BarcodeText &t : item.barcodeTexts)
        digits += t.text;
    EXPECT_EQ(digits, QStringLiteral("7891234567895"));
    // The last argument turns the digits off: the bars have to stay when the text goes.
    DisplayItem bare;
    bare.rect = item.rect;
    layoutBarcode(bare, QStringLiteral("7891234567895"), Symbology::None, false);
    EXPECT_TRUE(bare.barcodeTexts.isEmpty());
    EXPECT_FALSE(bare.bars.isEmpty());
}

TEST(ReportLoad, TemplatesBesideTheProgramFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    // Templates are looked up in the Report folder beside the program, so the program's folder is
    // pointed at the temporary one for this test.
    platform::setAppDirOverride(dir.path());
    QDir(dir.path()).mkdir(QStringLiteral("Report"));
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("Report/EtiqA4.fr3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(labelTemplate(kGrid3x2, kNameCell));
    }
    // The path returned carries the spelling on disk, EtiqA4.fr3, not the one asked for; on a file
    // system that tells capitals apart the file could not be opened otherwise.
    EXPECT_EQ(templatePath(QStringLiteral("etiqa4.FR3")), QDir(dir.path()).filePath(QStringLiteral("Report/EtiqA4.fr3")));
    Report r;
    EXPECT_TRUE(r.loadFromFile(templatePath(QStringLiteral("ETIQA4.fr3"))));
    // A name with no file still gives a path that can be passed on; the failure shows when it is
    // loaded.
    EXPECT_FALSE(r.loadFromFile(templatePath(QStringLiteral("EtiqNaoExiste.fr3"))));
    // The override belongs to the whole process and not to this test: left in place, it would send
    // later tests to a folder that is gone.
    platform::setAppDirOverride({});
}

TEST(ReportExpressions, RunsOfOneLineKeepTheirSizes)
{
    auto ds = cartaz({{QStringLiteral("Arroz"), 1299.9, QStringLiteral("UN"), {}}}, {}, {});
    Report r;
    // No grid and no copies: the one record is printed once on the whole page. The font of the
    // item is the default for its runs, and each run replaces just the values it gives.
    ASSERT_TRUE(r.loadFromJson(R"({"format": "brisvane-report/1", "page": {"width": 210, "height": 297},
        "cell": [{"type": "text", "name": "preco", "w": 200, "h": 80, "font": {"size": 150, "bold": true},
                  "runs": [{"text": "R$ ", "size": 40, "rise": 70}, {"text": "[DBD1.valor|reais],"},
                           {"text": "[DBD1.valor|centavos]", "size": 70, "bold": false, "rise": 50}]}]})"));
    r.setDataset(QStringLiteral("DBD1"), *ds);
    const auto items = r.prepare().itemsNamed(QStringLiteral("preco"));
    ASSERT_EQ(items.size(), 1);
    // The text of the item is its runs joined in order: "R$ ", then "1.299,", then "90".
    EXPECT_EQ(items[0]->text, QStringLiteral("R$ 1.299,90"));
    ASSERT_EQ(items[0]->runs.size(), 3);
    EXPECT_EQ(items[0]->runs[0].sizePt, 40);
    // The second run gives neither size nor weight, so it takes 150 and bold from the item.
    EXPECT_EQ(items[0]->runs[1].sizePt, 150);
    EXPECT_TRUE(items[0]->runs[1].bold);
    // An explicit false must win over the bold of the item; treating it like a missing key would
    // make the cents bold.
    EXPECT_FALSE(items[0]->runs[2].bold);
    EXPECT_EQ(items[0]->runs[2].risePt, 50);
}
