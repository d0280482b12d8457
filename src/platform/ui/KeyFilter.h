#pragma once
// A window that sees keys before its controls, and windows where Enter moves the focus on as Tab does.
// One filter per window, installed on the application: it looks at a key press when it reaches the
// window's focused control (or the window itself when nothing has the focus), offers it to the window's key
// handler first, then applies Enter-as-Tab, and otherwise lets the key go on to the control.
#include <QObject>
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
    QWidget *m_window;
    KeyHandler m_preview;
    bool m_enterAsTab;
};

} // namespace platform::ui
