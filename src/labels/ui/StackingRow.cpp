#include "labels/ui/StackingRow.h"

#include <algorithm>

namespace labels::ui {

StackingRow::StackingRow(QBoxLayout::Direction stacked) : QBoxLayout(QBoxLayout::LeftToRight), m_stacked(stacked) {}

int StackingRow::sideBySideWidth() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *item = itemAt(i);
        if (item->isEmpty())
            continue;
        width += item->minimumSize().width();
        ++shown;
    }
    const QMargins m = contentsMargins();
    return width + std::max(0, shown - 1) * spacing() + m.left() + m.right();
}

void StackingRow::setGeometry(const QRect &rect)
{
    // Chosen from the width alone, which does not depend on the direction: the next pass keeps it.
    const Direction wanted = rect.width() < sideBySideWidth() ? m_stacked : QBoxLayout::LeftToRight;
    if (direction() != wanted)
        setDirection(wanted);
    QBoxLayout::setGeometry(rect);
}

} // namespace labels::ui
