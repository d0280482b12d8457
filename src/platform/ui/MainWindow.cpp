#include "platform/ui/MainWindow.h"

#include "platform/ui/Services.h"

#include <QApplication>
#include <QCloseEvent>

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

} // namespace platform::ui
