#pragma once
// What a person sees of a window's controls, read from the geometry Qt gave them: each shown control lies
// whole inside the control that holds it (so inside the window), the controls a layout sets beside each other
// do not overlap, and the text of a label, button or check box has the width it needs. Controls that draw their
// own insides (grids, date and number boxes, line edits) are taken as one piece. A window may name controls
// that stand over the others by design (a highlight the mouse shows over a picture): those are let be.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace controlswhole {

inline std::string nameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty()) {
        if (const auto *l = qobject_cast<const QLabel *>(w))
            name = u'"' + l->text() + u'"';
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            name = u'"' + b->text() + u'"';
        else
            name = QString::fromLatin1(w->metaObject()->className());
    }
    return name.toStdString();
}

inline std::string describe(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// Whether the control is drawn as one piece, its children being its own parts.
inline bool onePiece(const QWidget *w)
{
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w)
           || qobject_cast<const QMenuBar *>(w);
}

// The widgets that `layout` places, through its inner layouts, that are shown in `window`.
inline void placedBy(const QLayout *layout, const QWidget *window, const std::function<bool(const QWidget *)> &exempt,
                     std::vector<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget()) {
            if (w->isVisibleTo(window) && !(exempt && exempt(w)))
                out.push_back(w);
        } else if (const QLayout *inner = item->layout()) {
            placedBy(inner, window, exempt, out);
        }
    }
}

using Exempt = std::function<bool(const QWidget *)>;

inline void check(const QWidget *window, const QWidget *holder, const Exempt &exempt, std::vector<std::string> &faults)
{
    for (QObject *o : holder->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(window) || (exempt && exempt(w)))
            continue;
        if (!holder->rect().contains(w->geometry()))
            faults.push_back(nameOf(w) + " at " + describe(w->geometry()) + " is cut by " + nameOf(holder) + " of "
                             + std::to_string(holder->width()) + "x" + std::to_string(holder->height()));
        const auto *label = qobject_cast<const QLabel *>(w);
        const bool hasText = (label && !label->text().isEmpty() && !label->wordWrap())
                             || qobject_cast<const QAbstractButton *>(w);
        if (hasText && w->sizeHint().width() > w->width())
            faults.push_back(nameOf(w) + " needs " + std::to_string(w->sizeHint().width()) + " pixels for its text, has "
                             + std::to_string(w->width()));
        if (!onePiece(w))
            check(window, w, exempt, faults);
    }
    if (const QLayout *layout = holder->layout()) {
        std::vector<QWidget *> placed;
        placedBy(layout, window, exempt, placed);
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                if (placed[i]->geometry().intersects(placed[j]->geometry()))
                    faults.push_back(nameOf(placed[i]) + " at " + describe(placed[i]->geometry()) + " overlaps "
                                     + nameOf(placed[j]) + " at " + describe(placed[j]->geometry()));
    }
}

// Every fault found in `window`, one text each; empty when every control is whole and apart. Controls for which
// `exempt` holds are not looked at.
inline std::vector<std::string> faults(const QWidget *window, const Exempt &exempt = {})
{
    std::vector<std::string> out;
    check(window, window, exempt, out);
    return out;
}

} // namespace controlswhole
