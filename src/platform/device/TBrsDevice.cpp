#include "platform/device/TBrsDevice.h"

#include "platform/device/PrintCounts.h"
#include "platform/device/UsbPrinters.h"

#include <chrono>

using namespace platform::device;

TBrsDevice::TBrsDevice() : m_factory(&createPort) {}

TBrsDevice::~TBrsDevice()
{
    try {
        Desativar();
    } catch (...) {
    }
}

void TBrsDevice::setPorta(const QString &porta)
{
    if (porta == m_porta)
        return;
    if (m_ativo)
        throw DeviceError(QStringLiteral("Não é possível mudar a Porta com o Dispositivo Ativo (porta ") + m_porta +
                          QStringLiteral(")"));
    m_porta = porta;
}

void TBrsDevice::setPortFactory(PortFactory factory)
{
    m_factory = factory ? std::move(factory) : PortFactory(&createPort);
}

void TBrsDevice::Ativar()
{
    if (m_ativo)
        return;
    std::unique_ptr<Port> port = m_factory(m_porta, m_settings);
    if (port) {
        if (m_activationMonitor)
            port->onWait = [this, last = std::chrono::steady_clock::time_point{}]() mutable {
                const auto now = std::chrono::steady_clock::now();
                if (now - last < std::chrono::milliseconds(50))
                    return;
                last = now;
                PrintProgress p;
                if (describeProgress)
                    describeProgress(p);
                if (!m_activationMonitor->keepGoing(p))
                    throw DeviceError(QStringLiteral("Impressão cancelada pelo usuário (porta ") + m_porta + QLatin1Char(')'));
            };
        port->open();
        port->onWait = nullptr;
    }
    m_port = std::move(port);
    m_ativo = true;
}

void TBrsDevice::Desativar()
{
    if (!m_ativo)
        return;
    if (m_printing) {
        try {
            endPrint();
        } catch (...) {
            // The print was abandoned and its port closed; the device is no longer in use either way.
            m_port.reset();
            m_ativo = false;
            throw;
        }
    }
    std::unique_ptr<Port> port = std::move(m_port);
    m_ativo = false;
    if (port)
        port->close();
}

void TBrsDevice::beginPrint(PrintMonitor *monitor)
{
    if (m_porta.isEmpty())
        return;
    if (!m_ativo)
        throw DeviceError(QStringLiteral("A porta ") + m_porta + QStringLiteral(" não está ativa"));
    if (m_printing)
        return;
    m_monitor = monitor;
    m_printWritten = 0;
    m_lastReport = {}; // the print's first send is told at once
    if (m_port) {
        m_port->onWait = [this] { report(); };
        try {
            m_port->beginPrint();
        } catch (const DeviceError &) {
            m_port->onWait = nullptr;
            m_port->abortPrint();
            m_monitor = nullptr;
            throw;
        }
    }
    m_printing = true;
}

void TBrsDevice::EnviaString(std::string_view bytes)
{
    if (m_porta.isEmpty())
        return; // no device: the bytes go nowhere, as with the null device
    if (!m_ativo)
        throw DeviceError(QStringLiteral("A porta ") + m_porta + QStringLiteral(" não está ativa"));
    if (!m_port)
        return;
    if (!m_printing)
        beginPrint(m_monitor);
    // Counted before it goes: a failure half way tells how much of all that was sent the printer took.
    m_printWritten += bytes.size();
    try {
        m_port->write(bytes);
    } catch (const PrintError &) {
        throw;
    } catch (const DeviceError &e) {
        failPrint(e.message());
    }
    report();
}

void TBrsDevice::endPrint()
{
    if (!m_printing)
        return;
    if (m_port) {
        try {
            m_port->endPrint();
        } catch (const PrintError &) {
            throw;
        } catch (const DeviceError &e) {
            failPrint(e.message());
        }
    }
    m_printing = false;
    if (m_port) {
        m_port->onWait = nullptr;
        report(); // the whole print, taken: too late to stop it
    }
    m_monitor = nullptr;
}

void TBrsDevice::abortPrint() noexcept
{
    if (!m_printing)
        return;
    m_printing = false;
    m_monitor = nullptr;
    if (m_port) {
        // The port may be the caller (a wait that was stopped): it is closed here, and goes at Desativar.
        m_port->onWait = nullptr;
        m_port->abortPrint();
    }
}

std::uint64_t TBrsDevice::printTaken() const
{
    return m_port ? std::min(m_port->taken(m_printWritten), m_printWritten) : 0;
}

std::uint64_t TBrsDevice::printOnTheWay() const
{
    if (!m_port)
        return 0;
    const std::uint64_t left = std::min(m_port->leftFor(m_printWritten), m_printWritten);
    const std::uint64_t taken = printTaken();
    return left > taken ? left - taken : 0;
}

void TBrsDevice::report()
{
    if (!m_monitor || !m_port)
        return;
    // A print of many small sends is told a few times a second, not once per send.
    const auto now = std::chrono::steady_clock::now();
    if (m_printing && now - m_lastReport < std::chrono::milliseconds(50))
        return;
    m_lastReport = now;
    PrintProgress p;
    p.written = m_printWritten;
    p.taken = printTaken();
    p.onTheWay = printOnTheWay();
    p.waitingFor = m_port->waitingFor();
    if (describeProgress)
        describeProgress(p);
    if (!m_monitor->keepGoing(p) && m_printing)
        failPrint(QStringLiteral("Impressão cancelada pelo usuário (porta ") + m_porta + QLatin1Char(')'));
}

void TBrsDevice::failPrint(const QString &reason)
{
    const std::uint64_t written = m_printWritten;
    const std::uint64_t taken = m_port ? printTaken() : 0;
    abortPrint();
    // Asked once the print is dropped: whether it could be taken back is known only then.
    const QString dropped = m_port ? m_port->droppedWhole() : QString();
    // What had left for the printer is read once the connection is dropped: nothing more leaves after it, and
    // what was on its way may still arrive and print.
    const std::uint64_t left = m_port ? std::min(m_port->leftFor(written), written) : 0;
    const PrintProgress p = countsAtStop(written, taken, left, !dropped.isEmpty());
    throw PrintError(stoppedMessage(reason, p, dropped), reason, p.taken, p.onTheWay, written, !dropped.isEmpty());
}

void TBrsDevice::DetectarTipoEProtocoloDispositivoUSB(THardwareType &Tipo, int &Protocolo) const
{
    probeUsbPort(m_porta, m_settings, Tipo, Protocolo);
}

QString TBrsDevice::DeviceToString() const
{
    return describePort(m_porta, m_settings);
}

QStringList TBrsDevice::usbPrinterNames() const
{
    return platform::device::usbPrinterNames(m_settings, TipoHardwareUSB);
}

QStringList TBrsDevice::rawQueueNames()
{
    return platform::device::rawQueueNames();
}
