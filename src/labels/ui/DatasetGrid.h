#pragma once
// A data grid over a MemDataset: a table view whose current row and the dataset's cursor follow each other.
#include "platform/dataset/MemDatasetModel.h"

#include <QTableView>

namespace labels::ui {

class DatasetGrid : public QTableView
{
    Q_OBJECT
public:
    DatasetGrid(platform::dataset::MemDataset *dataset, bool editable, QWidget *parent = nullptr);

    platform::dataset::MemDatasetModel *datasetModel() const { return m_model; }
    platform::dataset::MemDataset *dataset() const { return m_model->dataset(); }
    // The view column showing the named field, or -1.
    int columnOfField(const QString &name) const;
    // Shows the named field's column at view position `position`.
    void moveFieldTo(const QString &name, int position);
    // Writes what is being typed in a cell into the dataset and closes the cell's editor.
    void commitEdit();
    // Widens the named field's column so that `sample` (and the column's title) shows whole.
    void fitFieldTo(const QString &name, const QString &sample);
    // Keeps the grid at least as wide as its visible columns, so a window's layout cannot cut them.
    void keepColumnsInSight();

signals:
    void doubleClickedRow();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    platform::dataset::MemDatasetModel *m_model;
    bool m_following = false;
};

} // namespace labels::ui
