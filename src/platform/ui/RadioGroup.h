#pragma once
// A titled group of radio buttons chosen by index, laid out in columns: the windows' "radio group" controls
// (label type, search field). The index is -1 when no item is selected.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace platform::ui {

class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &title, const QStringList &items, int columns = 1, QWidget *parent = nullptr);

    int itemIndex() const;
    // Selects item `index`; an index outside the items clears the selection.
    void setItemIndex(int index);
    int count() const { return int(m_buttons.size()); }
    QStringList items() const;
    QRadioButton *button(int index) const { return m_buttons.value(index); }

signals:
    // The person clicked an item (not emitted by setItemIndex).
    void clicked();

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

} // namespace platform::ui
