#include "platform/device/TBrsDevice.h"

#include "platform/device/UsbPrinters.h"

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
    if (port)
        port->open();
    m_port = std::move(port);
    m_ativo = true;
}

void TBrsDevice::Desativar()
{
    if (!m_ativo)
        return;
    std::unique_ptr<Port> port = std::move(m_port);
    m_ativo = false;
    if (port)
        port->close();
}

void TBrsDevice::EnviaString(std::string_view bytes)
{
    if (m_porta.isEmpty())
        return; // no device: the bytes go nowhere, as with the null device
    if (!m_ativo)
        throw DeviceError(QStringLiteral("A porta ") + m_porta + QStringLiteral(" não está ativa"));
    if (m_port)
        m_port->write(bytes);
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
