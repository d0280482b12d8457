#include "platform/ui/Guard.h"

#include "platform/error.h"
#include "platform/ui/Services.h"

#include <QDebug>
#include <new>

namespace platform::ui {

QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::Exception &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Memória insuficiente para concluir a operação.");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro inesperado.");
    }
}

void reportException(QWidget *parent, std::exception_ptr error) noexcept
{
    QString text;
    try {
        text = exceptionText(error);
        showError(parent, text);
    } catch (...) {
        // Not even the box could be shown: the message still goes somewhere a person can find it.
        qCritical("%s", qPrintable(text));
    }
}

} // namespace platform::ui
