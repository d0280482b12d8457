#pragma once
// An in-memory table of typed records with a cursor, as the windows keep their label rows, print rows and
// search results: fields found by name without regard to case, strings cut to their field size, browse,
// insert and edit states, and a scroll signal for whatever follows the current record.
//
// States follow what the windows rely on: append() or insert() first posts a pending insert or edit; moving
// the cursor posts too; reading a field while a record is being inserted or edited reads the pending values;
// editing an empty dataset appends its first record.
#include "platform/error.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace platform::dataset {

enum class FieldType { String, Integer, LargeInt, Float, Boolean, Date, DateTime };

enum class DataSetState { Inactive, Browse, Insert, Edit };

// A dataset fault that is the program's, not the user's (a field that does not exist, a post outside
// insert or edit).
class DatasetError : public platform::Exception
{
public:
    using Exception::Exception;
};

class MemDataset;

// One field of a dataset. Reading gives the value of the current record (or of the record being inserted
// or edited); writing needs insert or edit state.
class Field
{
public:
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    int index() const { return m_index; }

    // Grid title; empty means the field name.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    // A number pattern such as "#,##0.00" (pt-BR separators in the text); empty: plain text of the value.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    bool isNull() const;
    QVariant value() const;
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

    // Conversions as the windows use them: a null reads as "", 0, 0.0 or false.
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    void setAsString(const QString &value) { setValue(value); }
    void setAsInteger(int value) { setValue(value); }
    void setAsLargeInt(qint64 value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }

    // The value as a grid or report shows it: numbers through the display format, dates dd/mm/yyyy.
    QString displayText() const;

private:
    friend class MemDataset;
    Field(MemDataset *owner, QString name, FieldType type, int size, int index)
        : m_owner(owner), m_name(std::move(name)), m_type(type), m_size(size), m_index(index)
    {
    }

    MemDataset *m_owner;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_index;
    QString m_displayLabel;
    QString m_displayFormat;
    bool m_visible = true;
};

class MemDataset : public QObject
{
    Q_OBJECT
public:
    explicit MemDataset(QObject *parent = nullptr);
    ~MemDataset() override;

    // Field definitions; only while the dataset is inactive. `size` is the text length for strings.
    Field &addField(const QString &name, FieldType type, int size = 0);
    // Makes the dataset active and empty with the defined fields.
    void createDataSet();
    // Back to inactive, records dropped; field definitions stay.
    void close();
    // Drops every record and every field definition.
    void clearFields();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }

    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) { return *m_fields.at(size_t(index)); }
    const Field &field(int index) const { return *m_fields.at(size_t(index)); }
    // nullptr when there is no such field (names compared without regard to case).
    Field *findField(const QString &name) const;
    // Throws DatasetError "Campo 'X' não encontrado" when there is no such field.
    Field &fieldByName(const QString &name) const;

    // Cursor. recNo() is 1-based; 0 on an empty dataset.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Editing.
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    // Deletes the current record (the framework's Delete); nothing on an empty dataset.
    void deleteRecord();
    void emptyDataSet();
    // Room for this many records in all, so a long list appended at once is not moved again and again.
    void reserve(int records);
    // Appends a record with these values (field order) and posts it.
    void appendRecord(const QVector<QVariant> &values);
    // The same, the values moved in (a long list appended record by record copies none of them).
    void appendRecord(QVector<QVariant> &&values);

    // While disabled, the scroll and change signals are held back; the last enable sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Direct read of a posted record, for grids and reports; row is 0-based.
    QVariant valueAt(int row, int fieldIndex) const;
    // The text a grid shows for a posted record's value (display format, pt-BR numbers and dates).
    QString displayTextAt(int row, int fieldIndex) const;
    // Writes a posted record directly (a grid's edit); posts nothing else.
    void setValueAt(int row, int fieldIndex, const QVariant &value);

    // A value converted and cut as the field keeps it.
    QVariant coerce(const Field &field, const QVariant &value) const;

signals:
    // The current record changed (cursor moved, or records added or removed).
    void afterScroll();
    // Records were added, removed or changed, or the dataset was opened or closed; `row` is the 0-based
    // row that changed, or -1 when more than one may have.
    void dataChanged(int row);
    // The whole dataset changed (opened, closed, emptied, controls enabled again).
    void reset();

private:
    friend class Field;
    QVariant currentValue(int fieldIndex) const;
    static QString displayTextOf(const Field &field, const QVariant &value);
    void setCurrentValue(int fieldIndex, const QVariant &value);
    void checkBrowseMode();
    // Empty pending values for an append or insert.
    void newBuffer();
    // An append's steps before and after its values are set.
    void beginAppend();
    void finishInsert(QVector<QVariant> &values);
    // coerce() where the value lies.
    void coerceInPlace(const Field &field, QVariant &value) const;
    void checkActive() const;
    void emitScroll();
    void emitChanged(int row);

    // The posted records one after another in one block, a record's values in field order: adding or
    // dropping a long list costs no allocation per record.
    class Records
    {
    public:
        void clear(int width);
        int size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        void reserve(int records) { m_values.reserve(size_t(records) * m_width); }
        const QVariant &at(int row, int field) const { return m_values[size_t(row) * m_width + size_t(field)]; }
        QVariant &at(int row, int field) { return m_values[size_t(row) * m_width + size_t(field)]; }
        // A record at `row` made of `values`, which are moved in.
        void insert(int row, QVector<QVariant> &values);
        void erase(int row);

    private:
        std::vector<QVariant> m_values;
        size_t m_width = 0;
        int m_count = 0;
    };

    std::vector<std::unique_ptr<Field>> m_fields;
    Records m_rows;
    QVector<QVariant> m_buffer; // pending values while inserting or editing
    DataSetState m_state = DataSetState::Inactive;
    int m_cursor = -1;        // 0-based current row, -1 when empty
    int m_insertAt = -1;      // where a pending insert goes
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingSignals = false;
};

// Holds a dataset's signals back for a scope (a list added at once tells its grid once), also when the
// scope ends by an exception.
class DisabledControls
{
public:
    explicit DisabledControls(MemDataset &dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~DisabledControls() { m_dataset.enableControls(); }
    DisabledControls(const DisabledControls &) = delete;
    DisabledControls &operator=(const DisabledControls &) = delete;

private:
    MemDataset &m_dataset;
};

// Editing an empty dataset appends its first record; a dataset already being edited or inserted stays so.
void EditarDataSet(MemDataset &dataset);

} // namespace platform::dataset
