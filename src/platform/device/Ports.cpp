// The port a port text names.
#include "platform/device/PortKinds.h"
#include "platform/device/PortText.h"
#include "platform/device/UsbPrinters.h"

#include <algorithm>
#include <unistd.h>

namespace platform::device {
namespace {

// Compares text only and resolves no name, so this machine given by its network address counts as
// another computer. When the system can't tell its own name, just the fixed spellings match.
bool isThisMachine(const QString &host)
{
    if (host == QLatin1String(".") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("127.0.0.1"))
        return true;
    // Zero-filled and read one byte short, so a name cut to fit still ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    const QString self = QString::fromLocal8Bit(name);
    // A machine called "pc1.lan" answers to "pc1" too.
    return host.compare(self, Qt::CaseInsensitive) == 0 ||
           host.compare(self.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0;
}

// The longer of the two waits: 1000 and 30000 give 30000, 60000 and 30000 give 60000.
int busyTimeOut(const PortSettings &settings) { return std::max(settings.timeOutMs, settings.busyTimeOutMs); }

} // namespace

// The port comes back unopened, since Ativar sets onWait before it calls open(). The system is
// looked at on each call, so one path may give a device port now and a file port later.
std::unique_ptr<Port> createPort(const QString &porta, const PortSettings &settings)
{
    const PortText p = parsePortText(porta, settings.devRoot);
    switch (p.kind) {
    case PortKind::None: return nullptr;
    case PortKind::Refused: throw DeviceError(p.refusal);
    case PortKind::Tcp:
        if (p.host.isEmpty())
            fail(porta, QStringLiteral("Endereço da impressora não informado"));
        return tcpPort(porta, p.host, p.service, busyTimeOut(settings));
    case PortKind::Usb: {
        UsbPrinter usb;
        if (!findUsbPrinter(p.name, settings, usb))
            fail(porta, QStringLiteral("Impressora USB não encontrada: ") + p.name);
        return charDevicePort(porta, usb.devicePath, busyTimeOut(settings));
    }
    case PortKind::Raw:
        if (p.name.isEmpty())
            fail(porta, QStringLiteral("Fila de impressão não informada"));
        return cupsPort(porta, p.name, busyTimeOut(settings));
    case PortKind::Share:
        if (!isThisMachine(p.host))
            fail(porta, QStringLiteral("Impressoras compartilhadas de outro computador não são suportadas; "
                                       "instale a impressora como fila local e use RAW:fila"));
        return cupsPort(porta, p.name, busyTimeOut(settings));
    case PortKind::Parallel: return charDevicePort(porta, p.path, busyTimeOut(settings));
    // Serial ports get the plain time-out, not the busy one.
    case PortKind::Serial: return serialPort(porta, p.path, settings.timeOutMs);
    case PortKind::Device:
        if (!namesADevice(p.path))
            failMissingDevice(porta, p.path);
        return charDevicePort(porta, p.path, busyTimeOut(settings));
    case PortKind::Path:
        if (namesADevice(p.path))
            return charDevicePort(porta, p.path, busyTimeOut(settings));
        // Must come before filePort, which would create a plain file among the devices.
        if (landsInDevices(p.path, settings.devRoot))
            failMissingDevice(porta, p.path);
        return filePort(porta, settings.timeOutMs);
    }
    return nullptr;
}

QString describePort(const QString &porta, const PortSettings &settings)
{
    const PortText p = parsePortText(porta, settings.devRoot);
    // The path is looked up on the system for the Path kind alone. The time-out shown is
    // timeOutMs, even where createPort hands the port the longer busy wait.
    return describePortText(p, settings.timeOutMs, p.kind == PortKind::Path && namesADevice(p.path));
}

} // namespace platform::device
