#include "platform/ui/MainWindow.h"

#include "platform/ui/Services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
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
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->resize(screen ? wanted.boundedTo(screen->availableSize()) : wanted);
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace platform::ui
