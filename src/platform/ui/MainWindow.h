#pragma once
// A program's main window: closing it ends the program, while hiding it (to the tray) does not, and no
// other window's closing ends the program either.
#include <QMainWindow>
#include <QSize>

namespace platform::ui {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Asks for `window` maximised, and first gives it `wanted` bounded to the screen: a window manager that does not
// maximise would otherwise leave it at its own size, taller than the screen or too small to read. Called once,
// before the window is mapped and after everything that sets its size constraints (its contents, pictures,
// texts): from its constructor when nothing changes them later, otherwise from its first show event after its
// own show handler. A window that grows after the request loses it on X11. Without `wanted` it takes the whole
// screen.
void maximiseWithinScreen(QWidget *window, QSize wanted = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

} // namespace platform::ui
