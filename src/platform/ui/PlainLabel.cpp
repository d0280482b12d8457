/*
 * Makes labels that are set to plain text before their first text arrives, so no text is ever
 * guessed to be markup.
 */
#include "platform/ui/PlainLabel.h"

#include <QLabel>

namespace platform::ui {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    showLiterally(*label);
    label->setText(text);
    return label;
}

void showLiterally(QLabel &label)
{
    label.setTextFormat(Qt::PlainText);
}

} // namespace platform::ui
