#include "platform/report/ReportOutput.h"

#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace platform::report {

namespace {

class PagePainter
{
public:
    PagePainter(QPainter &painter, double dotsPerMm) : m_p(painter), m_k(dotsPerMm)
    {
        const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
        // Point sizes are turned into device units by the device's own resolution; ours may differ.
        m_fontScale = (dotsPerMm * 25.4) / (dpi > 0 ? dpi : 72);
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
            m_p.setPen(QPen(item.color, qMax(item.lineWidth * m_k, 1.0)));
            m_p.drawLine(QLineF(item.line.p1() * m_k, item.line.p2() * m_k));
            break;
        case ItemKind::Path:
            setPenBrush(item);
            m_p.drawPath(QTransform::fromScale(m_k, m_k).map(item.path));
            break;
        case ItemKind::Barcode:
            drawBarcode(item);
            break;
        }
    }

private:
    QRectF dev(const QRectF &mm) const { return QRectF(mm.topLeft() * m_k, mm.size() * m_k); }

    QFont font(const FontSpec &spec, double pointSize) const
    {
        QFont f(spec.family);
        f.setPointSizeF(qMax(pointSize, 0.5) * m_fontScale);
        f.setBold(spec.bold);
        f.setItalic(spec.italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    void setPenBrush(const DisplayItem &item)
    {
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

    void drawText(const DisplayItem &item)
    {
        const QRectF r = dev(item.rect);
        if (item.fill.isValid())
            m_p.fillRect(r, item.fill);
        if (item.text.isEmpty())
            return;
        const int flags = flagsOf(item);
        double size = item.font.sizePt;
        QFont f = font(item.font, size);
        if (item.shrinkToFit) {
            // Smaller steps until the text fits its box, down to a size still readable on a shelf.
            for (int i = 0; i < 40 && size > 4; ++i) {
                const QRectF need = QFontMetricsF(f, m_p.device()).boundingRect(r, flags, item.text);
                if (need.width() <= r.width() + 0.5 && need.height() <= r.height() + 0.5)
                    break;
                size *= 0.93;
                f = font(item.font, size);
            }
        }
        m_p.setFont(f);
        m_p.setPen(item.color);
        m_p.drawText(r, flags, item.text);
    }

    void drawBarcode(const DisplayItem &item)
    {
        if (item.symbology == Symbology::None) {
            // Not encodable: the data itself, so the label still tells the product.
            DisplayItem text = item;
            text.kind = ItemKind::Text;
            text.hAlign = HAlign::Center;
            text.vAlign = VAlign::Middle;
            text.shrinkToFit = true;
            text.font.sizePt = qMin(10.0, item.rect.height() / 25.4 * 72 * 0.6);
            drawText(text);
            return;
        }
        m_p.setPen(Qt::NoPen);
        for (const QRectF &bar : item.bars)
            m_p.fillRect(dev(bar), item.color);
        for (const BarcodeText &t : item.barcodeTexts) {
            FontSpec spec = item.font;
            QFont f = font(spec, t.sizeMm / 25.4 * 72);
            m_p.setFont(f);
            m_p.setPen(item.color);
            const double w = QFontMetricsF(f, m_p.device()).horizontalAdvance(t.text);
            m_p.drawText(QPointF(t.baseline.x() * m_k - w / 2, t.baseline.y() * m_k), t.text);
        }
    }

    QPainter &m_p;
    double m_k;
    double m_fontScale = 1;
};

} // namespace

QPageLayout pageLayoutFor(const QSizeF &sizeMm)
{
    // The page size is given upright and turned by the orientation; zero margins: templates place
    // everything themselves.
    const QSizeF upright(qMin(sizeMm.width(), sizeMm.height()), qMax(sizeMm.width(), sizeMm.height()));
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const auto orientation = sizeMm.width() > sizeMm.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(const PreparedPage &page, QPainter &painter, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PagePainter pp(painter, dotsPerMm);
    for (const DisplayItem &item : page.items)
        pp.draw(item);
    painter.restore();
}

void paintPages(const PreparedReport &report, QPagedPaintDevice &device, QPainter &painter, int firstPage, int lastPage)
{
    if (lastPage < 0 || lastPage >= report.pageCount())
        lastPage = report.pageCount() - 1;
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = qMax(0, firstPage); i <= lastPage; ++i) {
        if (i > qMax(0, firstPage)) {
            device.setPageLayout(pageLayoutFor(report.pages.at(i).size));
            device.newPage();
        }
        paintPage(report.pages.at(i), painter, dotsPerMm);
    }
}

void writePdf(const PreparedReport &report, const QString &path)
{
    // Written beside the target and renamed over it, so a failed export leaves no half file.
    const QString partial = path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Brisvane"));
        writer.setTitle(report.title);
        if (!report.isEmpty())
            writer.setPageLayout(pageLayoutFor(report.pages.first().size));
        else
            writer.setPageLayout(pageLayoutFor(QSizeF(210, 297)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            QFile::remove(partial);
            throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo PDF %1.").arg(path));
        }
        paintPages(report, writer, painter);
        painter.end();
    }
    QFile::remove(path);
    if (!QFileInfo::exists(partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo PDF %1.").arg(path));
    }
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
    calls.append(Call{Kind::Pdf, report, path});
    if (writeFiles)
        writePdf(report, path);
}

int RecordingOutput::count(Kind kind) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.kind == kind; }));
}

const RecordingOutput::Call *RecordingOutput::last(Kind kind) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

} // namespace platform::report
