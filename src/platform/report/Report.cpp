/*
 * Loads a report template and fills it with data to give pages of drawing items. The Report object
 * keeps the template, the bound datasets and the last result; prepare() hands the first two to a
 * Preparer, which lives for one run. Its run() settles the page size, then sets the current row,
 * page and copy suffix before each emitItems() call, and the expressions and conditions evaluated
 * there read that state. A template must be loaded and its datasets bound before prepare(), or the
 * result lacks pages or field values.
 */
#include "platform/report/Report.h"

#include "platform/dataset/MemDataset.h"
#include "platform/paths.h"
#include "platform/report/Barcode.h"
#include "platform/report/Template.h"
#include "platform/report/ValueText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace platform::report {

using platform::dataset::Field;
using platform::dataset::MemDataset;

struct Report::Binding
{
    QString name;
    // Borrowed, not owned: the dataset must outlive the binding or be removed first.
    const MemDataset *dataset = nullptr;
    QHash<QString, QString> aliases; // lower-case alias -> field name
};

namespace {

// A field reference resolved for one preparation.
struct FieldRef
{
    const MemDataset *dataset = nullptr;
    const Field *field = nullptr;
    // A master field is read at the row being printed, other fields at their dataset's current
    // record.
    bool master = false;
};

QPainterPath borderPath(const QRectF &r, BorderStyle style, int teeth)
{
    QPainterPath p;
    if (style == BorderStyle::Square) {
        p.addRect(r);
        return p;
    }
    // A solid band along the top whose lower edge is waves or saw teeth pointing down.
    const double depth = r.height() * 0.4;
    const double solid = r.bottom() - depth;
    const double step = r.width() / teeth;
    p.moveTo(r.topLeft());
    p.lineTo(r.topRight());
    p.lineTo(r.right(), solid);
    // The outline has come along the top and down the right side, so the teeth are drawn from
    // right to left to end under the starting corner.
    for (int i = teeth - 1; i >= 0; --i) {
        const double x0 = r.left() + (i + 1) * step;
        const double x1 = r.left() + i * step;
        const double mid = (x0 + x1) / 2;
        if (style == BorderStyle::Triangular) {
            p.lineTo(mid, r.bottom());
            p.lineTo(x1, solid);
        } else {
            // A curve with two level control points goes three quarters of the way towards them.
            // They lie 1.33 depths below the solid edge, so the wave dips 0.9975 of the depth and
            // stays just inside the rectangle.
            p.cubicTo(x0 - step * 0.2, r.bottom() + depth * 0.33, x1 + step * 0.2, r.bottom() + depth * 0.33, x1, solid);
        }
    }
    p.closeSubpath();
    return p;
}

// Holds references to the caller's template and lists, so these must stay alive and unchanged
// until run() returns. The row, page and suffix members are the context that eval() reads.
class Preparer
{
public:
    Preparer(const Template &t, const std::vector<QString> &names, const std::vector<const MemDataset *> &sets,
             const std::vector<const QHash<QString, QString> *> &aliases)
        : m_t(t), m_names(names), m_sets(sets), m_aliases(aliases)
    {
    }

    PreparedReport run()
    {
        PreparedReport out;
        out.title = m_t.title;
        out.print = m_t.print;
        GridSpec grid = m_t.grid;
        QSizeF pageSize = m_t.page;
        if (!m_t.heightFrom.isEmpty()) {
            double h = 0;
            // The height comes from the data (typed by the user): one that no real roll or sheet has keeps the
            // template's own, so that no page is cut short, left without height or grown past the range, and
            // no cell runs off a sheet of fixed size.
            if (parseNumber(eval(m_t.heightFrom), h) && h > 0) {
                const double newHeight = h * m_t.heightScale;
                // With a single row the page follows the cell and keeps its margins: a page of 100
                // mm with a cell of 90 mm becomes 60 mm for a cell of 50 mm. With more rows the
                // sheet stays as it is and the taller cells must fit on it.
                const double newPage = grid.rows == 1 ? pageSize.height() - grid.height + newHeight : pageSize.height();
                if (newHeight >= limits::kMinCellMm && newHeight <= limits::kMaxMm && newPage >= limits::kMinPageMm &&
                    newPage <= limits::kMaxMm &&
                    gridEnd(grid.top, grid.rows, newHeight, grid.gapY) <= newPage + limits::kFitToleranceMm) {
                    // Page and cell height change together or not at all, since one without the
                    // other would break the layout just tested.
                    pageSize.setHeight(newPage);
                    grid.height = newHeight;
                }
            }
        }
        // Must be at least 1, because the record loop divides by it.
        const int perPage = grid.columns * grid.rows;
        auto cellOrigin = [&](int cell) {
            // With 3 columns and 2 rows, cell 3 is column 0, row 1 when filling across, and column
            // 1, row 1 when filling downwards.
            const int col = grid.downFirst ? cell / grid.rows : cell % grid.columns;
            const int row = grid.downFirst ? cell % grid.rows : cell / grid.columns;
            return QPointF(grid.left + col * (grid.width + grid.gapX), grid.top + row * (grid.height + grid.gapY));
        };

        if (!m_t.master.isEmpty()) {
            m_masterIndex = indexOf(m_t.master);
            const MemDataset *master = m_masterIndex < 0 ? nullptr : m_sets[size_t(m_masterIndex)];
            const int records = master && master->active() ? postedRecords(*master) : 0;
            // Rounds up: with 24 cells a page, 24 records give 1 page and 25 give 2. The total is
            // needed before the first item is made, as a text may print it. Without records there
            // are no pages at all, not even one with the page items.
            m_pages = records > 0 ? (records - 1) / perPage + 1 : 0;
            for (int r = 0; r < records; ++r) {
                if (r % perPage == 0) {
                    out.pages.append(PreparedPage{pageSize, {}});
                    m_page = int(out.pages.size());
                    // Set before the page items, so that master fields in them show the first
                    // record of their page.
                    m_row = r;
                    emitItems(m_t.pageItems, QPointF(), out.pages.last().items);
                }
                m_row = r;
                emitItems(m_t.cellItems, cellOrigin(r % perPage), out.pages.last().items);
            }
        } else {
            // Without a master there is one page, and the cell items are repeated once for each
            // entry of `copies`. The page items come first, while the suffix is still empty.
            m_pages = 1;
            m_page = 1;
            out.pages.append(PreparedPage{pageSize, {}});
            emitItems(m_t.pageItems, QPointF(), out.pages.last().items);
            for (int i = 0; i < m_t.copies.size(); ++i) {
                m_suffix = m_t.copies.at(i);
                emitItems(m_t.cellItems, cellOrigin(i), out.pages.last().items);
            }
            m_suffix.clear();
        }
        return out;
    }

private:
    static int postedRecords(const MemDataset &ds)
    {
        // A record still being inserted is not among them: labels are made of posted records.
        return ds.recordCount();
    }

    int indexOf(const QString &dataset) const
    {
        // Names are compared without regard to case, as in removeDataset(), so two bindings cannot
        // differ by case alone.
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(dataset, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    FieldRef resolve(const TextPart &part)
    {
        QString fieldName = part.field;
        // With the suffix "2", a field written "Price{n}" becomes "Price2". The replacement comes
        // before the cache key is built, so that each copy finds its own field.
        fieldName.replace(QLatin1String("{n}"), m_suffix);
        const QString key = part.dataset.toLower() + u'.' + fieldName.toLower();
        auto it = m_refs.constFind(key);
        if (it != m_refs.constEnd())
            return *it;
        FieldRef ref;
        const int index = indexOf(part.dataset);
        if (index >= 0) {
            ref.dataset = m_sets[size_t(index)];
            ref.master = index == m_masterIndex;
            // A name without an alias stands for itself.
            const QString real = m_aliases[size_t(index)]->value(fieldName.toLower(), fieldName);
            ref.field = ref.dataset->findField(real);
        }
        // Names that lead to no field are kept too, so a failed search is not repeated for each
        // label.
        m_refs.insert(key, ref);
        return ref;
    }

    QVariant valueOf(const FieldRef &ref) const
    {
        if (!ref.field || !ref.dataset->active())
            return {};
        try {
            // Reading by row leaves the master's own cursor where the caller put it.
            if (ref.master)
                return ref.dataset->valueAt(m_row, ref.field->index());
            return ref.field->value();
        } catch (const platform::Exception &) {
            return {}; // an empty dataset has no current record to read
        }
    }

    // `filled`, when given, is set when a text field's value fills its field to the last character (the field
    // may have cut it).
    QString eval(const Expression &e, bool *filled = nullptr)
    {
        QString out;
        for (const TextPart &p : e.parts) {
            switch (p.kind) {
            case TextPart::Literal:
                out += p.literal;
                break;
            case TextPart::Page:
                out += QString::number(m_page);
                break;
            case TextPart::Pages:
                out += QString::number(m_pages);
                break;
            case TextPart::Field: {
                const FieldRef ref = resolve(p);
                // An unknown field adds nothing to the text; the other parts are still joined.
                if (!ref.field)
                    break;
                const QVariant value = valueOf(ref);
                // Judged on the raw value, before formatting could change its length. The flag is
                // only ever raised, so the caller must start it at false.
                if (filled && ref.field->dataType() == platform::dataset::FieldType::String &&
                    fillsColumn(value.toString(), ref.field->size()))
                    *filled = true;
                // A format in the template goes before the field's own.
                out += formatValue(value, p.format.isEmpty() ? ref.field->displayFormat() : p.format);
                break;
            }
            }
        }
        return out;
    }

    bool holds(const Condition &c)
    {
        // Handled before the value is evaluated, as the answer comes from the nested conditions
        // alone. One that holds is enough; an empty list is false.
        if (c.op == Condition::Any)
            return std::any_of(c.any.begin(), c.any.end(), [this](const Condition &sub) { return holds(sub); });
        // Comparisons use the formatted text without outer blanks, so a value of blanks alone
        // counts as empty.
        const QString v = eval(c.value).trimmed();
        switch (c.op) {
        case Condition::Equals:
            // A missing operand reads as an empty text.
            return v == c.operands.value(0);
        case Condition::NotEquals:
            return v != c.operands.value(0);
        case Condition::In:
            return c.operands.contains(v);
        case Condition::NotIn:
            return !c.operands.contains(v);
        case Condition::Empty:
            return v.isEmpty();
        case Condition::NotEmpty:
            return !v.isEmpty();
        case Condition::NonZero: {
            double d = 0;
            return parseNumber(v, d) && d != 0;
        }
        case Condition::Zero: {
            double d = 0;
            // The exact opposite of NonZero: a text that is no number, an empty one included,
            // counts as zero.
            return !parseNumber(v, d) || d == 0;
        }
        case Condition::Any:
            break;
        }
        return false;
    }

    void emitItems(const QVector<ItemSpec> &specs, QPointF origin, QVector<DisplayItem> &into)
    {
        for (const ItemSpec &s : specs) {
            bool visible = true;
            // All conditions must hold; an item without conditions is shown.
            for (const Condition &c : s.visibleIf)
                visible = visible && holds(c);
            if (!visible)
                continue;
            DisplayItem d;
            d.kind = s.kind;
            d.name = s.name;
            d.rect = s.rect.translated(origin);
            d.font = s.font;
            d.hAlign = s.hAlign;
            d.vAlign = s.vAlign;
            d.wordWrap = s.wordWrap;
            d.shrinkToFit = s.shrinkToFit;
            d.color = s.color;
            d.fill = s.fill;
            d.lineWidth = s.lineWidth;
            d.radius = s.radius;
            switch (s.kind) {
            case ItemKind::Text:
                // An item with runs takes its text from them, and its own text expression is not
                // evaluated.
                if (s.runs.isEmpty()) {
                    d.text = eval(s.text);
                    break;
                }
                for (const RunSpec &r : s.runs) {
                    d.runs << TextRun{eval(r.text), r.sizePt, r.bold, r.risePt};
                    d.text += d.runs.last().text;
                }
                break;
            case ItemKind::Line:
                // The line is the diagonal of the rectangle, so a rectangle without height gives a
                // horizontal line and one without width a vertical line.
                d.line = QLineF(d.rect.topLeft(), d.rect.bottomRight());
                break;
            case ItemKind::Path:
                d.path = borderPath(d.rect, s.borderStyle, s.teeth);
                break;
            case ItemKind::Barcode: {
                bool filled = false;
                const QString data = eval(s.text, &filled).trimmed();
                // Leaves the switch and goes on with the next item, so a barcode without data puts
                // nothing on the page, not even an empty text.
                if (data.isEmpty())
                    continue;
                // A code a field may have cut is not the code it was: its text alone.
                if (filled) {
                    // Its symbology stays None, which makes placeBarcode() set the text and no
                    // bars.
                    EncodedBarcode cut;
                    cut.data = data;
                    placeBarcode(d, cut);
                    break;
                }
                // The key holds all that the encoding depends on: "3+ABC" is ABC as Code 128 with
                // its text shown. The rectangle is left out because the stored symbol is scaled
                // anew at each placement. Failed encodings are stored as well.
                const QString key = QString::number(int(s.symbology)) + (s.showText ? u'+' : u'-') + data;
                auto it = m_codes.constFind(key);
                if (it == m_codes.constEnd())
                    it = m_codes.insert(key, encodeBarcode(data, s.symbology, s.showText));
                placeBarcode(d, *it);
                break;
            }
            case ItemKind::Rect:
                break;
            }
            into.append(std::move(d));
        }
    }

    const Template &m_t;
    const std::vector<QString> &m_names;
    const std::vector<const MemDataset *> &m_sets;
    const std::vector<const QHash<QString, QString> *> &m_aliases;
    QHash<QString, FieldRef> m_refs;
    QHash<QString, EncodedBarcode> m_codes;
    int m_masterIndex = -1;
    int m_row = 0;
    int m_page = 0;
    int m_pages = 0;
    QString m_suffix;
};

} // namespace

QString templatePath(const QString &fileName)
{
    // A template that is not there still gives a path, which loadFromFile() then reports as not
    // found.
    return platform::findCaseInsensitive(platform::appPath(QStringLiteral("Report")), fileName);
}

Report::Report() = default;
Report::~Report() = default;

bool Report::loadFromFile(const QString &path)
{
    // The former template goes first, so a failed load leaves the report empty and not with the
    // old layout.
    clear();
    m_sourceName = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.exists()) {
        m_lastError = QStringLiteral("Modelo de relatório não encontrado: %1").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Não foi possível ler o modelo de relatório %1: %2").arg(path, f.errorString());
        return false;
    }
    return loadFromJson(f.readAll(), m_sourceName);
}

bool Report::loadFromJson(const QByteArray &utf8, const QString &sourceName)
{
    clear();
    m_sourceName = sourceName;
    // Parsed into an object of its own, so a template that fails half way never becomes the
    // report's.
    auto t = std::make_unique<Template>();
    QString error;
    if (!parseTemplate(utf8, *t, error)) {
        m_lastError = sourceName.isEmpty() ? error : QStringLiteral("%1: %2").arg(sourceName, error);
        return false;
    }
    m_template = std::move(t);
    return true;
}

void Report::clear()
{
    // The bound datasets are kept: another template can be loaded and prepared with the same data.
    m_template.reset();
    m_prepared = PreparedReport();
    m_lastError.clear();
    m_sourceName.clear();
}

bool Report::isEmpty() const
{
    return !m_template;
}

QString Report::title() const
{
    if (m_template && !m_template->title.isEmpty())
        return m_template->title;
    return m_sourceName;
}

void Report::setDataset(const QString &name, const MemDataset &dataset, const QStringList &fieldAliases)
{
    // Binding a name again replaces the earlier dataset and its aliases.
    removeDataset(name);
    Binding b;
    b.name = name;
    b.dataset = &dataset;
    for (const QString &line : fieldAliases) {
        // Lines read "alias=field" and are split at the first equals sign; one without the sign,
        // or with nothing before it, is skipped. When an alias comes twice, the later line wins.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        b.aliases.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    m_datasets.push_back(std::move(b));
}

void Report::removeDataset(const QString &name)
{
    std::erase_if(m_datasets, [&](const Binding &b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void Report::clearDatasets()
{
    m_datasets.clear();
}

const PreparedReport &Report::prepare()
{
    // Without a template the result is an empty report. The caller gets a reference to this
    // member, so the next prepare() or clear() changes what it sees.
    m_prepared = PreparedReport();
    if (!m_template)
        return m_prepared;
    std::vector<QString> names;
    std::vector<const MemDataset *> sets;
    std::vector<const QHash<QString, QString> *> aliases;
    for (const Binding &b : m_datasets) {
        names.push_back(b.name);
        sets.push_back(b.dataset);
        // Points into m_datasets, which must not change until run() has returned.
        aliases.push_back(&b.aliases);
    }
    Preparer p(*m_template, names, sets, aliases);
    m_prepared = p.run();
    if (m_prepared.title.isEmpty())
        m_prepared.title = title();
    return m_prepared;
}

} // namespace platform::report
