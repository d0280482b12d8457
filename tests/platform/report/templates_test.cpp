// Every template shipped in Report/ loads and lays out the datasets its window hands it.
#include "fixtures.h"

#include "platform/format.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::report;
using namespace reportfixtures;

namespace {

QDir reportDir()
{
    // BRISVANE_REPORT_DIR has to expand to a string literal, because QStringLiteral takes nothing
    // else; the build supplies it.
    return QDir(QStringLiteral(BRISVANE_REPORT_DIR));
}

// The names the poster window builds from paper, poster size and border.
QStringList posterTemplates()
{
    // Yields 30 names: 3 starting objetodepromoc, 9 objetodepromolu and 18 objetodepromolm. The
    // tests below tell the kinds apart by these prefixes and cut sizes out of the name by
    // position, so a change to a pattern here has to be carried there too.
    QStringList out;
    for (const char *paper : {"a3", "a4", "a5"})
        out << QStringLiteral("objetodepromoc%1.fr3").arg(QLatin1String(paper));
    for (const char *size : {"a3", "a4", "a5"})
        for (const char *border : {"q", "o", "t"})
            out << QStringLiteral("objetodepromolu%1%2.fr3").arg(QLatin1String(size), QLatin1String(border));
    // Pairs of sheet and poster size, the sheet being the larger of the two. In the file name the
    // border letter stands between them: {"a3", "a4"} with "q" gives objetodepromolma3qa4.fr3.
    const std::pair<const char *, const char *> several[] = {{"a3", "a4"}, {"a3", "a5"}, {"a3", "a6"},
                                                              {"a4", "a5"}, {"a4", "a6"}, {"a5", "a6"}};
    for (const auto &[paper, size] : several)
        for (const char *border : {"q", "o", "t"})
            out << QStringLiteral("objetodepromolm%1%2%3.fr3").arg(QLatin1String(paper), QLatin1String(border),
                                                                   QLatin1String(size));
    return out;
}

} // namespace

// Works in both directions: a template that no window asks for fails the comparison just as a
// missing one does, so adding or dropping a file means changing the name lists as well.
TEST(ShippedTemplates, EveryFileIsOneTheWindowsAskFor)
{
    QStringList expected = kLabelTemplates + posterTemplates();
    expected.sort();
    QStringList shipped = reportDir().entryList({QStringLiteral("*.fr3")}, QDir::Files);
    // Both lists go through the same QStringList sort, since the list comparison depends on order
    // and a directory listing may order names by another rule.
    shipped.sort();
    EXPECT_EQ(shipped, expected);
}

// Runs every label template over the same three rows and checks titles, names, barcodes and item
// bounds. A failed ASSERT ends the whole test, so the templates after the failing one are not
// tried; a failed EXPECT lets the loop go on.
TEST(ShippedTemplates, LabelTemplatesLayOutEveryRow)
{
    auto rows = etiqueta(sampleRows());
    auto cab = cabRel(QStringLiteral("S"), QStringLiteral("S"), 3);
    auto cabAtacado = cabRelAtacado(QStringLiteral("T"));
    const QString keep = qEnvironmentVariable("BRISVANE_KEEP_PDF");
    for (const QString &name : kLabelTemplates) {
        Report r;
        ASSERT_TRUE(r.loadFromFile(reportDir().filePath(name))) << r.lastError().toStdString();
        r.setDataset(QStringLiteral("Etiqueta"), *rows);
        // Both kinds of label read their options from a dataset called CabRel, but the Atacarejo
        // templates get a differently built record under that name.
        r.setDataset(QStringLiteral("CabRel"), name.contains(QStringLiteral("Atacarejo")) ? *cabAtacado : *cab);
        const PreparedReport &p = r.prepare();
        ASSERT_FALSE(p.isEmpty()) << name.toStdString();
        EXPECT_FALSE(p.title.isEmpty());
        EXPECT_EQ(p.textsOf(QStringLiteral("nome")),
                  QStringList({QStringLiteral("ARROZ TIPO 1 5KG - PCT"), QStringLiteral("FEIJÃO CARIOCA 1KG - UN"),
                               QStringLiteral("PÃO FRANCÊS - KG")}))
            << name.toStdString();
        const auto codes = p.itemsNamed(QStringLiteral("barras"));
        // The count is asserted before the indexing below, which would otherwise run past the end
        // of a shorter list. The three rows bring one symbology each, so the expected values also
        // fix the row order.
        ASSERT_EQ(codes.size(), 3) << name.toStdString();
        EXPECT_EQ(codes[0]->symbology, Symbology::Ean13);
        EXPECT_EQ(codes[1]->symbology, Symbology::Ean8);
        EXPECT_EQ(codes[2]->symbology, Symbology::Code128);
        // Every item stays on its page.
        for (const PreparedPage &page : p.pages)
            for (const DisplayItem &item : page.items)
                EXPECT_TRUE(QRectF(QPointF(0, 0), page.size).adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect))
                    << name.toStdString() << " " << item.name.toStdString();
        // With BRISVANE_KEEP_PDF unset nothing is written; otherwise each layout is saved in that
        // folder under the template's name with .pdf added.
        if (!keep.isEmpty())
            writePdf(p, QDir(keep).filePath(name + QStringLiteral(".pdf")));
    }
}

// Switches the second option of the CabRel record between "S" and "N" and expects either all three
// retail prices in row order or no price item at all. The first option stays "N" throughout, which
// is why no frame may appear in either pass.
TEST(ShippedTemplates, RetailPriceShownOnlyWhenAsked)
{
    auto rows = etiqueta(sampleRows());
    for (const QString &name : kLabelTemplates) {
        // The Atacarejo template takes its options from the other record, so this switch does not
        // apply to it; the next test covers its prices.
        if (name.contains(QStringLiteral("Atacarejo")))
            continue;
        for (const char *mostra : {"S", "N"}) {
            auto cab = cabRel(QStringLiteral("N"), QString::fromLatin1(mostra), 3);
            Report r;
            ASSERT_TRUE(r.loadFromFile(reportDir().filePath(name)));
            r.setDataset(QStringLiteral("Etiqueta"), *rows);
            r.setDataset(QStringLiteral("CabRel"), *cab);
            const QStringList prices = r.prepare().textsOf(QStringLiteral("preco"));
            if (*mostra == 'S')
                EXPECT_EQ(prices, QStringList({QStringLiteral("27,90"), QStringLiteral("8,49"), QStringLiteral("15,90")}))
                    << name.toStdString();
            else
                EXPECT_TRUE(prices.isEmpty()) << name.toStdString();
            EXPECT_TRUE(r.prepared().itemsNamed(QStringLiteral("moldura")).isEmpty()); // lines off
        }
    }
}

TEST(ShippedTemplates, WholesaleLabelShowsTheWholesalePriceWhenTicked)
{
    auto rows = etiqueta(sampleRows());
    // Only the first row shows a wholesale price. With "T" its 25,50 is printed as atacado and its
    // retail 27,90 leaves the preco items, so preco holds just the other two rows. With "F"
    // atacado is empty and all three retail prices are back in preco.
    struct Case { const char *option; QStringList atacado; QStringList precoNaCaixa; };
    const Case cases[] = {
        {"T", {QStringLiteral("R$ 25,50")}, {QStringLiteral("8,49"), QStringLiteral("15,90")}},
        {"F", {}, {QStringLiteral("27,90"), QStringLiteral("8,49"), QStringLiteral("15,90")}},
    };
    for (const Case &c : cases) {
        auto cab = cabRelAtacado(QString::fromLatin1(c.option));
        Report r;
        ASSERT_TRUE(r.loadFromFile(reportDir().filePath(QStringLiteral("EtiqGondulaAtacarejo100X30.fr3"))));
        r.setDataset(QStringLiteral("Etiqueta"), *rows);
        r.setDataset(QStringLiteral("CabRel"), *cab);
        const PreparedReport &p = r.prepare();
        EXPECT_EQ(p.pageCount(), 3);
        EXPECT_EQ(p.textsOf(QStringLiteral("atacado")), c.atacado) << c.option;
        EXPECT_EQ(p.textsOf(QStringLiteral("preco")), c.precoNaCaixa) << c.option;
        // The heading is checked only for the ticked case. A single text is expected for three
        // pages, as only the first row has a wholesale offer to announce.
        if (*c.option == 'T') {
            EXPECT_EQ(p.textsOf(QStringLiteral("atacado_titulo")),
                      QStringList(QStringLiteral("ATACADO a partir de 10 PCT")));
        }
    }
}

// Pairs each currency sign with the price of the same index and checks that their rectangles stay
// apart. Labels other than Atacarejo use the same record in both passes, so only the wholesale
// strip changes between "T" and "F".
TEST(ShippedTemplates, PriceFiguresNeverRunUnderTheirCurrencySign)
{
    // The second row has no wholesale price: on the wholesale strip its retail price takes the yellow box,
    // ticked or not; a short price of few figures is the one that used to run under "R$".
    auto rows = etiqueta(sampleRows());
    auto cab = cabRel(QStringLiteral("N"), QStringLiteral("S"), 3);
    for (const QString &name : kLabelTemplates) {
        for (const char *atacado : {"T", "F"}) {
            auto cabAtacado = cabRelAtacado(QString::fromLatin1(atacado));
            Report r;
            ASSERT_TRUE(r.loadFromFile(reportDir().filePath(name)));
            r.setDataset(QStringLiteral("Etiqueta"), *rows);
            r.setDataset(QStringLiteral("CabRel"), name.contains(QStringLiteral("Atacarejo")) ? *cabAtacado : *cab);
            const PreparedReport &p = r.prepare();
            const auto signs = p.itemsNamed(QStringLiteral("preco_rs"));
            const auto prices = p.itemsNamed(QStringLiteral("preco"));
            // The loop below indexes both lists together, so unequal lengths must stop the test
            // here. The check for an empty list keeps a template without prices from passing with
            // nothing compared.
            ASSERT_EQ(signs.size(), prices.size()) << name.toStdString();
            ASSERT_FALSE(prices.isEmpty()) << name.toStdString();
            EXPECT_TRUE(p.textsOf(QStringLiteral("preco")).contains(QStringLiteral("8,49"))) << name.toStdString();
            for (int i = 0; i < prices.size(); ++i) {
                EXPECT_EQ(signs[i]->text, QStringLiteral("R$"));
                // QRectF::intersects needs a shared area, so a sign and a price that merely touch
                // at an edge still pass.
                EXPECT_FALSE(signs[i]->rect.intersects(prices[i]->rect))
                    << name.toStdString() << " " << atacado << " " << prices[i]->text.toStdString();
                // Keeps the gap from being won by squeezing the figures: a sign 6 mm wide needs a
                // price box of at least 12 mm.
                EXPECT_GE(prices[i]->rect.width(), signs[i]->rect.width() * 2) << name.toStdString();
            }
        }
    }
}

TEST(ShippedTemplates, PlainPaperPostersKeepClearOfTheSheetEdge)
{
    // Office printers leave about 5 mm of the edge blank; pre-printed paper has its own design to the edge.
    std::vector<PosterSlot> slots8;
    // Eight slots are enough for the fullest sheet, a6 posters on a3, so no template here runs
    // short of products.
    for (int i = 1; i <= 8; ++i)
        slots8.push_back({QStringLiteral("Produto %1").arg(i), 9.99, QStringLiteral("UN"), QString::number(i)});
    auto ds = cartaz(slots8, QStringLiteral("Oferta"), QStringLiteral("Só hoje"));
    const double margin = 5;
    for (const QString &name : posterTemplates()) {
        if (name.startsWith(QStringLiteral("objetodepromoc")))
            continue;
        Report r;
        ASSERT_TRUE(r.loadFromFile(reportDir().filePath(name)));
        r.setDataset(QStringLiteral("DBD1"), *ds, identityAliases(*ds));
        // value(0) returns a copy of the page, and binding it to a const reference keeps that copy
        // alive to the end of the loop body.
        const PreparedPage &page = r.prepare().pages.value(0);
        // Sizes are in millimetres. An A4 sheet of 210 × 297 leaves 200 × 287, so the items
        // together must span more than 190 in width or 272.65 in height. One direction is enough,
        // as a poster's proportions may stop it from filling both.
        const QRectF printable = QRectF(QPointF(0, 0), page.size).adjusted(margin, margin, -margin, -margin);
        // Starts as a null rectangle, which the union ignores, so the result covers just the items
        // and is not stretched to the page's origin.
        QRectF used;
        for (const DisplayItem &item : page.items) {
            EXPECT_TRUE(printable.adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect))
                << name.toStdString() << " " << item.name.toStdString();
            used |= item.rect;
        }
        // The posters stay as large as the printable area lets them.
        EXPECT_TRUE(used.width() > printable.width() * 0.95 || used.height() > printable.height() * 0.95)
            << name.toStdString();
    }
}

// Feeds the same eight-slot record to every poster template and checks that a sheet prints exactly
// as many slots as it has posters, in slot order. The lists are compared whole, so a surplus slot
// fails as well as a missing one.
TEST(ShippedTemplates, PostersCarryEachSlotOfTheRecord)
{
    std::vector<PosterSlot> slots8;
    // Each slot has its own name and price, 1.5 for the first up to 12 for the eighth, so a
    // template that mixes up two slots is caught.
    for (int i = 1; i <= 8; ++i)
        slots8.push_back({QStringLiteral("Produto %1").arg(i), 1.5 * i, QStringLiteral("UN"), QString::number(i)});
    auto ds = cartaz(slots8, QStringLiteral("Oferta"), QStringLiteral("Só hoje"));
    for (const QString &name : posterTemplates()) {
        Report r;
        ASSERT_TRUE(r.loadFromFile(reportDir().filePath(name))) << r.lastError().toStdString();
        r.setDataset(QStringLiteral("DBD1"), *ds, identityAliases(*ds));
        const PreparedReport &p = r.prepare();
        ASSERT_EQ(p.pageCount(), 1) << name.toStdString();
        int k = 1;
        // The prefix is 15 characters long, so the sheet is at 15, the border letter at 17 and the
        // poster size at 18. Each step down in paper size doubles the count:
        // objetodepromolma3qa6.fr3 reads "a3" and "a6", three steps, and gives 8. The other two
        // kinds keep k at 1.
        if (name.startsWith(QStringLiteral("objetodepromolm"))) {
            const QString paper = name.mid(15, 2), size = name.mid(18, 2);
            k = paper == QStringLiteral("a3") ? (size == QStringLiteral("a4") ? 2 : size == QStringLiteral("a5") ? 4 : 8)
                : paper == QStringLiteral("a4") ? (size == QStringLiteral("a5") ? 2 : 4)
                                                : 2;
        }
        QStringList products, reais;
        for (int i = 1; i <= k; ++i) {
            // The record holds "Produto 1" while the page is expected to show it in capitals; the
            // title below goes from "Oferta" to "OFERTA" in the same way.
            products << QStringLiteral("PRODUTO %1").arg(i);
            reais << QStringLiteral("R$ ") + platform::formatMoney(1.5 * i);
        }
        EXPECT_EQ(p.textsOf(QStringLiteral("produto")), products) << name.toStdString();
        EXPECT_EQ(p.textsOf(QStringLiteral("preco")), reais) << name.toStdString();
        const bool plain = !name.startsWith(QStringLiteral("objetodepromoc"));
        // Plain paper carries one border per poster on the sheet; the objetodepromoc templates
        // must draw none.
        EXPECT_EQ(p.itemsNamed(QStringLiteral("borda")).size(), plain ? k : 0) << name.toStdString();
        if (plain) {
            EXPECT_EQ(p.textsOf(QStringLiteral("titulo")).value(0), QStringLiteral("OFERTA"));
        }
        for (const DisplayItem &item : p.pages[0].items)
            EXPECT_TRUE(QRectF(QPointF(0, 0), p.pages[0].size).adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect))
                << name.toStdString() << " " << item.name.toStdString();
    }
}

// Runs the generator into a temporary folder and compares its output with the shipped templates,
// names first and then bytes. A template edited by hand therefore fails until the generator
// produces the same file.
TEST(ShippedTemplates, AreWhatTheGeneratorWrites)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(BRISVANE_TEMPLATE_TOOL), dir.path()});
    // Also false when python3 cannot be started, so a machine without it fails here instead of
    // going on to compare an empty folder.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Sorted by name on both sides, so the comparison does not hang on the order in which the file
    // system lists entries.
    const QStringList generated = QDir(dir.path()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    EXPECT_EQ(generated, reportDir().entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name));
    for (const QString &name : generated) {
        QFile a(QDir(dir.path()).filePath(name)), b(reportDir().filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        // Files are opened without text translation, so even a difference in line endings counts.
        // Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure
        // message.
        EXPECT_TRUE(a.readAll() == b.readAll())
            << name.toStdString() << " differs: run python3 tools/report-templates/generate.py";
    }
}
