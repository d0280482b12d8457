#include "platform/ui/Application.h"

#include "platform/ui/Guard.h"

namespace platform::ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    guard(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace platform::ui
