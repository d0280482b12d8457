#pragma once
// Where a prepared report goes: the printer, the preview window or a PDF file. Windows take the output
// service of platform/report/ui/ReportUi.h (printer dialog and preview through Qt); tests install a
// RecordingOutput there, which keeps what it was given and writes real PDFs when asked.
#include "platform/report/DisplayList.h"

#include <QString>
#include <QVector>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;

namespace platform::report {

class ReportOutput
{
public:
    virtual ~ReportOutput() = default;
    // Prints the pages; the print dialog comes up first when the report's print settings ask for it.
    // False when the person cancelled the dialog (nothing printed). An empty report prints nothing.
    virtual bool print(const PreparedReport &report) = 0;
    // Shows the pages in the preview window, from which the person may print; returns when it is closed.
    virtual void preview(const PreparedReport &report) = 0;
    // Writes the pages to a PDF file, replacing one that is there; throws platform::FileError with a
    // Portuguese message when the file cannot be written or a page has no real size (the older file then
    // stays). An empty report gives a PDF of one blank page.
    virtual void exportPdf(const PreparedReport &report, const QString &path) = 0;
};

// Keeps every call with a copy of the pages. exportPdf also writes the file (through writePdf) unless
// `writeFiles` is off; print answers `printAnswer`.
class RecordingOutput : public ReportOutput
{
public:
    enum class Kind { Print, Preview, Pdf };
    struct Call
    {
        Kind kind;
        PreparedReport report;
        QString path; // Pdf only
    };

    bool print(const PreparedReport &report) override;
    void preview(const PreparedReport &report) override;
    void exportPdf(const PreparedReport &report, const QString &path) override;

    QVector<Call> calls;
    bool writeFiles = true;
    bool printAnswer = true;

    int count(Kind kind) const;
    // The last call of that kind; nullptr when there was none.
    const Call *last(Kind kind) const;
};

// The page layout of a report page of `sizeMm`, no margins.
QPageLayout pageLayoutFor(const QSizeF &sizeMm);

// Why the pages cannot be printed or written, in Portuguese: a page whose width or height is outside 1 to
// 2000 mm (the PDF would get an empty or negative page); empty when every page is of a real size.
QString pageSizeFault(const PreparedReport &report);

// PDF through QPdfWriter; throws platform::FileError when the file cannot be written, or when a page has no
// real size (pageSizeFault), then before the file or an older one is touched.
void writePdf(const PreparedReport &report, const QString &path);

// Draws the pages on a paged device (printer, PDF writer), one device page per report page, each page
// set to its own size. `painter` must be active on `device`.
void paintPages(const PreparedReport &report, QPagedPaintDevice &device, QPainter &painter,
                int firstPage = 0, int lastPage = -1);
// Draws one page with the painter's origin at the page's top-left corner and `dotsPerMm` device units
// per millimetre.
void paintPage(const PreparedPage &page, QPainter &painter, double dotsPerMm);

} // namespace platform::report
