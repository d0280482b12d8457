#pragma once
// Window tests: a message, modal and termination service that records what the windows ask for and
// answers dialogs from the test, so nothing waits for a person; and helpers that deliver input events.
#include "platform/ui/Services.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <vector>

namespace testsupport {

class RecordingServices : public platform::ui::Services
{
public:
    RecordingServices() { platform::ui::setServices(this); }
    ~RecordingServices() override { platform::ui::setServices(nullptr); }
    RecordingServices(const RecordingServices &) = delete;
    RecordingServices &operator=(const RecordingServices &) = delete;

    void showMessage(QWidget *, const platform::ui::Message &message) override { messages.push_back(message); }

    // Hands the dialog to `answerDialog` (which may fill it, click its buttons, and returns the result);
    // without one the dialog is cancelled unseen.
    int runModal(QDialog &dialog) override
    {
        dialogs.push_back(dialog.objectName());
        if (!answerDialog)
            return QDialog::Rejected;
        const int result = answerDialog(dialog);
        dialog.hide();
        return result;
    }

    void terminate() override { ++terminations; }

    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : messages)
            out << m.text;
        return out;
    }

    std::vector<platform::ui::Message> messages;
    QStringList dialogs;
    std::function<int(QDialog &)> answerDialog;
    int terminations = 0;
};

// Delivers a key press to `target` the way the application would.
inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Delivers the mouse entering or leaving `target`.
inline void sendEnter(QWidget *target)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(target, &e);
}

inline void sendLeave(QWidget *target)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(target, &e);
}

} // namespace testsupport
