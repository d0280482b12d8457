#include "platform/ui/MainWindow.h"

#include "platform/ui/Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace platform::ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // With the main window hidden in the tray, closing a dialog would otherwise count as the last window.
    QApplication::setQuitOnLastWindowClosed(false);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    terminate();
}

void maximiseWithinScreen(QWidget *window, QSize wanted)
{
    // The window's minimum size is settled first, so nothing grows the window after the request: on X11 Qt
    // answers a resize of a top-level window by asking the window manager for the normal state, and the window
    // opens at its own size instead of maximised.
    if (QLayout *layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // On a screen smaller than the window's contents the window still fits, its contents squeezed.
        const QSize room = screen->availableSize();
        if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
            window->setMinimumSize(window->minimumSize().boundedTo(room));
        wanted = wanted.boundedTo(room);
    }
    window->resize(wanted);
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace platform::ui
