#include "platform/report/ui/ReportUi.h"

#include "platform/error.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Services.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace platform::report::ui {

namespace {

ReportOutput *g_replacement = nullptr;

void setUpPrinter(QPrinter &printer, const PreparedReport &report)
{
    printer.setDocName(report.title);
    printer.setFullPage(true);
    if (!report.print.printerName.isEmpty())
        printer.setPrinterName(report.print.printerName);
    printer.setCopyCount(report.print.copies);
    if (!report.isEmpty()) {
        printer.setPageLayout(pageLayoutFor(report.pages.first().size));
    }
}

// Pages chosen in the dialog, 0-based, clamped to the report.
void render(const PreparedReport &report, QPrinter &printer)
{
    int first = 0;
    int last = report.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = qMin(last, printer.toPage() - 1);
    }
    if (first > last)
        return;
    // The dialog hands back its printer with the page it holds (the last one chosen there, or the
    // printer's default, often Letter): the first page printed gets its template's page like every
    // later one, before painting begins.
    printer.setPageLayout(pageLayoutFor(report.pages.at(first).size));
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::Exception(QStringLiteral("Não foi possível imprimir na impressora \"%1\".").arg(printer.printerName()));
    paintPages(report, printer, painter, first, last);
    painter.end();
}

// A page of no real size is refused before any dialog opens: the printer would get a page it cannot feed.
void refuseUnrealPages(const PreparedReport &report, const char *action)
{
    if (const QString fault = pageSizeFault(report); !fault.isEmpty())
        throw platform::Exception(QStringLiteral("Não foi possível %1 \"%2\": %3.")
                                      .arg(QLatin1String(action), report.title, fault));
}

} // namespace

bool DialogOutput::print(const PreparedReport &report)
{
    if (report.isEmpty())
        return true;
    refuseUnrealPages(report, "imprimir");
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    if (report.print.showDialog) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setMinMax(1, report.pageCount());
        if (platform::ui::runModal(dialog) != QDialog::Accepted)
            return false;
    }
    render(report, printer);
    return true;
}

void DialogOutput::preview(const PreparedReport &report)
{
    refuseUnrealPages(report, "visualizar");
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(report.title.isEmpty() ? QStringLiteral("Visualizar impressão") : report.title);
    platform::ui::maximiseWithinScreen(&dialog);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *p) { render(report, *p); });
    platform::ui::runModal(dialog);
}

void DialogOutput::exportPdf(const PreparedReport &report, const QString &path)
{
    writePdf(report, path);
}

ReportOutput &reportOutput()
{
    static DialogOutput standard;
    return g_replacement ? *g_replacement : standard;
}

void setReportOutput(ReportOutput *replacement)
{
    g_replacement = replacement;
}

} // namespace platform::report::ui
