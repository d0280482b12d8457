#pragma once
// A prepared report: pages of drawing items placed in millimetres from the page's top-left corner. Every
// output (printer, preview, PDF) draws this list and nothing else, so tests read it to see what a report
// puts on paper.
#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace platform::report {

enum class ItemKind { Text, Rect, Line, Path, Barcode };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

enum class Symbology { None, Ean8, Ean13, Code128 };

struct FontSpec
{
    QString family = QStringLiteral("DejaVu Sans");
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
};

// One human-readable text of a barcode (digits under the bars), placed in millimetres on the page.
struct BarcodeText
{
    QString text;
    QPointF baseline; // centre of the text's baseline
    double sizeMm = 0; // height of the font's em square
};

// One piece of a text line set in its own size, e.g. a small "R$ ", the large reais and raised cents.
struct TextRun
{
    QString text;
    double sizePt = 10;
    bool bold = false;
    double risePt = 0; // baseline raised by this much above the line's baseline
};

struct DisplayItem
{
    ItemKind kind = ItemKind::Text;
    QString name;  // the template item's name; empty when it has none
    QRectF rect;   // mm, page coordinates

    // Text: the text drawn (expressions already evaluated). Barcode: the data encoded, or the text drawn in
    // place of the bars when it could not be encoded.
    QString text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrinkToFit = false; // the font is made smaller until the text fits the rectangle
    // Text set as runs on one line (then `text` is their texts joined and `font` gives the family); the
    // line is aligned as a whole, and fitting scales every run alike.
    QVector<TextRun> runs;

    QColor color = Qt::black;     // text colour, or outline colour
    QColor fill;                  // invalid: not filled
    double lineWidth = 0;         // mm; 0: no outline (Rect, Path) or a hairline (Line)
    double radius = 0;            // mm, rounded corners of a Rect
    QLineF line;                  // Line, page coordinates in mm
    QPainterPath path;            // Path, page coordinates in mm

    // Barcode.
    Symbology symbology = Symbology::None; // None: the data could not be encoded and `text` is drawn alone
    QVector<QRectF> bars;                  // page coordinates in mm
    QVector<BarcodeText> barcodeTexts;
};

struct PreparedPage
{
    QSizeF size; // mm
    QVector<DisplayItem> items;
};

// How the report is printed, from its template.
struct PrintSettings
{
    bool showDialog = true; // the print dialog comes up before printing
    int copies = 1;
    QString printerName;    // empty: the system's default printer
};

struct PreparedReport
{
    QString title; // the template's title; names the print job and the preview window
    PrintSettings print;
    QVector<PreparedPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    int pageCount() const { return int(pages.size()); }

    // Items of `page` (0-based) whose template name is `name`, in drawing order.
    QVector<const DisplayItem *> itemsNamed(int page, const QString &name) const;
    // Every item named `name` on every page, in page and drawing order.
    QVector<const DisplayItem *> itemsNamed(const QString &name) const;
    // Texts of the Text items named `name` on every page, in page and drawing order.
    QStringList textsOf(const QString &name) const;
};

} // namespace platform::report
