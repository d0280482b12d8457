#pragma once
// Every window handler runs inside a guard: an exception ends the handler, its Portuguese message appears in
// an error box and the program goes on. No exception ever leaves a Qt slot or event handler.
#include <QObject>
#include <QWidget>
#include <exception>
#include <memory>
#include <utility>

namespace platform::ui {

// The text a person sees for a caught exception.
QString exceptionText(std::exception_ptr error);
// Shows the exception's text in an error box over `parent`; never throws.
void reportException(QWidget *parent, std::exception_ptr error) noexcept;

// Runs `handler`; returns false when it raised (the error has then been shown).
template <typename Handler>
bool guard(QWidget *parent, Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        reportException(parent, std::current_exception());
        return false;
    }
}

// Connects `signal` of `sender` to a handler that takes no arguments, run inside the guard; the connection
// ends with `window`, which is also the parent of the error box. While the handler runs (a modal window it
// opened is still open, a print is still going), the same signal does not start it again: one click, one run.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, QWidget *window, Handler handler)
{
    auto running = std::make_shared<bool>(false);
    return QObject::connect(sender, signal, window, [window, handler, running](auto &&...) {
        if (*running)
            return;
        const auto flag = running; // the connection may end inside the handler
        *flag = true;
        guard(window, handler);
        *flag = false;
    });
}

} // namespace platform::ui
