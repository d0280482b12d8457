#pragma once
// A program's main window: closing it ends the program, while hiding it (to the tray) does not, and no
// other window's closing ends the program either.
#include <QMainWindow>

namespace platform::ui {

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace platform::ui
