/*
 * Shows a dataset in a table view and keeps two positions in step: the view's current index and
 * the dataset's cursor, joined through the model's signals and one guard flag. The remaining
 * methods look a field up by name and then move or size its column, or finish a pending cell edit.
 */
#include "labels/ui/DatasetGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace labels::ui {

using platform::dataset::MemDatasetModel;

DatasetGrid::DatasetGrid(platform::dataset::MemDataset *dataset, bool editable, QWidget *parent)
    : QTableView(parent), m_model(new MemDatasetModel(dataset, this))
{
    m_model->setEditable(editable);
    // Must come before the connections below: setModel gives the view a new selection model, and
    // selectionModel() has to return that one.
    setModel(m_model);
    // A row per record, one line high, no row numbers: the grid draws only the rows in sight, each at once.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    setWordWrap(false);
    if (!editable)
        setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The grid's current row moves the cursor, and the cursor moves the grid's current row.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                // While the grid is following the cursor, its own row change must not be sent back
                // as a cursor move.
                if (m_following || !current.isValid())
                    return;
                m_model->setCurrentRow(current.row());
            });
    connect(m_model, &MemDatasetModel::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= m_model->rowCount())
            return;
        // The user stays in the same column as the row changes; without a current cell, column 0
        // is used.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        m_following = true;
        setCurrentIndex(m_model->index(row, column));
        m_following = false;
    });
    // A reset clears the view's current index, so it is set again from the cursor. recNo counts
    // from 1 and rows from 0: record 3 is row 2.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        platform::dataset::MemDataset *d = m_model->dataset();
        if (!d || d->isEmpty())
            return;
        m_following = true;
        setCurrentIndex(m_model->index(d->recNo() - 1, 0));
        m_following = false;
    });
}

int DatasetGrid::columnOfField(const QString &name) const
{
    const auto *field = m_model->dataset()->findField(name);
    if (!field)
        return -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->fieldIndexOfColumn(c) == field->index())
            return c;
    return -1;
}

void DatasetGrid::moveFieldTo(const QString &name, int position)
{
    const int column = columnOfField(name);
    // The header moves sections by visual index, while columnOfField gives the logical one, which
    // differs once columns have been moved.
    if (column >= 0)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(column), position);
}

void DatasetGrid::commitEdit()
{
    QWidget *editor = window()->focusWidget();
    if (state() != QAbstractItemView::EditingState || !editor || editor == this || !isAncestorOf(editor))
        return;
    // The text is written before the editor closes, since closing alone would drop it.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DatasetGrid::fitFieldTo(const QString &name, const QString &sample)
{
    const int column = columnOfField(name);
    if (column < 0)
        return;
    // The cell draws its text inside a focus margin on each side.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    // The column only ever widens. With a style margin of 2, a 60-pixel sample asks for 68, or
    // more if the title needs it.
    const int width = std::max(fontMetrics().horizontalAdvance(sample) + margin, horizontalHeader()->sectionSizeHint(column));
    if (columnWidth(column) < width)
        setColumnWidth(column, width);
}

void DatasetGrid::keepColumnsInSight()
{
    // Room for the vertical scroll bar is reserved even while it is hidden. The width is computed
    // once, so call this after the columns are sized.
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < horizontalHeader()->count(); ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    setMinimumWidth(width);
}

void DatasetGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit doubleClickedRow();
}

} // namespace labels::ui
