#pragma once
// A window that sees keys before its controls, and windows where Enter moves the focus on as Tab does.
// One filter per window, installed on the application: it looks at a key press when it first reaches a
// widget of the window (the focused control, or the window itself when nothing has the focus), offers it to
// the window's key handler first, then applies Enter-as-Tab, and otherwise lets the key go on to the control.
//
// One key press runs the window's action once: a key the handler did not use travels on to the parents of
// the control without being offered again (even when the action moved the focus there), a key held down
// does not repeat F1 to F12, Esc or Delete, and while the handler runs (a modal window it opened is still
// open) further keys of the window start nothing.
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace platform::ui {

class KeyFilter : public QObject
{
public:
    // Returns true when the window used the key, which then goes no further.
    using KeyHandler = std::function<bool(QKeyEvent &)>;

    // The filter belongs to `window` and ends with it. `preview` runs inside the guard; a handler that raises
    // has its message shown and the key goes no further.
    KeyFilter(QWidget *window, KeyHandler preview, bool enterAsTab);
    ~KeyFilter() override;

    // Moves the focus to the next control of `window` that takes focus by Tab.
    static void focusNextControl(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The key press last offered to the window, recognised while it travels up to the parents of `receiver`.
    struct Offered
    {
        const QEvent *event = nullptr;
        int key = 0;
        quint64 timestamp = 0;
        QPointer<QWidget> receiver;
    };
    bool alreadyOffered(const QKeyEvent &key, QWidget *receiver) const;

    QWidget *m_window;
    KeyHandler m_preview;
    bool m_enterAsTab;
    bool m_running = false;
    Offered m_offered;
};

} // namespace platform::ui
