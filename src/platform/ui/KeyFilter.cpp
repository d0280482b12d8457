#include "platform/ui/KeyFilter.h"

#include "platform/ui/Guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace platform::ui {
namespace {

// Controls where Enter has a meaning of its own: pressing a button, a new line, committing a grid cell.
bool keepsEnter(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return qobject_cast<QAbstractButton *>(control) != nullptr;
}

bool isEnter(const QKeyEvent &key)
{
    const auto mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

} // namespace

KeyFilter::KeyFilter(QWidget *window, KeyHandler preview, bool enterAsTab)
    : QObject(window), m_window(window), m_preview(std::move(preview)), m_enterAsTab(enterAsTab)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

KeyFilter::~KeyFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void KeyFilter::focusNextControl(QWidget *window)
{
    QWidget *start = window->focusWidget() ? window->focusWidget() : window;
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A key travels from the focused control up to its parents; the window looks at it once, first.
    QWidget *target = m_window->focusWidget() ? m_window->focusWidget() : m_window;
    if (watched != target)
        return false;
    auto &key = static_cast<QKeyEvent &>(*event);
    if (m_preview) {
        bool used = true;
        guard(m_window, [&] { used = m_preview(key); });
        if (used)
            return true;
    }
    if (m_enterAsTab && isEnter(key) && !keepsEnter(target)) {
        focusNextControl(m_window);
        return true;
    }
    return false;
}

} // namespace platform::ui
