#include "platform/ui/Services.h"

#include "platform/ui/PlainLabel.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>
#include <algorithm>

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

class StandardProgress final : public ProgressView
{
public:
    StandardProgress(QWidget *parent, const QString &caption) : m_dialog(parent)
    {
        m_dialog.setObjectName(QStringLiteral("dlgProgresso"));
        m_dialog.setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
        m_dialog.setLabel(plainLabel());
        auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
        cancel->setObjectName(QStringLiteral("btnCancelar"));
        m_dialog.setCancelButton(cancel);
        // The events a print lets through while it waits for the printer are for this dialog and for painting:
        // a click in another window could start a second print on the printer this one holds.
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(captionWidth(m_dialog.windowTitle()));
        m_dialog.setValue(0);
    }

    bool update(const QString &text, qint64 value, qint64 maximum) override
    {
        // The bar counts in ints: large counts are shown in thousandths.
        const bool scaled = maximum > 1000000;
        m_dialog.setLabelText(text);
        m_dialog.setMaximum(scaled ? 1000 : int(std::max<qint64>(maximum, 0)));
        m_dialog.setValue(scaled ? int(value * 1000 / maximum) : int(std::clamp<qint64>(value, 0, std::max<qint64>(maximum, 0))));
        // Until the dialog shows (it waits half a second), nothing holds the other windows back: their clicks
        // wait for the print's end.
        QCoreApplication::processEvents(m_dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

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

std::unique_ptr<ProgressView> Services::showProgress(QWidget *parent, const QString &caption)
{
    return std::make_unique<StandardProgress>(parent, caption);
}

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

std::unique_ptr<ProgressView> showProgress(QWidget *parent, const QString &caption)
{
    return services().showProgress(parent, caption);
}

} // namespace platform::ui
