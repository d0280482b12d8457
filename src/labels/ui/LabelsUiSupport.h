#pragma once
// Small pieces the label and poster windows share: named controls, the pictures drawn for them and
// pictures loaded from files.
#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace labelsui {

QLabel *caption(QWidget *parent, const QString &text);
QLineEdit *edit(QWidget *parent, const QString &name);
QPushButton *button(QWidget *parent, const QString &name, const QString &text);
QCheckBox *check(QWidget *parent, const QString &name, const QString &text);
// Keeps `edit` wide enough to show `text` whole, and shows the text from its start.
void showWhole(QLineEdit *edit, const QString &text);
// Rows of a caption and its control, from the grid's first row on.
void addRows(QGridLayout *grid, std::initializer_list<std::pair<QString, QWidget *>> rows);

// A coloured strip with a title, for a window's banner.
QPixmap banner(const QString &title, QSize size);
// A drawn wholesale shelf strip: retail price, wholesale price and the quantity it starts from.
QPixmap wholesaleLabelPicture(QSize size);
// A poster sheet whose top carries the border of `letter` ("q" square, "o" wavy, "t" triangular).
QPixmap borderPicture(const QString &letter, QSize size);

// Loads the picture file into `label`; false when the file does not exist (the label keeps its picture).
bool loadPicture(QLabel *label, const QString &path);

} // namespace labelsui

