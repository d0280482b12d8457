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

// Keys that start an action: held down, they still start it once.
bool isActionKey(const QKeyEvent &key)
{
    const int k = key.key();
    return (k >= Qt::Key_F1 && k <= Qt::Key_F35) || k == Qt::Key_Escape || k == Qt::Key_Delete;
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

bool KeyFilter::alreadyOffered(const QKeyEvent &key, QWidget *receiver) const
{
    if (m_offered.event != &key || m_offered.key != key.key() || m_offered.timestamp != key.timestamp())
        return false;
    // The control that refused the key has gone with the action: whatever receives the key now saw it.
    if (!m_offered.receiver)
        return true;
    return receiver != m_offered.receiver && receiver->isAncestorOf(m_offered.receiver);
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        m_offered = {};
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (receiver->window() != m_window)
        return false;
    auto &key = static_cast<QKeyEvent &>(*event);
    // A key the window did not use goes up from the control to its parents; the window saw it at the first.
    if (alreadyOffered(key, receiver))
        return false;
    // The window's action is still running (its modal window open): this key starts nothing.
    if (m_running)
        return true;
    if (key.isAutoRepeat() && isActionKey(key))
        return false;
    if (m_preview) {
        const QPointer<KeyFilter> alive(this);
        bool used = true;
        m_running = true;
        guard(m_window, [&] { used = m_preview(key); });
        if (!alive)
            return true;
        m_running = false;
        if (used)
            return true;
    }
    m_offered = {event, key.key(), key.timestamp(), receiver};
    QWidget *focus = m_window->focusWidget() ? m_window->focusWidget() : m_window;
    if (m_enterAsTab && isEnter(key) && !keepsEnter(focus)) {
        focusNextControl(m_window);
        return true;
    }
    return false;
}

} // namespace platform::ui
