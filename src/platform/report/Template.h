#pragma once
// A template as read from its JSON file (see Report/README.md): page, grid, print settings and the items of
// one cell, with their texts already split into literal runs and field references.
#include "platform/report/DisplayList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace platform::report {

inline constexpr const char *kTemplateFormat = "brisvane-report/1";

// The ranges a template's numbers must keep (Report/README.md): wide enough for any real sheet, roll or
// poster, narrow enough that no count overflows and no drawing grows without bound.
namespace limits {
inline constexpr double kMaxMm = 2000;           // page, grid and item sizes and positions, mm
inline constexpr double kMinPageMm = 1;          // every page, the template's and one grown from the data
inline constexpr double kMinCellMm = 0.1;
inline constexpr double kFitToleranceMm = 1e-6;  // sums of decimal millimetres are not exact in binary
inline constexpr int kMaxGridCells = 100;        // columns, and rows, of a page
inline constexpr int kMaxPrintCopies = 999;
inline constexpr double kMinHeightScale = 0.01;
inline constexpr double kMaxHeightScale = 1000;
inline constexpr double kMinFontPt = 1;
inline constexpr double kMaxFontPt = 1000;       // also the rise of a run, either way
inline constexpr double kMaxLineWidthMm = 100;
inline constexpr int kMaxTeeth = 1000;
} // namespace limits

// "[Dataset.Field|format]", "[Page]", "[Pages]"; the field name may hold "{n}", replaced by the copy's
// suffix.
struct TextPart
{
    enum Kind { Literal, Field, Page, Pages };
    Kind kind = Literal;
    QString literal; // Literal
    QString dataset; // Field
    QString field;   // Field, may hold "{n}"
    QString format;  // Field: number pattern or named format; empty: the field's own display format
};

struct Expression
{
    QVector<TextPart> parts;
    bool isEmpty() const { return parts.isEmpty(); }
};

struct RunSpec
{
    Expression text;
    double sizePt = 10;
    bool bold = false;
    double risePt = 0;
};

struct Condition
{
    enum Op { Equals, NotEquals, In, NotIn, Empty, NotEmpty, NonZero, Zero, Any };
    Expression value;
    Op op = NotEmpty;
    QStringList operands;
    std::vector<Condition> any; // Any: one of these holds
};

enum class BorderStyle { Square, Wavy, Triangular };

struct ItemSpec
{
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect; // mm, relative to the cell (or the page, for page items)
    Expression text; // Text: the text; Barcode: the data
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrinkToFit = false;
    QVector<RunSpec> runs;
    QColor color = Qt::black;
    QColor fill;
    double lineWidth = 0;
    double radius = 0;
    // Barcode.
    Symbology symbology = Symbology::None; // None: chosen by the data
    bool showText = true;
    // Border (drawn as a Path).
    bool isBorder = false;
    BorderStyle borderStyle = BorderStyle::Square;
    int teeth = 12;
    QVector<Condition> visibleIf; // all must hold
};

struct GridSpec
{
    double left = 0, top = 0;
    int columns = 1, rows = 1;
    double width = 0, height = 0; // cell size, mm
    double gapX = 0, gapY = 0;
    bool downFirst = false; // fill each column before the next
};

// Where the last of `count` cells of `size`, `gap` apart, ends when the first starts at `start`.
inline double gridEnd(double start, int count, double size, double gap)
{
    return start + count * size + (count - 1) * gap;
}

struct Template
{
    QString title;
    QSizeF page{210, 297};
    PrintSettings print;
    QString master;            // empty: a single-record report
    GridSpec grid;
    QStringList copies{QString()}; // single-record report: one cell per suffix
    Expression heightFrom;     // a number > 0 here replaces the cell height (times heightScale)
    double heightScale = 1;
    QVector<ItemSpec> pageItems; // once per page, page coordinates
    QVector<ItemSpec> cellItems; // once per cell, cell coordinates
};

// Parses a template; on failure returns false with a Portuguese reason in `error`.
bool parseTemplate(const QByteArray &utf8, Template &out, QString &error);
// Splits "R$ [Etiqueta.PRECO|#,##0.00]" into parts; "[[" stands for "[" and "]]" for "]".
Expression parseExpression(const QString &text);

} // namespace platform::report
