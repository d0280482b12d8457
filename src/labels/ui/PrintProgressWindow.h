#pragma once
// A label print watched from a window: the progress window of the window service shows how many labels the
// printer has taken, and its Cancel button stops the print.
#include "platform/device/TBrsDevice.h"
#include "platform/ui/Services.h"

#include <QString>
#include <memory>

class QWidget;

namespace labels::ui {

class PrintProgressWindow : public platform::device::PrintMonitor
{
public:
    PrintProgressWindow(QWidget *parent, const QString &caption);
    bool keepGoing(const platform::device::PrintProgress &progress) override;

private:
    std::unique_ptr<platform::ui::ProgressView> m_view;
};

} // namespace labels::ui
