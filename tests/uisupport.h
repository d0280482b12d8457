#pragma once
// Window tests: a message, modal and termination service that records what the windows ask for and
// answers dialogs from the test, so nothing waits for a person; and helpers that deliver input events.
#include "platform/ui/Services.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QImage>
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

// Lays `window` out at `size`, as it stands maximised on a screen of that size.
inline void layOutAt(QWidget &window, QSize size)
{
    window.setWindowState(Qt::WindowNoState);
    window.resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The part of `widget` painted in `colour`, as it shows on the screen; empty when none is.
inline QRect paintedIn(QWidget &widget, QColor colour)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace testsupport
