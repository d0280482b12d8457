#pragma once
// The programs' application object: an exception that escapes an event handler anyway is shown in an error
// box instead of ending the program.
#include <QApplication>

namespace platform::ui {

class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform::ui
