#pragma once
// Everything a window does that would wait for a person or end the program goes through one replaceable
// service: message boxes, modal runs of dialogs and ending the application. The programs use the standard
// one; tests install their own, which records the messages, answers the dialogs and never blocks.
#include <QString>
#include <QtGlobal>
#include <memory>

class QDialog;
class QMessageBox;
class QWidget;

namespace platform::ui {

enum class MessageIcon { None, Information, Warning, Error };

struct Message
{
    QString text;
    QString caption; // empty: the program's name
    MessageIcon icon = MessageIcon::None;
};

// A long task that runs on the window's thread (a print): a window over the caller shows how far it is and a
// Cancel button. The window goes with the object.
class ProgressView
{
public:
    virtual ~ProgressView() = default;
    // Shows `text` and the bar at `value` of `maximum` (a busy bar when `maximum` is 0), and lets the program
    // answer the person meanwhile. False once the person asked to cancel.
    virtual bool update(const QString &text, qint64 value, qint64 maximum) = 0;
};

class Services
{
public:
    virtual ~Services() = default;
    // Shows the message and returns once the person has dismissed it.
    virtual void showMessage(QWidget *parent, const Message &message) = 0;
    // Runs the dialog modally and returns its result (QDialog::Accepted, QDialog::Rejected or a done() code).
    virtual int runModal(QDialog &dialog) = 0;
    // Tells the application to end once the handler that asks for it has returned.
    virtual void terminate() = 0;
    // A progress window over `parent` titled `caption` (object name "dlgProgresso"), shown only when the task
    // lasts more than half a second; while it shows, the rest of the window takes no input.
    virtual std::unique_ptr<ProgressView> showProgress(QWidget *parent, const QString &caption);
};

// The standard service's message box: caption, text (shown literally, never as rich text), icon and an OK
// button, at least as wide as its caption needs in a title bar.
void setUpMessageBox(QMessageBox &box, const Message &message);
// The width a window needs to show `caption` whole in its title bar.
int captionWidth(const QString &caption);

// The service in use: the one installed by setServices, or the standard one.
Services &services();
// Installs `replacement` (not owned); nullptr restores the standard service.
void setServices(Services *replacement);

// Shorthands for the service in use.
void showMessage(QWidget *parent, const QString &text, MessageIcon icon = MessageIcon::None,
                 const QString &caption = {});
void showError(QWidget *parent, const QString &text);
int runModal(QDialog &dialog);
void terminate();
std::unique_ptr<ProgressView> showProgress(QWidget *parent, const QString &caption);

} // namespace platform::ui
