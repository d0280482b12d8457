/*
 * Paints laid-out pages through QPainter and writes them as PDF. Display items are in millimetres;
 * PagePainter multiplies them by a device scale and adjusts point sizes so that text keeps its
 * physical height. paintPages walks the pages of a paged device, and writePdf runs it over a
 * QPdfWriter whose bytes pass through PdfFileDevice into an AtomicFile, committed only once the
 * writer is done and no write has failed. The first page's layout must be set before the painter
 * begins, because paintPages sets only those of later pages. RecordingOutput stores its calls
 * instead of printing or showing them.
 */
#include "platform/report/ReportOutput.h"

#include "platform/atomicfile.h"
#include "platform/error.h"
#include "platform/report/Template.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QVarLengthArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QIODevice>
#include <cerrno>
#include <string_view>

namespace platform::report {

namespace {

// Items are drawn in list order, so later ones cover earlier ones. The painter is borrowed and
// must outlive this object. One instance can serve many pages, which then share its fonts.
class PagePainter
{
public:
    // A font of p points comes out p × dpi / 72 units high, while the page needs p × 25.4 / 72 ×
    // dotsPerMm; m_fontScale is the ratio of the two. At 600 dpi and 600 / 25.4 dots per mm it is
    // 1; at 96 dpi and twice 96 / 25.4 dots per mm it is 2.
    PagePainter(QPainter &painter, double dotsPerMm) : m_p(painter), m_k(dotsPerMm)
    {
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
        // Point sizes are turned into device units by the device's own resolution; ours may differ.
        m_fontScale = (dotsPerMm * 25.4) / (dpi > 0 ? dpi : 72);
    }

    void paint(const PreparedPage &page)
    {
        // Items change the pen, brush and font freely; the save and restore keep those changes
        // from the caller's painter.
        m_p.save();
        m_p.setRenderHint(QPainter::Antialiasing, true);
        for (const DisplayItem &item : page.items)
            draw(item);
        m_p.restore();
    }

    void draw(const DisplayItem &item)
    {
        switch (item.kind) {
        case ItemKind::Text:
            drawText(item);
            break;
        case ItemKind::Rect:
            setPenBrush(item);
            if (item.radius > 0)
                m_p.drawRoundedRect(dev(item.rect), item.radius * m_k, item.radius * m_k);
            else
                m_p.drawRect(dev(item.rect));
            break;
        case ItemKind::Line:
            // At least one device unit wide, so a line of width 0 still shows, whereas width 0
            // turns a rectangle's outline off.
            m_p.setPen(QPen(item.color, qMax(item.lineWidth * m_k, 1.0)));
            m_p.drawLine(QLineF(item.line.p1() * m_k, item.line.p2() * m_k));
            break;
        case ItemKind::Path:
            setPenBrush(item);
            // The points of the path are scaled rather than the painter, because the pen from
            // setPenBrush is already in device units and would otherwise be scaled twice.
            m_p.drawPath(QTransform::fromScale(m_k, m_k).map(item.path));
            break;
        case ItemKind::Barcode:
            drawBarcode(item);
            break;
        }
    }

private:
    QRectF dev(const QRectF &mm) const { return QRectF(mm.topLeft() * m_k, mm.size() * m_k); }

    // Fonts are looked up once for each family, style and size the pages use.
    const QFont &font(const FontSpec &face, double pointSize)
    {
        // QFont refuses sizes of zero or below, hence the floor of half a point.
        const double size = qMax(pointSize, 0.5) * m_fontScale;
        // The key holds the scaled size to six significant digits, so sizes that differ by less
        // share one font.
        const QString key = face.family + (face.bold ? u'b' : u'r') + (face.italic ? u'i' : u'n') + QString::number(size, 'g', 6);
        auto it = m_fonts.constFind(key);
        if (it == m_fonts.constEnd()) {
            QFont f(face.family);
            f.setPointSizeF(size);
            f.setBold(face.bold);
            f.setItalic(face.italic);
            f.setHintingPreference(QFont::PreferNoHinting);
            it = m_fonts.insert(key, f);
        }
        // The reference points into the hash, and a later lookup that inserts a font may move it:
        // finish with it, or copy it, before asking for another.
        return *it;
    }

    void setPenBrush(const DisplayItem &item)
    {
        // Qt draws a pen of width 0 as a one-pixel line, so an item without an outline needs
        // NoPen.
        if (item.lineWidth > 0)
            m_p.setPen(QPen(item.color, item.lineWidth * m_k));
        else
            m_p.setPen(Qt::NoPen);
        m_p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    }

    static int flagsOf(const DisplayItem &item)
    {
        int flags = 0;
        flags |= item.hAlign == HAlign::Center ? Qt::AlignHCenter : item.hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        flags |= item.vAlign == VAlign::Middle ? Qt::AlignVCenter : item.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
        if (item.wordWrap)
            flags |= Qt::TextWordWrap;
        return flags;
    }

    // The background is filled before the test for empty text, so an empty field keeps its
    // coloured box. Runs are reached only when item.text is not empty, and they replace it on the
    // page.
    void drawText(const DisplayItem &item)
    {
        const QRectF r = dev(item.rect);
        if (item.fill.isValid())
            m_p.fillRect(r, item.fill);
        if (item.text.isEmpty())
            return;
        if (!item.runs.isEmpty()) {
            drawRuns(item, r);
            return;
        }
        const int flags = flagsOf(item);
        double size = item.font.sizePt;
        if (item.shrinkToFit) {
            if (!item.wordWrap && !item.text.contains(u'\n')) {
                // One line: the size that fits follows from one measurement.
                const QFontMetricsF fm(font(item.font, size), m_p.device());
                const double width = fm.horizontalAdvance(item.text);
                // The tighter of the two ratios wins. Text 200 wide and 20 high in a box of 150 by
                // 25 gives 0.75, so 10 pt becomes 10 × 0.75 × 0.99 = 7.425 pt.
                const double scale = qMin(width > r.width() ? r.width() / width : 1.0,
                                          fm.height() > r.height() ? r.height() / fm.height() : 1.0);
                // The 0.99 leaves room for font metrics that do not scale exactly with the size.
                // The floor is 4 pt, or the item's own size when that is smaller, so a 3 pt text
                // is not enlarged.
                size = qMax(size * scale * 0.99, qMin(size, 4.0));
            } else {
                // Smaller steps until the wrapped text fits its box, down to a size still readable on a shelf.
                for (int i = 0; i < 40 && size > 4; ++i) {
                    const QRectF need = QFontMetricsF(font(item.font, size), m_p.device()).boundingRect(r, flags, item.text);
                    if (need.width() <= r.width() + 0.5 && need.height() <= r.height() + 0.5)
                        break;
                    size *= 0.93;
                }
            }
        }
        const QFont &f = font(item.font, size);
        m_p.setFont(f);
        m_p.setPen(item.color);
        m_p.drawText(r, flags, item.text);
    }

    // Extents of a line of runs in device units, above and below the shared baseline.
    struct RunLine
    {
        double width = 0, above = 0, below = 0;
    };

    // A raised run reaches further above the baseline and less below it: ascent 10, descent 3 and
    // a rise of 4 units give 14 above and -1 below, which the maximum with 0 ignores. Sizes and
    // rises take the same scale, so the line shrinks in proportion.
    RunLine measureRuns(const DisplayItem &item, double scale)
    {
        RunLine line;
        const double devPerPt = m_k * 25.4 / 72;
        for (const TextRun &run : item.runs) {
            FontSpec face = item.font;
            face.bold = run.bold;
            const QFontMetricsF fm(font(face, run.sizePt * scale), m_p.device());
            const double rise = run.risePt * scale * devPerPt;
            line.width += fm.horizontalAdvance(run.text);
            line.above = qMax(line.above, fm.ascent() + rise);
            line.below = qMax(line.below, fm.descent() - rise);
        }
        return line;
    }

    // Runs side by side on one baseline, the line aligned in the box as a whole.
    void drawRuns(const DisplayItem &item, const QRectF &r)
    {
        double scale = 1;
        RunLine line = measureRuns(item, scale);
        if (item.shrinkToFit && line.width > 0 && (line.width > r.width() || line.above + line.below > r.height())) {
            scale = qMin(r.width() / line.width, r.height() / (line.above + line.below)) * 0.99;
            line = measureRuns(item, scale);
        }
        double x = item.hAlign == HAlign::Left     ? r.left()
                   : item.hAlign == HAlign::Center ? r.center().x() - line.width / 2
                                                   : r.right() - line.width;
        // Centring puts the middle of the line, not its baseline, at the middle of the box. With
        // 12 above and 4 below, the baseline lies 4 under the centre and the line spans 8 units
        // either way.
        const double baseline = item.vAlign == VAlign::Top      ? r.top() + line.above
                                : item.vAlign == VAlign::Bottom ? r.bottom() - line.below
                                                                : r.center().y() + (line.above - line.below) / 2;
        const double devPerPt = m_k * 25.4 / 72;
        m_p.setPen(item.color);
        for (const TextRun &run : item.runs) {
            FontSpec face = item.font;
            face.bold = run.bold;
            const QFont &f = font(face, run.sizePt * scale);
            m_p.setFont(f);
            // Device y grows downwards, so a positive rise is subtracted. Scale and unit factor
            // must match those in measureRuns, or the drawn line leaves the place computed for it.
            m_p.drawText(QPointF(x, baseline - run.risePt * scale * devPerPt), run.text);
            x += QFontMetricsF(f, m_p.device()).horizontalAdvance(run.text);
        }
    }

    void drawBarcode(const DisplayItem &item)
    {
        // The bars and the centres of their captions arrive already laid out in millimetres; only
        // the fallback for unencodable data is worked out here.
        if (item.symbology == Symbology::None) {
            // Not encodable: the data itself, so the label still tells the product.
            DisplayItem text = item;
            text.kind = ItemKind::Text;
            text.hAlign = HAlign::Center;
            text.vAlign = VAlign::Middle;
            text.shrinkToFit = true;
            // Sixty percent of the box height in points, at most 10: a box 5 mm high gives 8.5 pt,
            // one of 10 mm would give 17 and is held to 10. drawText then shrinks it further if
            // the width demands it.
            text.font.sizePt = qMin(10.0, item.rect.height() / 25.4 * 72 * 0.6);
            drawText(text);
            return;
        }
        // An outline would widen the bars and narrow the gaps between them, so they are filled
        // without a pen. The captions need the pen back, which the loop below sets.
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(item.color);
        QVarLengthArray<QRectF, 64> bars;
        for (const QRectF &bar : item.bars)
            bars.append(dev(bar));
        m_p.drawRects(bars.constData(), int(bars.size()));
        for (const BarcodeText &t : item.barcodeTexts) {
            const QFont &f = font(item.font, t.sizeMm / 25.4 * 72);
            m_p.setFont(f);
            m_p.setPen(item.color);
            // baseline.x is the centre of the caption, so half the measured width is taken off to
            // find where it starts.
            const double w = QFontMetricsF(f, m_p.device()).horizontalAdvance(t.text);
            m_p.drawText(QPointF(t.baseline.x() * m_k - w / 2, t.baseline.y() * m_k), t.text);
        }
    }

    QPainter &m_p;
    // Device units per millimetre, applied to positions, sizes and pen widths alike.
    double m_k;
    double m_fontScale = 1;
    QHash<QString, QFont> m_fonts;
};

} // namespace

QPageLayout pageLayoutFor(const QSizeF &sizeMm)
{
    // The page size is given upright and turned by the orientation; zero margins: templates place
    // everything themselves. Only an exact match takes a standard size's name: a near one (a 75 x 104 mm
    // label and A7) would print on the standard size.
    const QSizeF upright(qMin(sizeMm.width(), sizeMm.height()), qMax(sizeMm.width(), sizeMm.height()));
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // A page of 297 × 210 mm becomes 210 × 297 turned to landscape; a square page counts as
    // portrait.
    const auto orientation = sizeMm.width() > sizeMm.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(const PreparedPage &page, QPainter &painter, double dotsPerMm)
{
    PagePainter pp(painter, dotsPerMm);
    pp.paint(page);
}

void paintPages(const PreparedReport &report, QPagedPaintDevice &device, QPainter &painter, int firstPage, int lastPage)
{
    // A negative or too large lastPage means the last page. Without pages it becomes -1 and the
    // loop draws nothing.
    if (lastPage < 0 || lastPage >= report.pageCount())
        lastPage = report.pageCount() - 1;
    PagePainter pp(painter, device.logicalDpiX() / 25.4);
    for (int i = qMax(0, firstPage); i <= lastPage; ++i) {
        // The first page is painted on the device page that is already open. For later ones the
        // layout is set before newPage, since it takes effect on the page being started.
        if (i > qMax(0, firstPage)) {
            device.setPageLayout(pageLayoutFor(report.pages.at(i).size));
            device.newPage();
        }
        pp.paint(report.pages.at(i));
    }
}

namespace {

// The PDF writer's output: every write goes to the file, and the first failure is kept for the caller
// (the writer itself neither stops nor tells).
class PdfFileDevice : public QIODevice
{
public:
    explicit PdfFileDevice(AtomicFile &file) : m_file(file) {}
    // Bytes are only appended; the device offers no seeking back.
    bool isSequential() const override { return true; }
    int error() const { return m_error; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Later writes are refused after the first failure, so m_error keeps the original cause
        // rather than that of a follow-up.
        if (m_error != 0)
            return -1;
        try {
            m_file.write(std::string_view(data, std::size_t(size)));
        } catch (const platform::FileError &e) {
            // EIO stands in when the file reports no code, because writePdf takes an error of 0 as
            // success. The exception ends here and becomes QIODevice's -1 instead of passing
            // through Qt's code.
            m_error = m_file.error() != 0 ? m_file.error() : EIO;
            setErrorString(e.message());
            return -1;
        }
        return size;
    }

private:
    AtomicFile &m_file;
    int m_error = 0;
};

} // namespace

QString pageSizeFault(const PreparedReport &report)
{
    for (int i = 0; i < report.pageCount(); ++i) {
        const QSizeF size = report.pages.at(i).size;
        // NaN fails both comparisons and so counts as no real size. The first page at fault ends
        // the search, and the message counts pages from 1.
        auto real = [](double mm) { return mm >= limits::kMinPageMm && mm <= limits::kMaxMm; };
        if (!real(size.width()) || !real(size.height()))
            return QStringLiteral("a página %1 mede %2 × %3 mm, e uma página deve medir de %4 a %5 mm de cada lado")
                .arg(i + 1)
                .arg(QString::number(size.width(), 'g', 12), QString::number(size.height(), 'g', 12),
                     QString::number(limits::kMinPageMm), QString::number(limits::kMaxMm));
    }
    return {};
}

void writePdf(const PreparedReport &report, const QString &path)
{
    // A page of no real size would be written as an empty page box that viewers and printers show as nothing:
    // refused before the file is opened, so an older PDF stays.
    if (const QString fault = pageSizeFault(report); !fault.isEmpty())
        throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo PDF %1: %2.").arg(path, fault));
    // Written through a temporary file renamed over the target when whole, so a failed export leaves the
    // older PDF as it was. The PDF writer ignores failed writes, so the device keeps the first one.
    AtomicFile file(path);
    PdfFileDevice device(file);
    device.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer and painter before the device's error is read, so
        // that whatever they write while finishing is counted too.
        QPdfWriter writer(&device);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Brisvane"));
        writer.setTitle(report.title);
        if (!report.isEmpty())
            writer.setPageLayout(pageLayoutFor(report.pages.first().size));
        else
            writer.setPageLayout(pageLayoutFor(QSizeF(210, 297)));
        QPainter painter;
        if (!painter.begin(&writer))
            throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo PDF %1.").arg(path));
        paintPages(report, writer, painter);
        painter.end();
    }
    // Commit is tried only when the writes succeeded, so a truncated PDF does not replace the
    // older one.
    int error = device.error();
    if (error == 0) {
        try {
            file.commit();
        } catch (const platform::FileError &) {
            error = file.error();
        }
    }
    if (error != 0)
        throw platform::FileError(
            QStringLiteral("Não foi possível gravar o arquivo PDF %1: %2.").arg(path, platform::osErrorText(error)));
}

bool RecordingOutput::print(const PreparedReport &report)
{
    calls.append(Call{Kind::Print, report, {}});
    return printAnswer;
}

void RecordingOutput::preview(const PreparedReport &report)
{
    calls.append(Call{Kind::Preview, report, {}});
}

void RecordingOutput::exportPdf(const PreparedReport &report, const QString &path)
{
    // Recorded before writing, so the call is kept even when writePdf throws.
    calls.append(Call{Kind::Pdf, report, path});
    if (writeFiles)
        writePdf(report, path);
}

int RecordingOutput::count(Kind kind) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.kind == kind; }));
}

// The pointer goes into `calls`, and the next recorded call may invalidate it.
const RecordingOutput::Call *RecordingOutput::last(Kind kind) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

} // namespace platform::report
