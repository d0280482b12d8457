#pragma once
// A row of controls that stands side by side where it has the width they need, and one above the other where it
// has not (a window maximised on an older 1024 x 768 monitor), so no control covers or cuts another. Side by side
// it lays its controls out as a plain QHBoxLayout does.
#include <QBoxLayout>

namespace labels::ui {

class StackingRow : public QBoxLayout
{
public:
    // `stacked` is the direction where the row is too narrow: TopToBottom puts the first control on top,
    // BottomToTop the last one.
    explicit StackingRow(QBoxLayout::Direction stacked = QBoxLayout::TopToBottom);

    void setGeometry(const QRect &rect) override;

    // The width its controls need side by side: their minimum widths, the spaces between them and the margins.
    int sideBySideWidth() const;

private:
    QBoxLayout::Direction m_stacked;
};

} // namespace labels::ui
