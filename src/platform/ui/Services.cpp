#include "platform/ui/Services.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

namespace platform::ui {
namespace {

class StandardServices final : public Services
{
public:
    void showMessage(QWidget *parent, const Message &message) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(message.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : message.caption);
        box.setText(message.text);
        switch (message.icon) {
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    int runModal(QDialog &dialog) override { return dialog.exec(); }

    void terminate() override
    {
        // Inside a running loop (also a modal one) every loop of the thread ends at once; before the main
        // loop has started the request waits for it, so it is never lost.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
        else if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
};

StandardServices standardServices;
Services *installed = nullptr;

} // namespace

Services &services()
{
    return installed ? *installed : standardServices;
}

void setServices(Services *replacement)
{
    installed = replacement;
}

void showMessage(QWidget *parent, const QString &text, MessageIcon icon, const QString &caption)
{
    services().showMessage(parent, Message{text, caption, icon});
}

void showError(QWidget *parent, const QString &text)
{
    showMessage(parent, text, MessageIcon::Error);
}

int runModal(QDialog &dialog)
{
    return services().runModal(dialog);
}

void terminate()
{
    services().terminate();
}

} // namespace platform::ui
