#pragma once
// The printer port under the label printer component. The port text chooses the kind of port:
//   ""                 no device: nothing is opened and sends are discarded
//   "TCP:host[:port]"  TCP socket, port 9100 when omitted
//   "USB:name"         a USB printer character device (/dev/usb/lpN) found by name in sysfs, or "USB:lpN"
//   "RAW:queue"        a raw job on a CUPS queue
//   "\\host\share"     a raw job on the CUPS queue "share" when host is this machine
//   "LPTn"             /dev/lp(n-1)
//   "COMn", "/dev/tty*" serial port, 9600 8N1 (COMn is /dev/ttyS(n-1))
//   anything else      a plain file, created at activation and appended to on each send
// Ports are behind the Port interface, so tests can capture every job with a fake.
#include "platform/device/DeviceTypes.h"
#include "platform/error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::device {

// Failures of a port carry a Portuguese message naming the port.
class DeviceError : public platform::Exception
{
public:
    using platform::Exception::Exception;
};

struct PortSettings
{
    int timeOutMs = 1000;     // serial deadlock time-out and TCP/CUPS waits
    // How long a parallel, USB or network printer may stop taking bytes (busy printing, out of paper)
    // before a send fails; never shorter than timeOutMs.
    int busyTimeOutMs = 30000;
    QString sysfsRoot = QStringLiteral("/sys"); // where USB printers are looked up
    QString devRoot = QStringLiteral("/dev");   // where their character devices live
};

class Port
{
public:
    virtual ~Port() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void write(std::string_view bytes) = 0;
};

using PortFactory = std::function<std::unique_ptr<Port>(const QString &porta, const PortSettings &settings)>;

// The port that a port text names (see above); nullptr for the empty text.
std::unique_ptr<Port> createPort(const QString &porta, const PortSettings &settings);

} // namespace platform::device

class TBrsDevice
{
public:
    TBrsDevice();
    ~TBrsDevice();
    TBrsDevice(const TBrsDevice &) = delete;
    TBrsDevice &operator=(const TBrsDevice &) = delete;

    const QString &Porta() const { return m_porta; }
    // Refused while the device is active.
    void setPorta(const QString &porta);

    int TimeOut() const { return m_settings.timeOutMs; }
    void setTimeOut(int ms) { m_settings.timeOutMs = ms; }
    // How long a printer that stopped taking bytes is waited for (parallel, USB, network).
    void setBusyTimeOut(int ms) { m_settings.busyTimeOutMs = ms; }
    // The kind of USB printer the probe looks for.
    THardwareType TipoHardwareUSB = htLabelPrinter;

    bool Ativo() const { return m_ativo; }
    void Ativar();
    void Desativar();
    // Writes the bytes to the open port; with an empty port the bytes are discarded.
    void EnviaString(std::string_view bytes);

    // For a USB port, the kind of the printer found and its printer language number (an ordinal of the
    // label printer model; 0 when unknown). Other ports leave both as given.
    void DetectarTipoEProtocoloDispositivoUSB(THardwareType &Tipo, int &Protocolo) const;
    // Names of the USB printers of the kind TipoHardwareUSB (a port is "USB:" + name).
    QStringList usbPrinterNames() const;
    // Names of the printer queues that take raw jobs (a port is "RAW:" + name).
    static QStringList rawQueueNames();
    // The device's settings, for logs.
    QString DeviceToString() const;

    // Tests: where ports come from and where USB printers are looked up.
    void setPortFactory(platform::device::PortFactory factory);
    void setSysfsRoot(const QString &root) { m_settings.sysfsRoot = root; }
    void setDevRoot(const QString &root) { m_settings.devRoot = root; }
    const platform::device::PortSettings &settings() const { return m_settings; }

private:
    QString m_porta;
    bool m_ativo = false;
    platform::device::PortSettings m_settings;
    platform::device::PortFactory m_factory;
    std::unique_ptr<platform::device::Port> m_port;
};
