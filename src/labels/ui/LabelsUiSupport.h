#pragma once
// Small pieces the wholesale and poster windows share: named controls, the pictures drawn for them, a grid
// bound to a dataset whose cursor follows the grid, and pictures loaded from files.
#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace platform::dataset {
class MemDatasetModel;
}

namespace labelsui {

QLabel *caption(QWidget *parent, const QString &text);
QLineEdit *edit(QWidget *parent, const QString &name);
QPushButton *button(QWidget *parent, const QString &name, const QString &text);
QCheckBox *check(QWidget *parent, const QString &name, const QString &text);
// Rows of a caption and its control, from the grid's first row on.
void addRows(QGridLayout *grid, std::initializer_list<std::pair<QString, QWidget *>> rows);

// A coloured strip with a title, for a window's banner.
QPixmap banner(const QString &title, QSize size);
// A drawn wholesale shelf strip: retail price, wholesale price and the quantity it starts from.
QPixmap wholesaleLabelPicture(QSize size);
// A poster sheet whose top carries the border of `letter` ("q" square, "o" wavy, "t" triangular).
QPixmap borderPicture(const QString &letter, QSize size);

// Shows `model` in `grid` with whole-row selection; the dataset's cursor follows the grid's current row and
// the grid follows the cursor.
void bindGrid(QTableView *grid, platform::dataset::MemDatasetModel *model);

// Loads the picture file into `label`; false when the file does not exist (the label keeps its picture).
bool loadPicture(QLabel *label, const QString &path);

} // namespace labelsui

#include <QGroupBox>

class QButtonGroup;

namespace labelsui {

// A titled group of exclusive choices with an item index (-1: none chosen). `changed` follows every choice
// made, by a click or by setItemIndex; clearing the choice is no choice and sends nothing.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const;

signals:
    void changed();

private:
    QButtonGroup *m_group;
};

} // namespace labelsui
