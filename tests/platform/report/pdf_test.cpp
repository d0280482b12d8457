// Real output: PDFs of label sheets and posters read back with poppler (page count, texts, pictures) and
// zbar (barcodes), as a person and a scanner at the shelf would read them.
#include "fixtures.h"
#include "pdftools.h"

#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ui/ReportUi.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace platform::report;
using namespace reportfixtures;

namespace {

// BRISVANE_REPORT_DIR has to be defined by the build as a string literal, since QStringLiteral
// accepts nothing else.
QString shippedTemplate(const QString &name)
{
    return QDir(QStringLiteral(BRISVANE_REPORT_DIR)).filePath(name);
}

// Gives -1 when pdfinfo prints no page count, for instance for a file it cannot open, so a
// comparison with a real count fails instead of passing by chance.
int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdf, int page = 0)
{
    // Page 0 stands for the whole document. A positive number is given as both first and last
    // page, which limits the output to that page. The closing "-" makes pdftotext write to
    // standard output, where run() picks it up.
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << QStringLiteral("-layout") << pdf << QStringLiteral("-"));
}

// Every barcode zbar finds on the page pictures, as "EAN-13:789..." lines, sorted.
QStringList barcodesIn(const QString &pdf, const QString &dir, int dpi = 300)
{
    // pdftoppm adds a page number and .png to this prefix. Each matching picture in the folder is
    // then read, so the folder must not hold pictures from an earlier call.
    const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    QStringList pngs;
    for (const QString &f : QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        pngs << QDir(dir).filePath(f);
    // With -q zbarimg prints the decoded symbols without its summary. The order in which it finds
    // them on a page is not something to rely on, so the list is sorted and callers must sort
    // theirs too.
    QStringList codes = run(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q")} + pngs)
                            .split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// Computes the GS1 check digit for a number that does not yet have one. Weights 3 and 1 alternate
// from the right, so the same loop serves the 7 digits of an EAN-8 and the 12 of an EAN-13. For
// 9638003 the sum is 9 + 0 + 0 + 8 + 9 + 6 + 27 = 59, which gives 1.
int checkDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += digits.at(digits.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

// The shipped three-column A4 label sheet, prepared for `rows`.
PreparedReport labelSheet(const std::vector<LabelRow> &rows)
{
    auto ds = etiqueta(rows);
    auto cab = cabRel(QStringLiteral("S"), QStringLiteral("S"), 3);
    Report r;
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns a report. A failed load is therefore recorded and the function carries on.
    EXPECT_TRUE(r.loadFromFile(shippedTemplate(QStringLiteral("EtiqGondula3Col63X25_A4.fr3")))) << r.lastError().toStdString();
    r.setDataset(QStringLiteral("Etiqueta"), *ds);
    r.setDataset(QStringLiteral("CabRel"), *cab);
    // The report is prepared while both datasets are still alive. They are destroyed on return,
    // and callers go on with the prepared pages alone.
    return r.prepare();
}

} // namespace

TEST(ReportPdf, LabelSheetBarcodesDecodeToTheGtins)
{
    // zbar reports a symbol once a picture, so every label gets a GTIN of its own.
    std::vector<LabelRow> rows;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // Labels 3, 11, 19, 27 and 35, counted from 0, get seven digits for an EAN-8, the others
        // twelve for an EAN-13. The index is padded to three digits to keep those lengths: label 0
        // becomes 789100010000 and, with its check digit, 7891000100004.
        QString gtin = i % 8 == 3 ? QStringLiteral("9638%1").arg(i, 3, 10, QChar(u'0')) : QStringLiteral("789100010%1").arg(i, 3, 10, QChar(u'0'));
        gtin += QString::number(checkDigit(gtin));
        // The price grows with the index, so the first label costs 3,49 and the fortieth 42,49,
        // the two prices looked for below. The unit is left at its default, hence "- UN" after
        // each name.
        rows.push_back({QString::number(100 + i), gtin, QStringLiteral("PRODUTO %1 AÇÚCAR").arg(i + 1), 3.49 + i});
        expected << (gtin.size() == 8 ? QStringLiteral("EAN-8:") : QStringLiteral("EAN-13:")) + gtin;
    }
    rows.push_back({QStringLiteral("ABC"), QStringLiteral("57"), QStringLiteral("SEM GTIN"), 1}); // Code 128
    expected << QStringLiteral("CODE-128:57");
    expected.sort();
    const PreparedReport sheet = labelSheet(rows);
    QTemporaryDir dir;
    // Setting this variable keeps the PDF in the given folder for a look by eye; otherwise it goes
    // away with the temporary folder.
    const QString keep = qEnvironmentVariable("BRISVANE_KEEP_PDF");
    const QString pdf = QDir(keep.isEmpty() ? dir.path() : keep).filePath(QStringLiteral("etiquetas.pdf"));
    RecordingOutput out;
    out.exportPdf(sheet, pdf);
    ASSERT_EQ(out.count(RecordingOutput::Kind::Pdf), 1);

    EXPECT_EQ(pdfPages(pdf), 2); // 41 labels, 33 a sheet
    const QString page1 = pdfText(pdf, 1);
    EXPECT_TRUE(page1.contains(QStringLiteral("PRODUTO 1 AÇÚCAR - UN"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("3,49")));
    EXPECT_TRUE(page1.contains(QStringLiteral("R$")));
    const QString page2 = pdfText(pdf, 2);
    EXPECT_TRUE(page2.contains(QStringLiteral("PRODUTO 40 AÇÚCAR - UN")));
    EXPECT_TRUE(page2.contains(QStringLiteral("42,49")));
    // Label 33 is the last one on the first sheet, so finding it here would mean a wrong page
    // break.
    EXPECT_FALSE(page2.contains(QStringLiteral("PRODUTO 33 ")));
    // The page pictures go to the temporary folder even when the PDF is kept elsewhere. Joining
    // the lists makes a failure show every code at once.
    EXPECT_EQ(barcodesIn(pdf, dir.path()).join(u' ').toStdString(), expected.join(u' ').toStdString());
}

TEST(ReportPdf, EveryPosterSizeRendersProductAndPrice)
{
    // Only four of the eight slots get a product, so the sheet with eight posters also covers
    // empty slots. The first price is above a thousand to bring in the thousands separator.
    auto ds = cartaz({{QStringLiteral("Café Torrado 500g"), 1299.9, QStringLiteral("un"), QStringLiteral("123")},
                      {QStringLiteral("Leite Integral 1L"), 4.79, QStringLiteral("un"), QStringLiteral("124")},
                      {QStringLiteral("Picanha"), 69.9, QStringLiteral("kg"), QStringLiteral("125")},
                      {QStringLiteral("Banana Prata"), 5.99, QStringLiteral("kg"), {}}},
                     QStringLiteral("Super Oferta"), QStringLiteral("Ofertas válidas enquanto durarem os estoques"));
    // The size is in PDF points, 72 to the inch, rounded: 420 mm is 1190.55 points, written as
    // 1191. The last member is the number of posters the template puts on its page.
    struct Case { const char *file; QSizeF points; int posters; };
    const Case cases[] = {
        {"objetodepromoca3.fr3", {842, 1191}, 1},     {"objetodepromoca4.fr3", {595, 842}, 1},
        {"objetodepromoca5.fr3", {420, 595}, 1},      {"objetodepromolua3q.fr3", {842, 1191}, 1},
        {"objetodepromolua4o.fr3", {595, 842}, 1},    {"objetodepromolua5t.fr3", {420, 595}, 1},
        {"objetodepromolma3ta4.fr3", {1191, 842}, 2}, {"objetodepromolma3qa5.fr3", {842, 1191}, 4},
        {"objetodepromolma3oa6.fr3", {1191, 842}, 8}, {"objetodepromolma4ta6.fr3", {595, 842}, 4},
        {"objetodepromolma5qa6.fr3", {595, 420}, 2},
    };
    const QString keep = qEnvironmentVariable("BRISVANE_KEEP_PDF");
    for (const Case &c : cases) {
        Report r;
        // A template that does not load ends the whole test, while the EXPECT checks further down
        // name the template and let the others run.
        ASSERT_TRUE(r.loadFromFile(shippedTemplate(QString::fromLatin1(c.file)))) << c.file;
        r.setDataset(QStringLiteral("DBD1"), *ds, identityAliases(*ds));
        QTemporaryDir dir;
        // Kept files are named after their template, so that the eleven results do not overwrite
        // one another.
        const QString pdf = keep.isEmpty() ? dir.filePath(QStringLiteral("Objeto_De_Promo_.pdf"))
                                           : QDir(keep).filePath(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        writePdf(r.prepare(), pdf);
        EXPECT_EQ(pdfPages(pdf), 1) << c.file;
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        ASSERT_TRUE(m.hasMatch()) << c.file;
        // The margin of 1.5 points absorbs the rounding of the sizes in the table.
        EXPECT_NEAR(m.captured(1).toDouble(), c.points.width(), 1.5) << c.file;
        EXPECT_NEAR(m.captured(2).toDouble(), c.points.height(), 1.5) << c.file;
        // The -layout output pads with spaces and breaks lines; simplified() folds each run of
        // white space into one space, so a name wrapped over two lines still matches. The dataset
        // has "Café Torrado 500g", but the page is expected to show it in capitals.
        const QString text = pdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("CAFÉ TORRADO 500G"))) << c.file << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("R$"))) << c.file;
        EXPECT_TRUE(text.contains(QStringLiteral("1.299,"))) << c.file; // the cents are set apart, raised
        EXPECT_TRUE(text.contains(QStringLiteral("90"))) << c.file;
        // Comparing for equality checks both directions: a sheet for two must show the second
        // product, and a sheet for one must not. The fourth product below works the same way from
        // four posters up.
        EXPECT_EQ(text.contains(QStringLiteral("LEITE INTEGRAL")), c.posters >= 2) << c.file;
        EXPECT_EQ(text.contains(QStringLiteral("BANANA PRATA")), c.posters >= 4) << c.file;
        // The page renders to a picture that is not blank.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), pdf,
                                         dir.filePath(QStringLiteral("p"))});
        const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("p*.png")});
        ASSERT_EQ(pngs.size(), 1) << c.file;
        QImage img(dir.filePath(pngs.first()));
        ASSERT_FALSE(img.isNull());
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        // More than one pixel in fifty must be darker than mid grey. An A4 page at 20 dpi has
        // about 165 by 234 pixels, so some 770 dark ones are needed.
        EXPECT_GT(dark, img.width() * img.height() / 50) << c.file;
    }
}

// A report without pages is not an error, unlike one whose pages have an impossible size. The
// full-disk test below relies on this to make its small older PDF.
TEST(ReportPdf, EmptyReportGivesOneBlankPage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("vazio.pdf"));
    writePdf(PreparedReport(), pdf);
    EXPECT_EQ(pdfPages(pdf), 1);
}

TEST(ReportPdf, UnwritableFolderIsAPortugueseError)
{
    QTemporaryDir dir;
    // Neither parent folder exists, and writePdf is expected to fail rather than create them.
    const QString pdf = dir.filePath(QStringLiteral("nao/existe/x.pdf"));
    try {
        writePdf(PreparedReport(), pdf);
        FAIL() << "no error";
    } catch (const platform::FileError &e) {
        // Only the start of the message is compared, which leaves the reason after it open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo PDF"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

// A label sheet exported over an older PDF on a disk that fills up on the way: an error naming the file, and
// the older PDF stays whole, byte for byte, with no half file or temporary beside it.
TEST(ReportPdf, AFullDiskKeepsTheOlderPdf)
{
    std::vector<LabelRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({QString::number(100 + i), QStringLiteral("7891000100%1").arg(i, 3, 10, QChar(u'0')),
                        QStringLiteral("PRODUTO %1").arg(i + 1), 3.49 + i});
    const PreparedReport folha = labelSheet(rows);
    ASSERT_EQ(folha.pageCount(), 2);
    // The sheet is first written without a limit, to learn its full size; the cut-off points below
    // are derived from it.
    QTemporaryDir medida;
    writePdf(folha, medida.filePath(QStringLiteral("inteiro.pdf")));
    const rlim_t tamanho = rlim_t(QFileInfo(medida.filePath(QStringLiteral("inteiro.pdf"))).size());
    // Above 10000 bytes, the fixed limit of 4096 stays below half the file, so the limits rise in
    // order and each falls short of the whole.
    ASSERT_GT(tamanho, 10000u);

    // The limits run from no byte at all to nine tenths of the file, so the write is stopped at
    // the start, in the middle and near the end. For a file of 20000 bytes the last two are 10000
    // and 18000.
    for (const rlim_t cheio : {rlim_t(0), rlim_t(1), rlim_t(4096), tamanho / 2, tamanho * 9 / 10}) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Objeto_De_Promo_.pdf"));
        // The older PDF must be written and read before the limit is in force, or there would be
        // nothing to compare with.
        writePdf(PreparedReport(), pdf);
        const std::string antigo = testsupport::readFile(pdf);
        const QString erro = testsupport::messageOf([&] {
            // This object lives only inside the lambda, so its scope covers the export but not the
            // checks that follow.
            const testsupport::DiskFullAfter disco(cheio);
            RecordingOutput().exportPdf(folha, pdf);
        });
        EXPECT_EQ(erro.toStdString(), QStringLiteral("Não foi possível gravar o arquivo PDF %1: o arquivo passou do "
                                                     "tamanho máximo permitido.")
                                          .arg(pdf)
                                          .toStdString())
            << cheio;
        EXPECT_EQ(testsupport::readFile(pdf), antigo) << cheio;
        // Comparing the complete folder listing also catches a leftover temporary file, whatever
        // its name.
        EXPECT_EQ(testsupport::entriesOf(dir.path()), QStringList{QStringLiteral("Objeto_De_Promo_.pdf")}) << cheio;
    }
}

// Pages of no real size (a roll page grown to less than nothing, a page of no height, one not a number) are
// refused before the file is touched: an error that says which page and why, no PDF with an empty or negative
// page box, and the older PDF stays byte for byte with nothing beside it. The same through the windows' output.
TEST(ReportPdf, PagesOfNoRealSizeAreRefusedAndKeepTheOlderPdf)
{
    const PreparedReport folha = labelSheet(sampleRows());
    ASSERT_EQ(folha.pageCount(), 1);
    struct Case
    {
        // The sizes of the two pages in mm, of which at least one is out of range, and the part of
        // the message that must name the first bad page.
        QSizeF first, second;
        QString fault;
    };
    // Every ordered comparison with NaN is false, so a check that only asks whether a side is
    // below 1 or above 2000 would let it through. This case guards against that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {QSizeF(100, -1965), QSizeF(100, 30), QStringLiteral("a página 1 mede 100 × -1965 mm")},
        {QSizeF(100, 0), QSizeF(100, 30), QStringLiteral("a página 1 mede 100 × 0 mm")},
        {QSizeF(0, 0), QSizeF(100, 30), QStringLiteral("a página 1 mede 0 × 0 mm")},
        {QSizeF(100, 30), QSizeF(100, 0.5), QStringLiteral("a página 2 mede 100 × 0.5 mm")},
        {QSizeF(100, 30), QSizeF(nan, 30), QStringLiteral("a página 2 mede nan × 30 mm")},
        {QSizeF(100, 30), QSizeF(100, 1e9), QStringLiteral("a página 2 mede 100 × 1000000000 mm")},
    };
    for (const Case &c : cases) {
        // Works on a copy, so folha keeps its good page for the older PDF and for the next case.
        PreparedReport report = folha;
        report.pages[0].size = c.first;
        report.pages.append(folha.pages[0]);
        report.pages[1].size = c.second;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Objeto_De_Promo_.pdf"));
        writePdf(folha, pdf);
        const std::string antigo = testsupport::readFile(pdf);
        // Passing both values to one arg() call fills them in a single pass, so a percent sign in
        // the path is not taken for a placeholder.
        const QString want = QStringLiteral("Não foi possível gravar o arquivo PDF %1: %2, e uma página deve medir de 1 a "
                                            "2000 mm de cada lado.")
                                 .arg(pdf, c.fault);
        // The list type is spelled out because the two pointers have different types and could not
        // be deduced together. Each output is owned by the unique_ptr in the loop body and freed
        // at the end of its turn.
        for (ReportOutput *output : std::initializer_list<ReportOutput *>{new RecordingOutput, new ui::DialogOutput}) {
            const std::unique_ptr<ReportOutput> owned(output);
            EXPECT_EQ(testsupport::messageOf([&] { output->exportPdf(report, pdf); }).toStdString(), want.toStdString());
            // A plain comparison keeps the bytes of both PDFs out of the failure message.
            EXPECT_TRUE(testsupport::readFile(pdf) == antigo) << "the older PDF was replaced";
            EXPECT_EQ(testsupport::entriesOf(dir.path()), QStringList{QStringLiteral("Objeto_De_Promo_.pdf")});
        }
        // With no older file there is none afterwards either.
        QFile::remove(pdf);
        // Calls writePdf directly, so the refusal is shown to come with the same message without
        // either output class in between.
        EXPECT_EQ(testsupport::messageOf([&] { writePdf(report, pdf); }).toStdString(), want.toStdString());
        EXPECT_TRUE(testsupport::entriesOf(dir.path()).isEmpty());
    }
}
