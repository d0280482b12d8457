#pragma once
// The busy cursor while a window waits on a blocking call (a web ERP query); restored when the scope ends,
// also when the call raised.
#include <QApplication>
#include <QCursor>
#include <utility>

namespace platform::ui {

class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Runs `call` under the busy cursor and returns what it returns.
template <typename Call>
auto whileBusy(Call &&call)
{
    BusyCursor busy;
    return std::forward<Call>(call)();
}

} // namespace platform::ui
