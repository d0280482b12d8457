#include "platform/ui/Services.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>

namespace platform::ui {

int captionWidth(const QString &caption)
{
    // Title bars are drawn by the window manager, often in a bold font, beside the window's icon and its
    // buttons; the box's width is all the room the caption gets.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    constexpr int iconAndButtons = 160;
    return QFontMetrics(font).horizontalAdvance(caption) + iconAndButtons;
}

void setUpMessageBox(QMessageBox &box, const Message &message)
{
    const QString caption = message.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : message.caption;
    box.setWindowTitle(caption);
    // The text often quotes the web ERP (an error page, a product name): it is shown as written, never as HTML.
    box.setTextFormat(Qt::PlainText);
    box.setText(message.text);
    switch (message.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // A message box sizes itself to its text; a short text under a long caption would cut the caption.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(captionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

namespace {

class StandardServices final : public Services
{
public:
    void showMessage(QWidget *parent, const Message &message) override
    {
        QMessageBox box(parent);
        setUpMessageBox(box, message);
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
