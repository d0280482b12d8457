/*
 * Lays radio buttons out in a grid and gives each one its list position as its button-group id, so
 * one index serves both the group and the button list.
 */
#include "platform/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace platform::ui {

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    columns = std::max(1, columns);
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and item 4 lands at row 1, column
    // 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_buttons << b;
        // Items run down each column, then on to the next column.
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { emit clicked(); });
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted just for that call.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (const auto *b : m_buttons)
        out << b->text();
    return out;
}

} // namespace platform::ui
