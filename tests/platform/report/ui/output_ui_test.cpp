// The output the windows use: the print dialog and the preview run through the window services, and tests
// put a recording output in its place.
#include "uisupport.h"

#include "platform/report/ui/ReportUi.h"

#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

PreparedReport onePage()
{
    PreparedReport r;
    r.title = QStringLiteral("Etiquetas");
    PreparedPage page;
    page.size = QSizeF(100, 30);
    DisplayItem text;
    text.rect = QRectF(2, 2, 90, 10);
    text.text = QStringLiteral("ARROZ");
    page.items << text;
    r.pages << page;
    return r;
}

} // namespace

TEST(ReportOutputService, RecordingOutputReplacesTheDialogs)
{
    EXPECT_NE(dynamic_cast<ui::DialogOutput *>(&ui::reportOutput()), nullptr);
    RecordingOutput recording;
    recording.writeFiles = false;
    ui::setReportOutput(&recording);
    EXPECT_TRUE(ui::reportOutput().print(onePage()));
    ui::reportOutput().preview(onePage());
    ui::reportOutput().exportPdf(onePage(), QStringLiteral("/nao/gravado.pdf"));
    ui::setReportOutput(nullptr);
    EXPECT_NE(dynamic_cast<ui::DialogOutput *>(&ui::reportOutput()), nullptr);
    ASSERT_EQ(recording.calls.size(), 3);
    EXPECT_EQ(recording.count(RecordingOutput::Kind::Print), 1);
    EXPECT_EQ(recording.last(RecordingOutput::Kind::Pdf)->path, QStringLiteral("/nao/gravado.pdf"));
    EXPECT_EQ(recording.last(RecordingOutput::Kind::Preview)->report.textsOf(QString()), QStringList(QStringLiteral("ARROZ")));
}

TEST(ReportOutputService, CancelledPrintDialogPrintsNothing)
{
    testsupport::RecordingServices services;
    bool sawPrintDialog = false;
    services.answerDialog = [&](QDialog &dialog) {
        sawPrintDialog = qobject_cast<QPrintDialog *>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    ui::DialogOutput out;
    EXPECT_FALSE(out.print(onePage()));
    EXPECT_TRUE(sawPrintDialog);
    // An empty report asks nothing.
    services.dialogs.clear();
    EXPECT_TRUE(out.print(PreparedReport()));
    EXPECT_TRUE(services.dialogs.isEmpty());
}

TEST(ReportOutputService, PreviewShowsThePages)
{
    testsupport::RecordingServices services;
    QString title;
    bool preview = false;
    int painted = 0;
    services.answerDialog = [&](QDialog &dialog) {
        preview = qobject_cast<QPrintPreviewDialog *>(&dialog) != nullptr;
        title = dialog.windowTitle();
        QObject::connect(static_cast<QPrintPreviewDialog *>(&dialog), &QPrintPreviewDialog::paintRequested, &dialog,
                         [&painted](QPrinter *) { ++painted; });
        dialog.resize(900, 600);
        dialog.show();
        QApplication::processEvents();
        const QImage shot = dialog.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("BRISVANE_KEEP_PNG"))
            shot.save(qEnvironmentVariable("BRISVANE_KEEP_PNG"));
        return int(QDialog::Rejected);
    };
    ui::DialogOutput().preview(onePage());
    EXPECT_TRUE(preview);
    EXPECT_EQ(title, QStringLiteral("Etiquetas"));
    EXPECT_GE(painted, 1); // the dialog asked for the pages, which the output drew
}

TEST(ReportOutputService, PreviewTakesTheScreenWhereNothingMaximisesIt)
{
    testsupport::RecordingServices services;
    QSize normal;
    QSize disponivel;
    bool maximizada = false;
    services.answerDialog = [&](QDialog &dialog) {
        normal = dialog.size();
        disponivel = dialog.screen()->availableSize();
        maximizada = dialog.windowState() & Qt::WindowMaximized;
        return int(QDialog::Rejected);
    };
    ui::DialogOutput().preview(onePage());
    // Asked maximised, and already as large as the screen for a window manager that ignores the request: a
    // dialog of its own size shows the page too small to read.
    EXPECT_TRUE(maximizada);
    EXPECT_EQ(normal, disponivel);
}
