#pragma once
// The programs' application object: an exception that escapes an event handler anyway is shown in an error
// box instead of ending the program. It also makes Qt's own dialogs speak Portuguese (Brazil).
#include <QApplication>

namespace platform::ui {

class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Installs Qt's own Portuguese (Brazil) translation (Debian's Qt translations package), so the print dialog,
// the print preview, the file dialogs and the standard buttons of message boxes speak Portuguese. Returns
// false when the translation is not installed; Qt's texts then stay in English and the program goes on.
bool installQtTranslation();

} // namespace platform::ui
