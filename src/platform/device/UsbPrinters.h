#pragma once
// USB printers as Linux shows them: each usblp device appears in sysfs as class/usbmisc/lpN, with the
// printer's IEEE 1284 device ID ("MFG:...;MDL:...;CMD:ZPL,EPL;...") in device/ieee1284_id, and its
// character device as /dev/usb/lpN. The ID names the printer and its command languages.
#include "platform/device/DeviceTypes.h"
#include "platform/device/TBrsDevice.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::device {

struct UsbPrinter
{
    QString node;        // "lp0"
    QString devicePath;  // "/dev/usb/lp0"
    QString name;        // manufacturer and model, or the node when the printer gives no ID
    QString commandSet;  // CMD of the device ID
    THardwareType kind = htUnknown;
    int language = 0;    // ordinal of the label printer model; 0 when unknown
};

// The fields of an IEEE 1284 device ID ("KEY:value;..."); keys upper-cased.
struct DeviceId
{
    QString manufacturer, model, commandSet, printerClass;
};
DeviceId parseDeviceId(const QString &id);

// The kind of printer and label printer language (ordinal of the model, 0 unknown) of a command set.
void classifyCommandSet(const QString &commandSet, THardwareType &kind, int &language);

std::vector<UsbPrinter> listUsbPrinters(const PortSettings &settings);
// Names of the USB printers of one kind (for "USB:" ports).
QStringList usbPrinterNames(const PortSettings &settings, THardwareType kind);
// The USB printer a "USB:name" port names (by name or node, without regard to case); false when none.
bool findUsbPrinter(const QString &name, const PortSettings &settings, UsbPrinter &out);

// For "USB:" ports, the kind and language of the printer found; other ports keep the given values.
void probeUsbPort(const QString &porta, const PortSettings &settings, THardwareType &kind, int &language);

// A readable description of a port for logs.
QString describePort(const QString &porta, const PortSettings &settings);

// Names of the CUPS queues (for "RAW:" ports); empty without CUPS.
QStringList rawQueueNames();

} // namespace platform::device
