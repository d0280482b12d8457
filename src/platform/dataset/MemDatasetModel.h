#pragma once
// A grid's view of a MemDataset: one column per visible field, titled by its display label, cells as the
// field displays them; edits of a cell write the posted record. The dataset's cursor follows the grid's
// current row through setCurrentRow, and the grid follows the cursor through currentRowChanged.
#include "platform/dataset/MemDataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace platform::dataset {

class MemDatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MemDatasetModel(MemDataset *dataset, QObject *parent = nullptr);

    MemDataset *dataset() const { return m_dataset; }
    // Whether cells can be edited (a read-only grid otherwise).
    void setEditable(bool editable) { m_editable = editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The dataset field shown in a grid column, or -1.
    int fieldIndexOfColumn(int column) const;
    // Moves the dataset's cursor to a grid row (0-based).
    void setCurrentRow(int row);

    // Fields hidden or relabelled after the model was made.
    void refreshColumns();

signals:
    // The dataset's cursor moved to this 0-based row (-1: no record).
    void currentRowChanged(int row);

private:
    void refreshColumnsNoReset();
    QPointer<MemDataset> m_dataset;
    QVector<int> m_columns;
    bool m_editable = true;
    bool m_moving = false;
};

} // namespace platform::dataset
