/*
 * Turns the JSON bytes of a report template into a Template, checking numbers, colours and item
 * types on the way. parseTemplate reads the page first, then the print settings, grid, copies and
 * items, because grid defaults come from the page and the copies limit from the grid. The helpers
 * throw BadTemplate with the path of the offending key; parseTemplate catches it and hands back a
 * message, and the caller's Template is replaced only when the whole file is good. Texts with
 * bracketed references go through parseExpression, which accepts any string.
 */
#include "platform/report/Template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::report {

namespace {

// A template fault found while reading; carries the Portuguese reason up to parseTemplate.
struct BadTemplate
{
    QString reason;
};

// Shows the value found in an error message. Strings keep quotes, so a number written as "12" can
// be told from a plain 12.
QString jsonText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 12);
    case QJsonValue::String: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QStringLiteral("um objeto ou lista");
    }
}

// Every number of a template has a range that real sheets and posters need, so that no edited or damaged
// template can overflow a count or ask for a huge drawing. A missing key takes its default.
double numberIn(const QJsonObject &o, const QString &where, QLatin1String key, double fallback, double min, double max)
{
    const QJsonValue v = o.value(key);
    // Only a missing key is undefined. A JSON null is a value and is refused below as not being a
    // number. The fallback is returned without a range check, so callers must supply a sound one.
    if (v.isUndefined())
        return fallback;
    const double d = v.toDouble();
    if (!v.isDouble() || !(d >= min && d <= max))
        throw BadTemplate{QStringLiteral("\"%1%2\" deve ser um número de %3 a %4 (está %5)")
                              .arg(where, key, QString::number(min), QString::number(max), jsonText(v))};
    return d;
}

int wholeIn(const QJsonObject &o, const QString &where, QLatin1String key, int fallback, int min, int max)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    const double d = v.toDouble();
    // The range is tested first, since converting a double too large for qint64 is undefined. Then
    // 2.5 becomes 2 and differs, so it is refused, while 3.0 passes as 3.
    if (!v.isDouble() || !(d >= min && d <= max) || d != double(qint64(d)))
        throw BadTemplate{QStringLiteral("\"%1%2\" deve ser um número inteiro de %3 a %4 (está %5)")
                              .arg(where, key, QString::number(min), QString::number(max), jsonText(v))};
    return int(d);
}

// A cell size the template leaves out is the rest of the page after the grid's margin; a margin that leaves
// no room is named with the keys it comes from.
double cellSize(const QJsonObject &grid, QLatin1String key, double page, const char *pageKey, double margin,
                const char *marginKey)
{
    // On a page 210 wide with a left margin of 7, a missing width becomes 203.
    const double size = numberIn(grid, QStringLiteral("grid."), key, page - margin, limits::kMinCellMm, limits::kMaxMm);
    // Catches only the computed default, which numberIn returns unchecked; a written size has
    // already passed its range. With a margin of 210 on a page of 210 the rest is 0, and the
    // message names the page and margin keys, since the author wrote no width. The tolerance
    // forgives rounding in the subtraction.
    if (!(size >= limits::kMinCellMm - limits::kFitToleranceMm))
        throw BadTemplate{QStringLiteral("\"grid.%1\" (o que sobra de \"%2\" depois de \"%3\") deve ser um número de %4 "
                                         "a %5 (está %6)")
                              .arg(key, QLatin1String(pageKey), QLatin1String(marginKey),
                                   QString::number(limits::kMinCellMm), QString::number(limits::kMaxMm),
                                   QString::number(size, 'g', 12))};
    return size;
}

// Every cell of the grid lies on the page, across and down: a cell past the edge would be cut off, and a roll
// page that grows or shrinks with a label height from the data keeps a real size only when its cell fits it.
void checkGridFitsPage(const Template &t)
{
    // One direction of the grid: the key names for the message, then the far edge of the last cell
    // and the page size it must not pass.
    struct Axis
    {
        const char *start, *count, *size, *gap, *page;
        double end, pageSize;
    };
    const GridSpec &g = t.grid;
    const Axis axes[] = {
        {"grid.left", "grid.columns", "grid.width", "grid.gapX", "page.width",
         gridEnd(g.left, g.columns, g.width, g.gapX), t.page.width()},
        {"grid.top", "grid.rows", "grid.height", "grid.gapY", "page.height", gridEnd(g.top, g.rows, g.height, g.gapY),
         t.page.height()},
    };
    for (const Axis &a : axes) {
        // By the formula in the message, 3 columns of 63 with gaps of 3 from a left margin of 5
        // end at 5 + 189 + 6 = 200 and fit a page of 210; a fourth column would end at 266. The
        // tolerance keeps rounded sums that just fill the page from being refused.
        if (a.end <= a.pageSize + limits::kFitToleranceMm)
            continue;
        throw BadTemplate{QStringLiteral("\"%1\" + \"%2\" × \"%3\" + (\"%2\" - 1) × \"%4\" deve ser no máximo "
                                         "\"%5\" = %6 (está %7)")
                              .arg(QLatin1String(a.start), QLatin1String(a.count), QLatin1String(a.size),
                                   QLatin1String(a.gap), QLatin1String(a.page), QString::number(a.pageSize, 'g', 12),
                                   QString::number(a.end, 'g', 12))};
    }
}

// Gives three kinds of answer: the fallback when the value is missing or not a string, an invalid
// QColor when the template asks for no colour, and the parsed colour otherwise. The invalid one is
// a proper result, which callers test with isValid; text that names no colour throws.
QColor colorOf(const QJsonValue &v, const QColor &fallback)
{
    if (!v.isString())
        return fallback;
    const QString s = v.toString();
    if (s.isEmpty() || s.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return QColor();
    QColor c = QColor::fromString(s);
    if (!c.isValid())
        throw BadTemplate{QStringLiteral("cor inválida \"%1\"").arg(s)};
    return c;
}

// Names are matched with regard to case, and an unknown or missing one quietly means left; it is
// not a template fault.
HAlign hAlignOf(const QString &s)
{
    if (s == QLatin1String("center"))
        return HAlign::Center;
    if (s == QLatin1String("right"))
        return HAlign::Right;
    return HAlign::Left;
}

// Unknown or missing names mean top, in the same way.
VAlign vAlignOf(const QString &s)
{
    if (s == QLatin1String("middle"))
        return VAlign::Middle;
    if (s == QLatin1String("bottom"))
        return VAlign::Bottom;
    return VAlign::Top;
}

// The first operator key found in the order below decides, and others in the same object are
// ignored: with both "equals" and "in", "equals" wins. Without an operator the condition asks that
// the value is not empty.
Condition conditionOf(const QJsonObject &o)
{
    Condition c;
    c.value = parseExpression(o.value(QLatin1String("value")).toString());
    auto list = [](const QJsonValue &v) {
        QStringList out;
        // An entry that is not a string becomes an empty operand, so numbers to compare with must
        // be written in quotes.
        for (const QJsonValue &e : v.toArray())
            out << e.toString();
        return out;
    };
    if (o.contains(QLatin1String("any"))) {
        c.op = Condition::Any;
        // Alternatives are full conditions with their own values and may themselves hold an "any".
        for (const QJsonValue &e : o.value(QLatin1String("any")).toArray())
            c.any.push_back(conditionOf(e.toObject()));
    } else if (o.contains(QLatin1String("equals"))) {
        c.op = Condition::Equals;
        c.operands << o.value(QLatin1String("equals")).toString();
    } else if (o.contains(QLatin1String("notEquals"))) {
        c.op = Condition::NotEquals;
        c.operands << o.value(QLatin1String("notEquals")).toString();
    } else if (o.contains(QLatin1String("in"))) {
        c.op = Condition::In;
        c.operands = list(o.value(QLatin1String("in")));
    } else if (o.contains(QLatin1String("notIn"))) {
        c.op = Condition::NotIn;
        c.operands = list(o.value(QLatin1String("notIn")));
    } else if (o.value(QLatin1String("empty")).toBool()) {
        c.op = Condition::Empty;
    } else if (o.value(QLatin1String("nonZero")).toBool()) {
        c.op = Condition::NonZero;
    } else if (o.value(QLatin1String("zero")).toBool()) {
        c.op = Condition::Zero;
    } else {
        c.op = Condition::NotEmpty;
    }
    return c;
}

// Reads the members shared by the item types first, then those of its own type. `where` is the
// path prefix for messages, such as "cell[2].", so a bad font size is reported as
// "cell[2].font.size".
ItemSpec itemOf(const QJsonObject &o, const QString &where)
{
    ItemSpec it;
    const QString type = o.value(QLatin1String("type")).toString();
    it.name = o.value(QLatin1String("name")).toString();
    auto place = [&](const char *key) {
        // Negative values are allowed, within the same limit as positive ones; a missing
        // coordinate is 0.
        return numberIn(o, where, QLatin1String(key), 0, -limits::kMaxMm, limits::kMaxMm);
    };
    it.rect = QRectF(place("x"), place("y"), place("w"), place("h"));
    it.color = colorOf(o.value(QLatin1String("color")), Qt::black);
    // "stroke" takes precedence over "color" when both are given.
    if (o.contains(QLatin1String("stroke")))
        it.color = colorOf(o.value(QLatin1String("stroke")), Qt::black);
    it.fill = colorOf(o.value(QLatin1String("fill")), QColor());
    it.lineWidth = numberIn(o, where, QLatin1String("lineWidth"), 0, 0, limits::kMaxLineWidthMm);
    it.radius = numberIn(o, where, QLatin1String("radius"), 0, 0, limits::kMaxMm);

    if (type == QLatin1String("text")) {
        it.kind = ItemKind::Text;
        it.text = parseExpression(o.value(QLatin1String("text")).toString());
        const QJsonObject f = o.value(QLatin1String("font")).toObject();
        // A missing family leaves the default of ItemSpec in place.
        if (f.contains(QLatin1String("family")))
            it.font.family = f.value(QLatin1String("family")).toString();
        it.font.sizePt = numberIn(f, where + QLatin1String("font."), QLatin1String("size"), 10, limits::kMinFontPt,
                                  limits::kMaxFontPt);
        it.font.bold = f.value(QLatin1String("bold")).toBool();
        it.font.italic = f.value(QLatin1String("italic")).toBool();
        it.hAlign = hAlignOf(o.value(QLatin1String("align")).toString());
        it.vAlign = vAlignOf(o.value(QLatin1String("valign")).toString());
        it.wordWrap = o.value(QLatin1String("wrap")).toBool();
        it.shrinkToFit = o.value(QLatin1String("fit")).toBool();
        const QJsonArray runs = o.value(QLatin1String("runs")).toArray();
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const QJsonObject r = runs.at(i).toObject();
            const QString at = where + QStringLiteral("runs[%1].").arg(i);
            RunSpec run;
            run.text = parseExpression(r.value(QLatin1String("text")).toString());
            // A run without its own size or bold takes the item's, which is why the item's font is
            // read before this loop.
            run.sizePt = numberIn(r, at, QLatin1String("size"), it.font.sizePt, limits::kMinFontPt, limits::kMaxFontPt);
            run.bold = r.value(QLatin1String("bold")).toBool(it.font.bold);
            // In points and signed: positive raises the run above the baseline, negative lowers
            // it.
            run.risePt = numberIn(r, at, QLatin1String("rise"), 0, -limits::kMaxFontPt, limits::kMaxFontPt);
            it.runs << run;
        }
    } else if (type == QLatin1String("rect")) {
        it.kind = ItemKind::Rect;
        // With neither outline nor fill the rectangle would be invisible, so it gets a thin
        // outline of 0.2 mm. An explicit "lineWidth" of 0 is respected.
        if (!o.contains(QLatin1String("lineWidth")) && !it.fill.isValid())
            it.lineWidth = 0.2;
    } else if (type == QLatin1String("line")) {
        it.kind = ItemKind::Line;
    } else if (type == QLatin1String("barcode")) {
        it.kind = ItemKind::Barcode;
        it.text = parseExpression(o.value(QLatin1String("data")).toString());
        // "auto", also assumed when the key is missing, leaves the symbology as ItemSpec sets it.
        // Any other unknown name is a fault, because a guess could print the wrong kind of code.
        const QString s = o.value(QLatin1String("symbology")).toString(QStringLiteral("auto"));
        if (s == QLatin1String("ean8"))
            it.symbology = Symbology::Ean8;
        else if (s == QLatin1String("ean13"))
            it.symbology = Symbology::Ean13;
        else if (s == QLatin1String("code128"))
            it.symbology = Symbology::Code128;
        else if (s != QLatin1String("auto"))
            throw BadTemplate{QStringLiteral("código de barras \"%1\" desconhecido").arg(s)};
        it.showText = o.value(QLatin1String("showText")).toBool(true);
        const QJsonObject f = o.value(QLatin1String("font")).toObject();
        if (f.contains(QLatin1String("family")))
            it.font.family = f.value(QLatin1String("family")).toString();
    } else if (type == QLatin1String("border")) {
        it.kind = ItemKind::Path;
        it.isBorder = true;
        // There is no default style: a border without one is refused like an unknown one.
        const QString s = o.value(QLatin1String("style")).toString();
        if (s == QLatin1String("square"))
            it.borderStyle = BorderStyle::Square;
        else if (s == QLatin1String("wavy"))
            it.borderStyle = BorderStyle::Wavy;
        else if (s == QLatin1String("triangular"))
            it.borderStyle = BorderStyle::Triangular;
        else
            throw BadTemplate{QStringLiteral("borda \"%1\" desconhecida").arg(s)};
        it.teeth = wholeIn(o, where, QLatin1String("teeth"), 12, 1, limits::kMaxTeeth);
        // A missing "fill" and "none" both arrive here as an invalid colour, so the key itself
        // must be looked up: missing takes the default colour, "none" stays unfilled.
        if (!it.fill.isValid() && !o.contains(QLatin1String("fill")))
            it.fill = QColor(QStringLiteral("#d71920"));
    } else {
        throw BadTemplate{QStringLiteral("item de tipo \"%1\" desconhecido").arg(type)};
    }

    const QJsonValue vis = o.value(QLatin1String("visibleIf"));
    // One condition may be written as a bare object. toArray gives an empty list for an object, so
    // the loop below adds nothing in that case.
    if (vis.isObject())
        it.visibleIf << conditionOf(vis.toObject());
    for (const QJsonValue &c : vis.toArray())
        it.visibleIf << conditionOf(c.toObject());
    return it;
}

QVector<ItemSpec> itemsOf(const QJsonValue &v, QLatin1String key)
{
    QVector<ItemSpec> out;
    // A missing key or a value that is no list gives no items rather than a fault.
    const QJsonArray items = v.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isObject())
            throw BadTemplate{QStringLiteral("item que não é um objeto")};
        out << itemOf(items.at(i).toObject(), QStringLiteral("%1[%2].").arg(key).arg(i));
    }
    return out;
}

} // namespace

// Splits a text into literals and references, in order. "Cod [[A]]: [Etiqueta.COD|000]" gives the
// literal "Cod [A]: " and then a field with dataset Etiqueta, field COD and format 000. No input
// is a fault: whatever does not form a reference stays as text.
Expression parseExpression(const QString &text)
{
    Expression e;
    QString literal;
    // Ends the literal collected so far. It must run before a reference is appended and once after
    // the loop, or text would change places or be lost at the end.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            TextPart p;
            p.literal = literal;
            e.parts << p;
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A doubled bracket stands for one literal bracket, and the extra step skips its twin. The
        // test comes before the search for a closing bracket, so "[[" does not open a reference.
        if ((c == u'[' || c == u']') && i + 1 < text.size() && text.at(i + 1) == c) {
            literal += c;
            ++i;
            continue;
        }
        // A lone "]" and a "[" that is not closed are kept as ordinary characters.
        const qsizetype close = c == u'[' ? text.indexOf(u']', i + 1) : -1;
        if (close < 0) {
            literal += c;
            continue;
        }
        const QString inner = text.mid(i + 1, close - i - 1).trimmed();
        TextPart p;
        if (inner.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
            p.kind = TextPart::Page;
        } else if (inner.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0) {
            p.kind = TextPart::Pages;
        } else {
            // Only the first bar separates the format, and the dot is sought before it, so a
            // format such as "0.00" is not taken for part of a field name.
            const qsizetype bar = inner.indexOf(u'|');
            const QString ref = (bar < 0 ? inner : inner.left(bar)).trimmed();
            const qsizetype dot = ref.indexOf(u'.');
            // Covers both no dot (-1) and a dot in front with no dataset name (0). The text joins
            // the current literal, which is why flush waits until a real reference is certain.
            if (dot <= 0) { // not a field reference: keep the brackets as written
                literal += text.mid(i, close - i + 1);
                i = close;
                continue;
            }
            p.kind = TextPart::Field;
            p.dataset = ref.left(dot).trimmed();
            // Only the first dot splits: "A.B.C" is field "B.C" of dataset "A".
            p.field = ref.mid(dot + 1).trimmed();
            if (bar >= 0)
                p.format = inner.mid(bar + 1).trimmed();
        }
        flush();
        e.parts << p;
        // The loop's own increment then moves past the closing bracket.
        i = close;
    }
    flush();
    return e;
}

// On false, `error` holds the reason and `out` is as it was; on true, `error` is not touched, so a
// caller must clear an older message itself.
bool parseTemplate(const QByteArray &utf8, Template &out, QString &error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &pe);
    // A file holding just a list is valid JSON without a parse error, so the object test is needed
    // as well.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("o modelo não é um arquivo JSON válido (%1)").arg(pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kTemplateFormat)) {
        error = QStringLiteral("o modelo não está no formato \"%1\"").arg(QLatin1String(kTemplateFormat));
        return false;
    }
    try {
        // Filled apart from `out`, so a fault halfway leaves no mixture of old and new settings.
        Template t;
        t.title = root.value(QLatin1String("title")).toString();
        const QJsonObject page = root.value(QLatin1String("page")).toObject();
        const QString pageAt = QStringLiteral("page.");
        // Missing sides default to A4, 210 × 297 mm.
        t.page = QSizeF(numberIn(page, pageAt, QLatin1String("width"), 210, limits::kMinPageMm, limits::kMaxMm),
                        numberIn(page, pageAt, QLatin1String("height"), 297, limits::kMinPageMm, limits::kMaxMm));

        const QJsonObject print = root.value(QLatin1String("print")).toObject();
        t.print.showDialog = print.value(QLatin1String("dialog")).toBool(true);
        t.print.copies = wholeIn(print, QStringLiteral("print."), QLatin1String("copies"), 1, 1, limits::kMaxPrintCopies);
        t.print.printerName = print.value(QLatin1String("printer")).toString();

        t.master = root.value(QLatin1String("master")).toString();
        const QJsonObject grid = root.value(QLatin1String("grid")).toObject();
        const QString gridAt = QStringLiteral("grid.");
        auto gridNumber = [&](const char *key, double fallback, double min) {
            return numberIn(grid, gridAt, QLatin1String(key), fallback, min, limits::kMaxMm);
        };
        // Margins come before the cell sizes, whose defaults are what the margins leave of the
        // page.
        t.grid.left = gridNumber("left", 0, 0);
        t.grid.top = gridNumber("top", 0, 0);
        t.grid.columns = wholeIn(grid, gridAt, QLatin1String("columns"), 1, 1, limits::kMaxGridCells);
        t.grid.rows = wholeIn(grid, gridAt, QLatin1String("rows"), 1, 1, limits::kMaxGridCells);
        t.grid.width = cellSize(grid, QLatin1String("width"), t.page.width(), "page.width", t.grid.left, "grid.left");
        t.grid.height = cellSize(grid, QLatin1String("height"), t.page.height(), "page.height", t.grid.top, "grid.top");
        t.grid.gapX = gridNumber("gapX", 0, 0);
        t.grid.gapY = gridNumber("gapY", 0, 0);
        // Any value other than "down", or none, keeps the order across the page first.
        t.grid.downFirst = grid.value(QLatin1String("order")).toString() == QLatin1String("down");
        const QJsonObject heightFrom = grid.value(QLatin1String("heightFrom")).toObject();
        // Without "heightFrom" the expression has no parts and the scale is 1.
        t.heightFrom = parseExpression(heightFrom.value(QLatin1String("value")).toString());
        t.heightScale = numberIn(heightFrom, QStringLiteral("grid.heightFrom."), QLatin1String("scale"), 1,
                                 limits::kMinHeightScale, limits::kMaxHeightScale);

        if (root.contains(QLatin1String("copies"))) {
            // The default list of Template stays when the key is missing; a given list replaces it
            // and is not added to it.
            t.copies.clear();
            for (const QJsonValue &v : root.value(QLatin1String("copies")).toArray())
                t.copies << v.toString();
            const int cells = t.grid.columns * t.grid.rows;
            // A grid of 3 columns and 8 rows allows 1 to 24 entries. An empty list is refused, and
            // so is a value that is not a list, since toArray makes it empty.
            if (t.copies.isEmpty() || t.copies.size() > cells)
                throw BadTemplate{QStringLiteral("\"copies\" deve ter de 1 a %1 entradas, as células da grade (tem %2)")
                                      .arg(cells)
                                      .arg(t.copies.size())};
        }
        t.pageItems = itemsOf(root.value(QLatin1String("pageItems")), QLatin1String("pageItems"));
        t.cellItems = itemsOf(root.value(QLatin1String("cell")), QLatin1String("cell"));
        // Needs the page and the complete grid, gaps included. Coming after the items, it is
        // reported only when they hold no fault.
        checkGridFitsPage(t);
        // The last step that touches the caller's template, reached only when nothing above has
        // thrown.
        out = std::move(t);
    } catch (const BadTemplate &bad) {
        error = QStringLiteral("modelo inválido: %1").arg(bad.reason);
        return false;
    }
    return true;
}

} // namespace platform::report
