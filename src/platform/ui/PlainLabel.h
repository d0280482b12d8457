#pragma once
// Text from the web ERP, from files or from the network is shown as it was written. Qt takes a text that looks
// like HTML for rich text: it drops the tags and loads every picture they name, a file of the PC or
// /dev/zero, which it reads until memory runs out. So the windows make their labels here, and the message
// service shows its texts the same way; a label that is meant to carry markup would be made apart.
#include <QString>

class QLabel;
class QWidget;

namespace platform::ui {

// A label that shows `text`, and whatever text it is given later, literally.
QLabel *plainLabel(const QString &text = {}, QWidget *parent = nullptr);
// Makes an existing label (a picture, a subclass) show its texts literally.
void showLiterally(QLabel &label);

} // namespace platform::ui
