// Labels printed through the print dialog to its file printer: every page, the first included, has the
// template's own page size and orientation, whatever page the dialog's printer held before.
#include "fixtures.h"
#include "pdftools.h"
#include "testsupport.h"
#include "uisupport.h"

#include "platform/report/Report.h"
#include "platform/report/ui/ReportUi.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::report;
using namespace reportfixtures;

namespace {

// Page sizes in points, page by page, as poppler reads them (a rotated page counts as turned).
QVector<QSizeF> pdfPageSizes(const QString &pdf, int pages)
{
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QString::number(pages), pdf});
    QVector<QSizeF> sizes(pages);
    QVector<int> rotation(pages, 0);
    const QRegularExpression size(QStringLiteral("Page\\s+(\\d+) size:\\s+([\\d.]+) x ([\\d.]+)"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        const int page = m.captured(1).toInt();
        if (page >= 1 && page <= pages)
            sizes[page - 1] = QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
    }
    const QRegularExpression rot(QStringLiteral("Page\\s+(\\d+) rot:\\s+(\\d+)"));
    for (auto it = rot.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        const int page = m.captured(1).toInt();
        if (page >= 1 && page <= pages && m.captured(2).toInt() % 180 == 90)
            sizes[page - 1].transpose();
    }
    return sizes;
}

// The person picks the dialog's file printer, whose page is left at what it held: US Letter, landscape
// (or A7 upright), and accepts.
struct FilePrinterAnswer
{
    QString pdf;
    QPageLayout before;
    int operator()(QDialog &dialog) const
    {
        auto *printDialog = qobject_cast<QPrintDialog *>(&dialog);
        if (!printDialog)
            return QDialog::Rejected;
        QPrinter *printer = printDialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageLayout(before);
        return QDialog::Accepted;
    }
};

} // namespace

TEST(PrintPath, EveryPageOfEveryLabelTemplateHasTheTemplatesPage)
{
    auto rows = etiqueta(sampleRows());
    auto cab = cabRel(QStringLiteral("S"), QStringLiteral("S"), 0);
    auto cabAtacado = cabRelAtacado(QStringLiteral("T"));
    const QPageLayout previous[] = {
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF()),
        QPageLayout(QPageSize(QPageSize::A7), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5)),
    };
    QTemporaryDir temporary;
    // Kept for a person to look at: BRISVANE_KEEP_PDF=<folder>.
    const QDir dir(qEnvironmentVariableIsEmpty("BRISVANE_KEEP_PDF") ? temporary.path() : qEnvironmentVariable("BRISVANE_KEEP_PDF"));
    testsupport::RecordingServices services;
    for (const QString &name : kLabelTemplates) {
        Report r;
        ASSERT_TRUE(r.loadFromFile(QDir(QStringLiteral(BRISVANE_REPORT_DIR)).filePath(name))) << name.toStdString();
        r.setDataset(QStringLiteral("Etiqueta"), *rows);
        r.setDataset(QStringLiteral("CabRel"), name.contains(QStringLiteral("Atacarejo")) ? *cabAtacado : *cab);
        const PreparedReport &prepared = r.prepare();
        ASSERT_TRUE(prepared.print.showDialog) << name.toStdString();
        for (const QPageLayout &before : previous) {
            const QString pdf = dir.filePath(QStringLiteral("impresso_") + name + QStringLiteral(".pdf"));
            QFile::remove(pdf);
            services.answerDialog = FilePrinterAnswer{pdf, before};
            ASSERT_TRUE(ui::DialogOutput().print(prepared)) << name.toStdString();
            const QVector<QSizeF> sizes = pdfPageSizes(pdf, prepared.pageCount());
            for (int i = 0; i < prepared.pageCount(); ++i) {
                const QSizeF want = prepared.pages.at(i).size * (72 / 25.4);
                EXPECT_NEAR(sizes.at(i).width(), want.width(), 1.0)
                    << name.toStdString() << " page " << i + 1 << " after " << before.pageSize().name().toStdString();
                EXPECT_NEAR(sizes.at(i).height(), want.height(), 1.0)
                    << name.toStdString() << " page " << i + 1 << " after " << before.pageSize().name().toStdString();
            }
        }
    }
}

// A page of no real size is refused before the print dialog or the preview opens: the printer is not handed a
// page box of nothing, and the person gets a reason instead of a print reported done.
TEST(PrintPath, PagesOfNoRealSizeAreRefusedBeforeAnyDialog)
{
    auto rows = etiqueta(sampleRows());
    auto cab = cabRel(QStringLiteral("S"), QStringLiteral("S"), 3);
    Report r;
    ASSERT_TRUE(r.loadFromFile(QDir(QStringLiteral(BRISVANE_REPORT_DIR)).filePath(QStringLiteral("EtiqGondula100X30.fr3"))));
    r.setDataset(QStringLiteral("Etiqueta"), *rows);
    r.setDataset(QStringLiteral("CabRel"), *cab);
    PreparedReport report = r.prepare();
    ASSERT_EQ(report.pageCount(), 3);
    report.pages[2].size = QSizeF(100, -1965);
    testsupport::RecordingServices services;
    const QString fault = QStringLiteral("a página 3 mede 100 × -1965 mm, e uma página deve medir de 1 a 2000 mm de cada lado.");
    EXPECT_EQ(testsupport::messageOf([&] { ui::DialogOutput().print(report); }).toStdString(),
              QStringLiteral("Não foi possível imprimir \"%1\": %2").arg(report.title, fault).toStdString());
    EXPECT_EQ(testsupport::messageOf([&] { ui::DialogOutput().preview(report); }).toStdString(),
              QStringLiteral("Não foi possível visualizar \"%1\": %2").arg(report.title, fault).toStdString());
    EXPECT_TRUE(services.dialogs.isEmpty());
}
