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

HAlign hAlignOf(const QString &s)
{
    if (s == QLatin1String("center"))
        return HAlign::Center;
    if (s == QLatin1String("right"))
        return HAlign::Right;
    return HAlign::Left;
}

VAlign vAlignOf(const QString &s)
{
    if (s == QLatin1String("middle"))
        return VAlign::Middle;
    if (s == QLatin1String("bottom"))
        return VAlign::Bottom;
    return VAlign::Top;
}

Condition conditionOf(const QJsonObject &o)
{
    Condition c;
    c.value = parseExpression(o.value(QLatin1String("value")).toString());
    auto list = [](const QJsonValue &v) {
        QStringList out;
        for (const QJsonValue &e : v.toArray())
            out << e.toString();
        return out;
    };
    if (o.contains(QLatin1String("any"))) {
        c.op = Condition::Any;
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

ItemSpec itemOf(const QJsonObject &o)
{
    ItemSpec it;
    const QString type = o.value(QLatin1String("type")).toString();
    it.name = o.value(QLatin1String("name")).toString();
    const double x = o.value(QLatin1String("x")).toDouble();
    const double y = o.value(QLatin1String("y")).toDouble();
    it.rect = QRectF(x, y, o.value(QLatin1String("w")).toDouble(), o.value(QLatin1String("h")).toDouble());
    it.color = colorOf(o.value(QLatin1String("color")), Qt::black);
    if (o.contains(QLatin1String("stroke")))
        it.color = colorOf(o.value(QLatin1String("stroke")), Qt::black);
    it.fill = colorOf(o.value(QLatin1String("fill")), QColor());
    it.lineWidth = o.value(QLatin1String("lineWidth")).toDouble();
    it.radius = o.value(QLatin1String("radius")).toDouble();

    if (type == QLatin1String("text")) {
        it.kind = ItemKind::Text;
        it.text = parseExpression(o.value(QLatin1String("text")).toString());
        const QJsonObject f = o.value(QLatin1String("font")).toObject();
        if (f.contains(QLatin1String("family")))
            it.font.family = f.value(QLatin1String("family")).toString();
        it.font.sizePt = f.value(QLatin1String("size")).toDouble(10);
        it.font.bold = f.value(QLatin1String("bold")).toBool();
        it.font.italic = f.value(QLatin1String("italic")).toBool();
        it.hAlign = hAlignOf(o.value(QLatin1String("align")).toString());
        it.vAlign = vAlignOf(o.value(QLatin1String("valign")).toString());
        it.wordWrap = o.value(QLatin1String("wrap")).toBool();
        it.shrinkToFit = o.value(QLatin1String("fit")).toBool();
        for (const QJsonValue &v : o.value(QLatin1String("runs")).toArray()) {
            const QJsonObject r = v.toObject();
            RunSpec run;
            run.text = parseExpression(r.value(QLatin1String("text")).toString());
            run.sizePt = r.value(QLatin1String("size")).toDouble(it.font.sizePt);
            run.bold = r.value(QLatin1String("bold")).toBool(it.font.bold);
            run.risePt = r.value(QLatin1String("rise")).toDouble();
            it.runs << run;
        }
    } else if (type == QLatin1String("rect")) {
        it.kind = ItemKind::Rect;
        if (!o.contains(QLatin1String("lineWidth")) && !it.fill.isValid())
            it.lineWidth = 0.2;
    } else if (type == QLatin1String("line")) {
        it.kind = ItemKind::Line;
    } else if (type == QLatin1String("barcode")) {
        it.kind = ItemKind::Barcode;
        it.text = parseExpression(o.value(QLatin1String("data")).toString());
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
        const QString s = o.value(QLatin1String("style")).toString();
        if (s == QLatin1String("square"))
            it.borderStyle = BorderStyle::Square;
        else if (s == QLatin1String("wavy"))
            it.borderStyle = BorderStyle::Wavy;
        else if (s == QLatin1String("triangular"))
            it.borderStyle = BorderStyle::Triangular;
        else
            throw BadTemplate{QStringLiteral("borda \"%1\" desconhecida").arg(s)};
        it.teeth = qMax(1, o.value(QLatin1String("teeth")).toInt(12));
        if (!it.fill.isValid() && !o.contains(QLatin1String("fill")))
            it.fill = QColor(QStringLiteral("#d71920"));
    } else {
        throw BadTemplate{QStringLiteral("item de tipo \"%1\" desconhecido").arg(type)};
    }

    const QJsonValue vis = o.value(QLatin1String("visibleIf"));
    if (vis.isObject())
        it.visibleIf << conditionOf(vis.toObject());
    for (const QJsonValue &c : vis.toArray())
        it.visibleIf << conditionOf(c.toObject());
    return it;
}

QVector<ItemSpec> itemsOf(const QJsonValue &v)
{
    QVector<ItemSpec> out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            throw BadTemplate{QStringLiteral("item que não é um objeto")};
        out << itemOf(e.toObject());
    }
    return out;
}

} // namespace

Expression parseExpression(const QString &text)
{
    Expression e;
    QString literal;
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
        if ((c == u'[' || c == u']') && i + 1 < text.size() && text.at(i + 1) == c) {
            literal += c;
            ++i;
            continue;
        }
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
            const qsizetype bar = inner.indexOf(u'|');
            const QString ref = (bar < 0 ? inner : inner.left(bar)).trimmed();
            const qsizetype dot = ref.indexOf(u'.');
            if (dot <= 0) { // not a field reference: keep the brackets as written
                literal += text.mid(i, close - i + 1);
                i = close;
                continue;
            }
            p.kind = TextPart::Field;
            p.dataset = ref.left(dot).trimmed();
            p.field = ref.mid(dot + 1).trimmed();
            if (bar >= 0)
                p.format = inner.mid(bar + 1).trimmed();
        }
        flush();
        e.parts << p;
        i = close;
    }
    flush();
    return e;
}

bool parseTemplate(const QByteArray &utf8, Template &out, QString &error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &pe);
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
        Template t;
        t.title = root.value(QLatin1String("title")).toString();
        const QJsonObject page = root.value(QLatin1String("page")).toObject();
        t.page = QSizeF(page.value(QLatin1String("width")).toDouble(210), page.value(QLatin1String("height")).toDouble(297));
        if (t.page.width() <= 0 || t.page.height() <= 0)
            throw BadTemplate{QStringLiteral("tamanho de página inválido")};

        const QJsonObject print = root.value(QLatin1String("print")).toObject();
        t.print.showDialog = print.value(QLatin1String("dialog")).toBool(true);
        t.print.copies = qMax(1, print.value(QLatin1String("copies")).toInt(1));
        t.print.printerName = print.value(QLatin1String("printer")).toString();

        t.master = root.value(QLatin1String("master")).toString();
        const QJsonObject grid = root.value(QLatin1String("grid")).toObject();
        t.grid.left = grid.value(QLatin1String("left")).toDouble();
        t.grid.top = grid.value(QLatin1String("top")).toDouble();
        t.grid.columns = grid.value(QLatin1String("columns")).toInt(1);
        t.grid.rows = grid.value(QLatin1String("rows")).toInt(1);
        t.grid.width = grid.value(QLatin1String("width")).toDouble(t.page.width() - t.grid.left);
        t.grid.height = grid.value(QLatin1String("height")).toDouble(t.page.height() - t.grid.top);
        t.grid.gapX = grid.value(QLatin1String("gapX")).toDouble();
        t.grid.gapY = grid.value(QLatin1String("gapY")).toDouble();
        t.grid.downFirst = grid.value(QLatin1String("order")).toString() == QLatin1String("down");
        if (t.grid.columns < 1 || t.grid.rows < 1 || t.grid.width <= 0 || t.grid.height <= 0)
            throw BadTemplate{QStringLiteral("grade de etiquetas inválida")};
        const QJsonObject heightFrom = grid.value(QLatin1String("heightFrom")).toObject();
        t.heightFrom = parseExpression(heightFrom.value(QLatin1String("value")).toString());
        t.heightScale = heightFrom.value(QLatin1String("scale")).toDouble(1);

        if (root.contains(QLatin1String("copies"))) {
            t.copies.clear();
            for (const QJsonValue &v : root.value(QLatin1String("copies")).toArray())
                t.copies << v.toString();
            if (t.copies.isEmpty() || t.copies.size() > t.grid.columns * t.grid.rows)
                throw BadTemplate{QStringLiteral("cópias não cabem na grade")};
        }
        t.pageItems = itemsOf(root.value(QLatin1String("pageItems")));
        t.cellItems = itemsOf(root.value(QLatin1String("cell")));
        out = std::move(t);
    } catch (const BadTemplate &bad) {
        error = QStringLiteral("modelo inválido: %1").arg(bad.reason);
        return false;
    }
    return true;
}

} // namespace platform::report
