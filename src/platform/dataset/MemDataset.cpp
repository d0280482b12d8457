/*
 * Keeps a table of typed values in memory, with a cursor on the current row and one buffer for the
 * record being inserted or edited. Field reads and writes go through the owning dataset: while a
 * record is pending they use the buffer, otherwise reads come from the row under the cursor and
 * writes are refused. Values are converted to the field's type on the way in, and post() moves the
 * buffer into the rows. Moving the cursor or starting another record posts a pending one first,
 * while cancel(), close() and emptyDataSet() drop it. Fields must be defined before
 * createDataSet(), which fixes the row width.
 */
#include "platform/dataset/MemDataset.h"

#include "platform/format.h"

#include <cmath>
#include <limits>

#include <QRegularExpression>
#include <utility>
#include <algorithm>

namespace platform::dataset {

namespace {

QString stateName(DataSetState state)
{
    switch (state) {
    case DataSetState::Inactive:
        return QStringLiteral("inativo");
    case DataSetState::Browse:
        return QStringLiteral("navegação");
    case DataSetState::Insert:
        return QStringLiteral("inserção");
    case DataSetState::Edit:
        return QStringLiteral("edição");
    }
    return {};
}

// A number typed with either decimal separator ("1,5" or "1.5"); thousands separators are not accepted
// because "1.234" would be ambiguous.
bool parseNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.replace(u',', u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

// ---- Field ----------------------------------------------------------------------------------------------

bool Field::isNull() const
{
    return !m_owner->currentValue(m_index).isValid();
}

QVariant Field::value() const
{
    return m_owner->currentValue(m_index);
}

void Field::setValue(const QVariant &value)
{
    m_owner->setCurrentValue(m_index, value);
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid())
        return {};
    switch (m_type) {
    // The pattern strips trailing zeros and then a point left bare: "2.500" becomes "2.5" and
    // "10.000" becomes "10", the zero before the point being kept because it is not at the end.
    case FieldType::Float:
        return formatFixed(v.toDouble(), 15, u'.').remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

// Null reads as 0. A Float is rounded with halves going away from zero (2.5 gives 3, -2.5 gives
// -3), and a String must be a whole number once trimmed, so an empty one throws ConversionError.
qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    if (m_type == FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    if (m_type == FieldType::String) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
        return n;
    }
    return v.toLongLong();
}

// Null reads as 0.0, but an empty or non-numeric String throws ConversionError. Text may use a
// comma or a point as its decimal separator.
double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    if (m_type == FieldType::String) {
        double d = 0;
        if (!parseNumber(v.toString(), d))
            throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return v.isValid() && v.toBool();
}

// A null field gives an invalid QDateTime, which the caller can test with isValid().
QDateTime Field::asDateTime() const
{
    return value().toDateTime();
}

QString Field::displayText() const
{
    return MemDataset::displayTextOf(*this, value());
}

// ---- MemDataset -----------------------------------------------------------------------------------------

MemDataset::MemDataset(QObject *parent) : QObject(parent) {}

MemDataset::~MemDataset() = default;

// The new field's index is its position in m_fields, which is also its column within a row. The
// reference stays good while more fields are added, because the vector holds pointers;
// clearFields() ends it. Names differing only in case count as duplicates.
Field &MemDataset::addField(const QString &name, FieldType type, int size)
{
    if (active())
        throw DatasetError(QStringLiteral("Não é possível definir campos com o conjunto de dados aberto"));
    if (findField(name))
        throw DatasetError(QStringLiteral("Campo '%1' já definido").arg(name));
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, type, size, int(m_fields.size()))));
    return *m_fields.back();
}

void MemDataset::Records::clear(int width)
{
    m_values.clear();
    m_width = size_t(width);
    m_count = 0;
}

// Rows lie end to end in one vector: at width 4, row 2 starts at element 8. The caller's values
// are moved from, so it must not read them afterwards. A list of another length still makes a full
// row, with missing values null and surplus ones ignored, since a row of any other length would
// shift the ones after it.
void MemDataset::Records::insert(int row, QVector<QVariant> &values)
{
    const auto at = m_values.begin() + qsizetype(size_t(row) * m_width);
    if (size_t(values.size()) == m_width) {
        m_values.insert(at, std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    } else {
        const auto first = m_values.insert(at, m_width, QVariant());
        for (size_t i = 0; i < m_width && i < size_t(values.size()); ++i)
            first[qsizetype(i)] = std::move(values[qsizetype(i)]);
    }
    ++m_count;
}

void MemDataset::Records::erase(int row)
{
    const auto first = m_values.begin() + qsizetype(size_t(row) * m_width);
    m_values.erase(first, first + qsizetype(m_width));
    --m_count;
}

// Opens the dataset empty, dropping rows and any pending record if it was already open. The row
// width is taken from the fields defined at this moment. reset is emitted even while controls are
// disabled; only the scroll signal is held back.
void MemDataset::createDataSet()
{
    m_rows.clear(fieldCount());
    m_buffer.clear();
    m_state = DataSetState::Browse;
    m_cursor = -1;
    m_eof = m_bof = true;
    emit reset();
    emitScroll();
}

// A pending record is discarded, not posted. The field definitions stay, so createDataSet() can
// open the dataset again.
void MemDataset::close()
{
    m_rows.clear(fieldCount());
    m_buffer.clear();
    m_state = DataSetState::Inactive;
    m_cursor = -1;
    m_eof = m_bof = true;
    emit reset();
}

// Closes first because the stored rows are laid out by the fields. Pointers and references to
// fields obtained earlier are dead after this.
void MemDataset::clearFields()
{
    close();
    m_fields.clear();
}

Field *MemDataset::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &MemDataset::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatasetError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return *f;
}

int MemDataset::recordCount() const
{
    return m_rows.size();
}

// Counts from 1 and gives 0 when there is no current row. During an insertion it is the place the
// new record will take: appending to three rows gives 4, although the cursor has not moved yet.
int MemDataset::recNo() const
{
    if (m_state == DataSetState::Insert)
        return m_insertAt + 1;
    return m_cursor + 1;
}

void MemDataset::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    if (m_rows.empty())
        return;
    // Out-of-range numbers go to the nearest end: with three rows, 99 puts the cursor on index 2
    // and 0 puts it on index 0. The size is read after checkBrowseMode(), so a record just posted
    // counts.
    m_cursor = std::clamp(recNo, 1, m_rows.size()) - 1;
    m_bof = m_eof = false;
    emitScroll();
}

void MemDataset::first()
{
    checkActive();
    checkBrowseMode();
    m_cursor = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emitScroll();
}

void MemDataset::last()
{
    checkActive();
    checkBrowseMode();
    m_cursor = m_rows.size() - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    emitScroll();
}

// m_eof is set only by a call that finds no further row, and the cursor then stays on the last
// one. With two rows, the first call moves from index 0 to 1 and the second sets m_eof, so a loop
// running until the end also handles the last row.
void MemDataset::next()
{
    checkActive();
    checkBrowseMode();
    if (m_cursor + 1 < m_rows.size()) {
        ++m_cursor;
        m_bof = false;
        m_eof = false;
        emitScroll();
    } else {
        m_eof = true;
    }
}

// Mirrors next(): reaching index 0 does not set m_bof; only a further call from there does,
// leaving the cursor where it is and sending no scroll signal.
void MemDataset::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_cursor > 0) {
        --m_cursor;
        m_bof = false;
        m_eof = false;
        emitScroll();
    } else {
        m_bof = true;
    }
}

// The pending record must be posted before newBuffer(), which would otherwise wipe its values.
void MemDataset::append()
{
    checkActive();
    checkBrowseMode();
    newBuffer();
    beginAppend();
}

// Leaves m_cursor on the old row, so cancel() can return to it. It does not prepare m_buffer:
// append() does that beforehand, and the moving appendRecord() works on the caller's list instead.
void MemDataset::beginAppend()
{
    m_insertAt = m_rows.size();
    m_state = DataSetState::Insert;
    m_eof = true;
    emitScroll();
}

void MemDataset::insert()
{
    checkActive();
    checkBrowseMode();
    newBuffer();
    // The new record goes before the current row, which moves down one place when it is posted.
    // Without a current row it goes to index 0.
    m_insertAt = m_cursor < 0 ? 0 : m_cursor;
    m_state = DataSetState::Insert;
    emitScroll();
}

// Does nothing when a record is already pending, so values written so far survive a second call.
// On an empty dataset it starts an append instead, there being no row to edit.
void MemDataset::edit()
{
    checkActive();
    if (m_state == DataSetState::Insert || m_state == DataSetState::Edit)
        return;
    if (m_rows.empty()) {
        append();
        return;
    }
    // The row is copied, not moved: the stored values must remain for valueAt() and for cancel().
    m_buffer.resize(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        m_buffer[i] = m_rows.at(m_cursor, i);
    m_state = DataSetState::Edit;
}

void MemDataset::post()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        finishInsert(m_buffer);
    } else if (m_state == DataSetState::Edit) {
        // The moved-from buffer is not read again before it is refilled: in Browse state
        // currentValue() reads the rows, and edit(), append() and insert() fill it anew.
        for (int i = 0; i < fieldCount() && i < m_buffer.size(); ++i)
            m_rows.at(m_cursor, i) = std::move(m_buffer[i]);
        m_state = DataSetState::Browse;
        emitChanged(m_cursor);
    } else {
        throw DatasetError(QStringLiteral("O conjunto de dados não está em edição ou inserção"));
    }
}

// Since an insertion never moved the cursor, the earlier row becomes current again. Only then is a
// scroll signal needed, because an edit was already on that row. In the other states the call does
// nothing.
void MemDataset::cancel()
{
    if (m_state == DataSetState::Insert || m_state == DataSetState::Edit) {
        const bool wasInsert = m_state == DataSetState::Insert;
        m_state = DataSetState::Browse;
        m_buffer.clear();
        if (wasInsert) {
            m_eof = m_bof = m_rows.empty();
            emitScroll();
        }
    }
}

void MemDataset::deleteRecord()
{
    checkActive();
    // A record still being inserted has no stored row, so deleting it only means abandoning it;
    // the row under the cursor stays.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (m_rows.empty() || m_cursor < 0)
        return;
    m_rows.erase(m_cursor);
    // The row after the deleted one slides into its index and becomes current. Deleting the last
    // of three rows leaves the cursor at 2 with two rows left, so it steps back to 1; deleting the
    // only row gives -1.
    if (m_cursor >= m_rows.size())
        m_cursor = m_rows.size() - 1;
    m_eof = m_bof = m_rows.empty();
    emitChanged(-1);
    emitScroll();
}

// Removes the rows but keeps the dataset open with its fields. A pending record is discarded too.
// Unlike createDataSet(), it holds the reset signal back while controls are disabled.
void MemDataset::emptyDataSet()
{
    checkActive();
    m_rows.clear(fieldCount());
    m_buffer.clear();
    m_state = DataSetState::Browse;
    m_cursor = -1;
    m_eof = m_bof = true;
    if (m_disableCount > 0)
        m_pendingSignals = true;
    else
        emit reset();
    emitScroll();
}

void MemDataset::reserve(int records)
{
    if (records > 0)
        m_rows.reserve(records);
}

void MemDataset::finishInsert(QVector<QVariant> &values)
{
    // The pending values become the record: moved, not copied.
    m_rows.insert(m_insertAt, values);
    // The row is stored and the state is back to Browse before the signals go out, so a handler
    // that reads the current record gets the new one.
    m_cursor = m_insertAt;
    m_state = DataSetState::Browse;
    m_bof = m_eof = false;
    emitChanged(-1);
    emitScroll();
}

// Fields beyond the given values stay null, and values beyond the fields are ignored. When a value
// cannot be converted, the exception leaves the dataset inserting, with the earlier values in the
// buffer, until it is posted or cancelled.
void MemDataset::appendRecord(const QVector<QVariant> &values)
{
    append();
    for (int i = 0; i < values.size() && i < int(m_fields.size()); ++i)
        setCurrentValue(i, values[i]);
    post();
}

void MemDataset::appendRecord(QVector<QVariant> &&values)
{
    // The same steps as the copying form, with the values converted where they are and moved in.
    checkActive();
    checkBrowseMode();
    beginAppend();
    // Missing values become null and surplus ones are cut off, so finishInsert() gets a list of
    // exactly one row's width.
    values.resize(fieldCount());
    // Declared outside the try so that the handler knows how many values were converted: if the
    // third one fails, i is 2 and fields 0 and 1 are kept.
    int i = 0;
    try {
        for (; i < fieldCount(); ++i)
            coerceInPlace(*m_fields[size_t(i)], values[i]);
    } catch (...) {
        // Left inserting with the values converted so far, as a failed field write leaves a record.
        newBuffer();
        for (int done = 0; done < i; ++done)
            m_buffer[done] = std::move(values[done]);
        throw;
    }
    finishInsert(values);
}

void MemDataset::coerceInPlace(const Field &field, QVariant &value) const
{
    // The values a row writer gives most often are kept as they are when they already are what the field
    // holds (what coerce() would give); anything else is converted.
    const int type = value.typeId();
    if (field.dataType() == FieldType::String && type == QMetaType::QString) {
        // The length is read through constData() so that a text that fits is not detached from a
        // shared copy; only one to be cut is opened for writing. With size 4, "ABCDEF" becomes
        // "ABCD".
        if (field.size() > 0 && static_cast<const QString *>(value.constData())->size() > field.size())
            static_cast<QString *>(value.data())->truncate(field.size());
        return;
    }
    // A NaN or infinite double does not qualify here and goes on to coerce(), which throws for it.
    if ((field.dataType() == FieldType::Float && type == QMetaType::Double && std::isfinite(*static_cast<const double *>(value.constData())))
        || (field.dataType() == FieldType::Integer && type == QMetaType::Int))
        return;
    value = coerce(field, value);
}

// Calls nest: signals resume only after as many enableControls() calls. Meanwhile changes and
// scrolls are merely noted as pending.
void MemDataset::disableControls()
{
    ++m_disableCount;
}

void MemDataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingSignals) {
        // However many signals were held back, listeners get one reset and one scroll. The flag is
        // cleared first, so a handler that disables and enables controls again does not repeat
        // them. A surplus call is ignored above and cannot take the count below zero.
        m_pendingSignals = false;
        emit reset();
        emit afterScroll();
    }
}

// Reads the stored row, not the buffer: a row being edited shows its old values here until post(),
// and a record being inserted is not reachable. Positions outside the table give an invalid value.
QVariant MemDataset::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_rows.at(row, fieldIndex);
}

QString MemDataset::displayTextAt(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return {};
    return displayTextOf(*m_fields[size_t(fieldIndex)], valueAt(row, fieldIndex));
}

QString MemDataset::displayTextOf(const Field &field, const QVariant &v)
{
    if (!v.isValid())
        return {};
    switch (field.dataType()) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
        // A display format applies only to the numeric types and takes precedence. Without one, a
        // Float loses its trailing zeros and then a bare comma: "2,500" becomes "2,5".
        if (!field.displayFormat().isEmpty())
            return formatFloat(field.displayFormat(), v.toDouble());
        if (field.dataType() == FieldType::Float)
            return formatFixed(v.toDouble(), 15, u',').remove(QRegularExpression(QStringLiteral(",?0+$")));
        return v.toString();
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case FieldType::String:
        return v.toString();
    }
    return v.toString();
}

// Writes straight into a stored row, whatever the state and without moving the cursor. Positions
// outside the table are ignored, and a value that cannot be converted throws before the row is
// touched.
void MemDataset::setValueAt(int row, int fieldIndex, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return;
    m_rows.at(row, fieldIndex) = coerce(*m_fields[size_t(fieldIndex)], value);
    // The row being edited also has a copy in the buffer; without this, post() would put the old
    // value back.
    if (m_state == DataSetState::Edit && row == m_cursor)
        m_buffer[fieldIndex] = m_rows.at(row, fieldIndex);
    emitChanged(row);
}

// Turns a value into the type its field stores, or throws ConversionError naming the field. Null
// stays null for every type. Blank text becomes null in number fields, stays text in String
// fields, counts as false in Boolean fields and is an error in date fields.
QVariant MemDataset::coerce(const Field &field, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const auto badValue = [&](const char *kind) {
        return ConversionError(QStringLiteral("'%1' não é um valor %2 válido para o campo '%3'")
                                   .arg(value.toString(), QString::fromUtf8(kind), field.fieldName()));
    };
    switch (field.dataType()) {
    case FieldType::String: {
        QString s = value.typeId() == QMetaType::Double ? formatFixed(value.toDouble(), 15, u'.').remove(
                                                              QRegularExpression(QStringLiteral("\\.?0+$")))
                                                        : value.toString();
        if (field.size() > 0 && s.size() > field.size())
            s.truncate(field.size());
        return s;
    }
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qint64 n = 0;
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            n = t.toLongLong(&ok);
            if (!ok)
                throw badValue("inteiro");
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // Checked before rounding because llround has no defined result outside the 64-bit
            // range, which ends a little above 9.22e18.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                throw badValue("inteiro");
            n = qint64(std::llround(d));
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                throw badValue("inteiro");
        }
        if (field.dataType() == FieldType::Integer) {
            // Text and doubles were read as 64-bit numbers, so 3000000000 gets this far and is
            // refused here for an Integer field, while a LargeInt field keeps it.
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw badValue("inteiro");
            return int(n);
        }
        return n;
    }
    case FieldType::Float: {
        double d = 0;
        if (value.typeId() == QMetaType::QString) {
            if (value.toString().trimmed().isEmpty())
                return {};
            if (!parseNumber(value.toString(), d))
                throw badValue("numérico");
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                throw badValue("numérico");
        }
        return d;
    }
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            // Case and surrounding spaces do not matter, so " s " is true. Text outside these four
            // words is false, not an error: "sim" gives false.
            const QString t = value.toString().trimmed().toUpper();
            return t == QLatin1String("TRUE") || t == QLatin1String("S") || t == QLatin1String("1")
                || t == QLatin1String("T");
        }
        return value.toBool();
    case FieldType::Date:
    case FieldType::DateTime: {
        QDateTime dt;
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            // The forms are tried in turn: day-first with a time, day-first alone (taken as
            // midnight), then ISO. "05/03/2024" fails the first, matches the second and means 5
            // March.
            dt = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(t, QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                throw badValue("de data");
        } else if (value.typeId() == QMetaType::QDate) {
            dt = QDateTime(value.toDate(), QTime(0, 0));
        } else {
            dt = value.toDateTime();
        }
        // A Date field keeps midnight only, so two values of the same day compare equal whatever
        // time they arrived with.
        if (field.dataType() == FieldType::Date)
            dt.setTime(QTime(0, 0));
        return dt;
    }
    }
    return value;
}

// This is where field reads switch between the pending record and the stored row. With no current
// row, or when closed, the result is an invalid value, which the fields report as null.
QVariant MemDataset::currentValue(int fieldIndex) const
{
    if (m_state == DataSetState::Insert || m_state == DataSetState::Edit)
        return m_buffer.value(fieldIndex);
    if (m_cursor < 0 || m_cursor >= m_rows.size() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_rows.at(m_cursor, fieldIndex);
}

void MemDataset::setCurrentValue(int fieldIndex, const QVariant &value)
{
    if (m_state != DataSetState::Insert && m_state != DataSetState::Edit)
        throw DatasetError(QStringLiteral("O conjunto de dados não está em edição ou inserção (estado: %1)")
                               .arg(stateName(m_state)));
    // Conversion comes before the assignment, so a refused value leaves the buffer's previous one.
    // No signal is sent; listeners hear of the change when the record is posted.
    m_buffer[fieldIndex] = coerce(*m_fields[size_t(fieldIndex)], value);
}

void MemDataset::newBuffer()
{
    // The block of the previous record's values is used again: a list appended row by row allocates once.
    m_buffer.fill(QVariant(), fieldCount());
}

// Saves a pending record instead of refusing the operation. Callers must read the cursor and row
// count after this call, since posting an insertion changes both.
void MemDataset::checkBrowseMode()
{
    if (m_state == DataSetState::Insert || m_state == DataSetState::Edit)
        post();
}

void MemDataset::checkActive() const
{
    if (!active())
        throw DatasetError(QStringLiteral("Operação não permitida com o conjunto de dados fechado"));
}

void MemDataset::emitScroll()
{
    if (m_disableCount > 0) {
        m_pendingSignals = true;
        return;
    }
    emit afterScroll();
}

// A row number means that row's values changed; -1 means rows were added or removed, so row
// positions may have shifted.
void MemDataset::emitChanged(int row)
{
    if (m_disableCount > 0) {
        m_pendingSignals = true;
        return;
    }
    emit dataChanged(row);
}

// Makes the dataset ready for field writes without disturbing a record already pending. A closed
// dataset throws DatasetError from edit(), and an empty one gets a new record.
void EditarDataSet(MemDataset &dataset)
{
    if (dataset.state() != DataSetState::Edit && dataset.state() != DataSetState::Insert)
        dataset.edit();
}

} // namespace platform::dataset
