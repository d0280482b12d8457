#pragma once
// The report output the windows use: the print dialog and the printer through QPrinter (CUPS), the preview
// through QPrintPreviewDialog, PDF through QPdfWriter. Tests replace it with a RecordingOutput:
//
//     platform::report::RecordingOutput recording;
//     platform::report::ui::setReportOutput(&recording);
//     ... click the window's print button ...
//     platform::report::ui::setReportOutput(nullptr);
//
// Dialogs run modally through platform::ui::runModal, so tests that install their own window services
// answer them too.
#include "platform/report/ReportOutput.h"

class QWidget;

namespace platform::report::ui {

class DialogOutput : public ReportOutput
{
public:
    bool print(const PreparedReport &report) override;
    void preview(const PreparedReport &report) override;
    void exportPdf(const PreparedReport &report, const QString &path) override;
};

// The output in use: the one installed by setReportOutput, or a DialogOutput.
ReportOutput &reportOutput();
// Installs `replacement` (not owned); nullptr restores the DialogOutput.
void setReportOutput(ReportOutput *replacement);

} // namespace platform::report::ui
