#pragma once
// The busy cursor while a window waits on a blocking call (a web ERP query); restored when the scope ends,
// also when the call raised.
#include <QApplication>
#include <QCursor>

namespace platform::ui {

class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace platform::ui
