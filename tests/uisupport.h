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
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <unistd.h>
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

    // A progress window: its caption is kept, and every text it shows; `answerProgress` answers for the person
    // (false: Cancel), who lets the task go on when it is unset.
    std::unique_ptr<platform::ui::ProgressView> showProgress(QWidget *, const QString &caption) override
    {
        progressWindows << caption;
        return std::make_unique<RecordedProgress>(*this);
    }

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
    QStringList progressWindows, progressTexts;
    std::function<bool(const QString &text, qint64 value, qint64 maximum)> answerProgress;

private:
    struct RecordedProgress : platform::ui::ProgressView
    {
        explicit RecordedProgress(RecordingServices &owner) : owner(owner) {}
        bool update(const QString &text, qint64 value, qint64 maximum) override
        {
            owner.progressTexts << text;
            return !owner.answerProgress || owner.answerProgress(text, value, maximum);
        }
        RecordingServices &owner;
    };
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

// The labels of `window` that would take a text looking like HTML for rich text: none may, since their texts
// can come from the web ERP, from files or from the network.
inline QStringList labelsNotPlain(const QWidget &window)
{
    QStringList out;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->textFormat() != Qt::PlainText)
            out << (label->objectName().isEmpty() ? label->text() : label->objectName());
    return out;
}

// A window manager's title bar, in Qt's units, that the windows leave room for.
constexpr int TitleBar = 24;
// The room under the title bar that every screen the windows are held to has, in Qt's units: 1024 x 768, and
// 1366 x 768 and 1280 x 800 at 125 % (1093 x 614 and 1024 x 640).
constexpr QSize RoomOnSmallScreens(1024, 614 - TitleBar);

// Lays `window` out at `size`, as it stands maximised on a screen of that size.
inline void layOutAt(QWidget &window, QSize size)
{
    window.setWindowState(Qt::WindowNoState);
    window.resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The part of `picture` painted in `colour`; empty when none is.
inline QRect paintedIn(const QImage &picture, QColor colour)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

// The part of `widget` painted in `colour`, as it shows on the screen; empty when none is.
inline QRect paintedIn(QWidget &widget, QColor colour)
{
    return paintedIn(widget.grab().toImage(), colour);
}

// The memory this process holds (resident set), in bytes.
inline qint64 residentBytes()
{
    const QList<QByteArray> statm = QByteArray::fromStdString(readFile(QStringLiteral("/proc/self/statm"))).split(' ');
    return statm.size() > 1 ? statm[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// While it lives, each message box that the standard window service runs is looked at once it shows, drawn
// as it appears on the screen, and closed with OK, so the program goes on as a person would let it.
class ShownMessageBoxes
{
public:
    struct Shown
    {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QImage picture;
    };

    ShownMessageBoxes()
    {
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Shown s;
            if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                s.text = label->text();
                s.format = label->textFormat();
            }
            s.picture = box->grab().toImage();
            shown.push_back(s);
            box->done(QMessageBox::Ok);
        });
        m_poll.start();
    }

    std::vector<Shown> shown;

private:
    QTimer m_poll;
};

} // namespace testsupport
