/*
 * Shows a dataset's records to Qt views as a table and keeps the view's current row in step with
 * the dataset's cursor. The dataset's signals drive it: a reset rebuilds the column map, a data
 * change refreshes one row or resets the model, and a scroll becomes currentRowChanged. Cells and
 * titles are read from the dataset on request through m_columns, so no values are held here.
 * m_dataset is a QPointer that turns null once the dataset is destroyed, hence the null tests.
 */
#include "platform/dataset/MemDatasetModel.h"

namespace platform::dataset {

MemDatasetModel::MemDatasetModel(MemDataset *dataset, QObject *parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    refreshColumns();
    connect(dataset, &MemDataset::reset, this, [this] {
        beginResetModel();
        refreshColumnsNoReset();
        endResetModel();
    });
    connect(dataset, &MemDataset::dataChanged, this, [this](int row) {
        // Row -1 means that more than one row may have changed, so views reread everything; a
        // single row still inside the table is refreshed alone.
        if (row < 0 || row >= rowCount()) {
            beginResetModel();
            endResetModel();
        } else {
            emit QAbstractTableModel::dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
    });
    connect(dataset, &MemDataset::afterScroll, this, [this] {
        // m_moving is set while setCurrentRow moves the cursor, so the view is not told of a move
        // it made itself. On an empty dataset recNo() is 0 and the row sent is -1.
        if (!m_moving && m_dataset && m_dataset->state() == DataSetState::Browse)
            emit currentRowChanged(m_dataset->recNo() - 1);
    });
}

void MemDatasetModel::refreshColumnsNoReset()
{
    m_columns.clear();
    if (!m_dataset)
        return;
    // With three fields and the second hidden, m_columns becomes 0, 2, so grid column 1 reads
    // field 2.
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        if (m_dataset->field(i).visible())
            m_columns << i;
}

void MemDatasetModel::refreshColumns()
{
    beginResetModel();
    refreshColumnsNoReset();
    endResetModel();
}

int MemDatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int MemDatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int MemDatasetModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

QVariant MemDatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid())
        return {};
    const int field = fieldIndexOfColumn(index.column());
    if (field < 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_dataset->displayTextAt(index.row(), field);
    if (role == Qt::EditRole)
        return m_dataset->valueAt(index.row(), field);
    if (role == Qt::TextAlignmentRole) {
        const FieldType t = m_dataset->field(field).dataType();
        if (t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

bool MemDatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole || !m_editable)
        return false;
    const int field = fieldIndexOfColumn(index.column());
    if (field < 0)
        return false;
    try {
        m_dataset->setValueAt(index.row(), field, value);
    } catch (const platform::Exception &) {
        // A value the field cannot hold leaves the cell as it was.
        return false;
    }
    return true;
}

QVariant MemDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = fieldIndexOfColumn(section);
    return field < 0 ? QVariant() : QVariant(m_dataset->field(field).displayLabel());
}

Qt::ItemFlags MemDatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

void MemDatasetModel::setCurrentRow(int row)
{
    // A row that is already current is left alone, because moving the cursor would post a pending
    // edit.
    if (!m_dataset || row < 0 || row >= m_dataset->recordCount() || row == m_dataset->recNo() - 1)
        return;
    m_moving = true;
    m_dataset->setRecNo(row + 1);
    m_moving = false;
}

} // namespace platform::dataset
