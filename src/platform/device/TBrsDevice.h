#pragma once
// The printer port under the label printer component. The port text chooses the kind of port (PortText.h):
//   ""                 no device: nothing is opened and sends are discarded
//   "TCP:host[:port]"  TCP socket, port 9100 when omitted
//   "USB:name"         a USB printer character device (/dev/usb/lpN) found by name in sysfs, or "USB:lpN"
//   "RAW:queue"        a raw job on a CUPS queue
//   "\\host\share"     a raw job on the CUPS queue "share" when host is this machine
//   "LPTn", "LPTn:"    /dev/lp(n-1)
//   "COMn", "COMn:", "/dev/tty*" serial port, 9600 8N1 (COMn is /dev/ttyS(n-1))
//   "/dev/..."         a device, never created: one that is not there is a printer unplugged or off
//   another path with a '/'  a plain file, created at activation and appended to on each send; a path that
//                      names a character device or a pipe when the port is activated is written as a device
//                      (USB's write time-out, cancel and count)
//   anything else      refused before anything is opened (a Windows port or printer name, a Windows path)
// Ports are behind the Port interface, so tests can capture every job with a fake.
//
// A print is what the printer gets between beginPrint and endPrint, however many sends it takes: one job on a
// CUPS queue, one connection to a network printer. It is done only when the other side has every byte (the
// network printer acknowledged them, the queue printed the job, the serial line drained, the file is on
// disk). A print that fails or is stopped is abandoned at once: the queue's job is cancelled, the network
// connection reset, so nothing of it comes out later.
#include "platform/device/DeviceTypes.h"
#include "platform/error.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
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

// A print that was stopped half way: by a failure of the port (`reason`, naming the port) or by the person
// watching it. The message says so, how much of it the printer took, and how much more was on its way to the
// printer and may have reached it all the same.
class PrintError : public DeviceError
{
public:
    PrintError(QString message, QString reason, std::uint64_t taken, std::uint64_t onTheWay, std::uint64_t written,
               bool droppedWhole)
        : DeviceError(std::move(message)), m_reason(std::move(reason)), m_taken(taken), m_onTheWay(onTheWay),
          m_written(written), m_droppedWhole(droppedWhole)
    {
    }
    // A port that knows of nothing on its way (a queue, a file, a driver that took the bytes).
    PrintError(QString message, QString reason, std::uint64_t taken, std::uint64_t written, bool droppedWhole)
        : PrintError(std::move(message), std::move(reason), taken, 0, written, droppedWhole)
    {
    }
    const QString &reason() const { return m_reason; }
    // Bytes of the print the printer took (acknowledged), of those written to the port.
    std::uint64_t taken() const { return m_taken; }
    // Bytes past those that had left for the printer when the print was stopped: the printer never said it
    // got them, and may have (segments in flight arrive after the reset that ends the connection).
    std::uint64_t onTheWay() const { return m_onTheWay; }
    std::uint64_t written() const { return m_written; }
    // The print was taken back whole (a queue's job cancelled, a file cut back to where the print began):
    // nothing of it is printed.
    bool droppedWhole() const { return m_droppedWhole; }

private:
    QString m_reason;
    std::uint64_t m_taken, m_onTheWay, m_written;
    bool m_droppedWhole;
};

// How far a print has gone.
struct PrintProgress
{
    std::uint64_t written = 0;  // bytes written to the port so far: the print's size is known only at its end
    std::uint64_t taken = 0;    // of those, bytes the printer (or the queue) has taken
    std::uint64_t onTheWay = 0; // past those, bytes that have left for the printer, not acknowledged yet
    long long labelsTaken = -1; // labels whose every byte the printer took; -1 when nobody counts labels
    long long labelsOnTheWay = 0; // labels past those whose last byte is on its way: they may print
    long long labelsTotal = -1; // labels of the whole print; -1 when not known
    // What the print waits on, when the port knows (a queue's job held, in a stopped queue, waiting for its
    // printer), as the person printing reads it; empty otherwise.
    QString waitingFor;
};

// Whoever watches a print (a window showing how far it is). Told while the print runs and while it waits for
// the printer, several times a second; answering false stops the print.
class PrintMonitor
{
public:
    virtual ~PrintMonitor() = default;
    virtual bool keepGoing(const PrintProgress &progress) = 0;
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
    // A print starts: the writes up to endPrint are one whole for the printer.
    virtual void beginPrint() {}
    // Returns once the printer has taken every byte written since beginPrint; raises when it cannot.
    virtual void endPrint() {}
    // Drops the print at once: nothing still held for the printer goes out later. The port is closed.
    virtual void abortPrint() noexcept { try { close(); } catch (...) {} }
    // Of the `written` bytes written since beginPrint, those the printer has taken: all that the port
    // accepted, unless it knows better.
    virtual std::uint64_t taken(std::uint64_t written) const { return written; }
    // Of the `written` bytes, those that have left the computer for the printer, taken or not; after
    // abortPrint, those that had left when the print was dropped. Unless the port knows better, what it took.
    virtual std::uint64_t leftFor(std::uint64_t written) const { return taken(written); }
    // When the port itself knows what became of an abandoned print (a queue's job cancelled, a file cut back to
    // where the print began or left as another program made it), what the person printing is told of it; empty
    // when what the printer took stays taken.
    virtual QString droppedWhole() const { return {}; }
    // What the print waits on while the port waits (see PrintProgress::waitingFor).
    virtual QString waitingFor() const { return {}; }

    // Called by a port while it waits for the printer, several times a second; it may raise to stop the print.
    std::function<void()> onWait;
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
    // Opens the port. Connecting to a network printer that does not answer takes a while (see the port): a
    // monitor given by watchActivation is told meanwhile, with the print's progress still empty, and may stop it
    // ("Impressão cancelada pelo usuário").
    void Ativar();
    void watchActivation(platform::device::PrintMonitor *monitor) { m_activationMonitor = monitor; }
    // Ends a print still open (waiting for the printer to take it), then closes the port.
    void Desativar();
    // Writes the bytes to the open port; with an empty port the bytes are discarded. Outside a print, the
    // first send starts one that lasts until endPrint or Desativar.
    void EnviaString(std::string_view bytes);

    // A print: see the top of this file. `monitor` (not owned) is told how far it is and may stop it.
    void beginPrint(platform::device::PrintMonitor *monitor = nullptr);
    void endPrint();
    // Drops the print: the port is reset or the queue's job cancelled. Never raises.
    void abortPrint() noexcept;
    bool printing() const { return m_printing; }
    // Bytes of the print written, and taken by the printer.
    std::uint64_t printWritten() const { return m_port ? m_printWritten : 0; }
    std::uint64_t printTaken() const;
    // Bytes of the print that have left for the printer and that it has not acknowledged: they may reach it.
    std::uint64_t printOnTheWay() const;
    // Lets the component count labels in what the monitor is told.
    std::function<void(platform::device::PrintProgress &)> describeProgress;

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
    // Tells the monitor how far the print is; stops the print when it answers so.
    void report();
    [[noreturn]] void failPrint(const QString &reason);

    QString m_porta;
    bool m_ativo = false;
    bool m_printing = false;
    std::uint64_t m_printWritten = 0;
    std::chrono::steady_clock::time_point m_lastReport{};
    platform::device::PrintMonitor *m_monitor = nullptr;
    platform::device::PrintMonitor *m_activationMonitor = nullptr;
    platform::device::PortSettings m_settings;
    platform::device::PortFactory m_factory;
    std::unique_ptr<platform::device::Port> m_port;
};
