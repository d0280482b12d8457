// The kinds of port a port text can name, and the text-to-port mapping.
#include "platform/device/PortKinds.h"
#include "platform/device/UsbPrinters.h"

#include <QRegularExpression>
#include <algorithm>
#include <unistd.h>

namespace platform::device {
namespace {

bool isThisMachine(const QString &host)
{
    if (host == QLatin1String(".") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("127.0.0.1"))
        return true;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    const QString self = QString::fromLocal8Bit(name);
    return host.compare(self, Qt::CaseInsensitive) == 0 ||
           host.compare(self.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0;
}

int busyTimeOut(const PortSettings &settings) { return std::max(settings.timeOutMs, settings.busyTimeOutMs); }

enum class Kind { None, Tcp, Usb, Raw, Share, Parallel, Serial, File };

struct Parsed
{
    Kind kind = Kind::None;
    QString a, b; // host and port, queue, device path, share host and share
};

Parsed parsePort(const QString &porta, const PortSettings &settings)
{
    Parsed p;
    if (porta.isEmpty())
        return p;
    static const QRegularExpression lpt(QStringLiteral("^LPT([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression share(QStringLiteral("^\\\\\\\\([^\\\\]+)\\\\([^\\\\]+)\\\\?$"));
    QRegularExpressionMatch m;
    if (porta.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Tcp;
        QString rest = porta.mid(4).trimmed();
        QString service = QStringLiteral("9100");
        if (rest.startsWith(QLatin1Char('['))) { // [IPv6]:port
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close > 0) {
                if (rest.mid(close + 1).startsWith(QLatin1Char(':')))
                    service = rest.mid(close + 2);
                rest = rest.mid(1, close - 1);
            }
        } else if (rest.count(QLatin1Char(':')) == 1) {
            service = rest.section(QLatin1Char(':'), 1);
            rest = rest.section(QLatin1Char(':'), 0, 0);
        }
        p.a = rest;
        p.b = service.isEmpty() ? QStringLiteral("9100") : service;
    } else if (porta.startsWith(QLatin1String("USB:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Usb;
        p.a = porta.mid(4);
    } else if (porta.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Raw;
        p.a = porta.mid(4);
    } else if ((m = share.match(porta)).hasMatch()) {
        p.kind = Kind::Share;
        p.a = m.captured(1);
        p.b = m.captured(2);
    } else if ((m = lpt.match(porta)).hasMatch()) {
        p.kind = Kind::Parallel;
        p.a = settings.devRoot + QStringLiteral("/lp") + QString::number(m.captured(1).toInt() - 1);
    } else if ((m = com.match(porta)).hasMatch()) {
        p.kind = Kind::Serial;
        p.a = settings.devRoot + QStringLiteral("/ttyS") + QString::number(m.captured(1).toInt() - 1);
    } else if (porta.startsWith(QLatin1String("/dev/tty"))) {
        p.kind = Kind::Serial;
        p.a = porta;
    } else {
        p.kind = Kind::File;
        p.a = porta;
    }
    return p;
}

} // namespace

std::unique_ptr<Port> createPort(const QString &porta, const PortSettings &settings)
{
    const Parsed p = parsePort(porta, settings);
    switch (p.kind) {
    case Kind::None: return nullptr;
    case Kind::Tcp:
        if (p.a.isEmpty())
            fail(porta, QStringLiteral("Endereço da impressora não informado"));
        return tcpPort(porta, p.a, p.b, busyTimeOut(settings));
    case Kind::Usb: {
        UsbPrinter usb;
        if (!findUsbPrinter(p.a, settings, usb))
            fail(porta, QStringLiteral("Impressora USB não encontrada: ") + p.a);
        return charDevicePort(porta, usb.devicePath, busyTimeOut(settings));
    }
    case Kind::Raw:
        if (p.a.isEmpty())
            fail(porta, QStringLiteral("Fila de impressão não informada"));
        return cupsPort(porta, p.a, busyTimeOut(settings));
    case Kind::Share:
        if (!isThisMachine(p.a))
            fail(porta, QStringLiteral("Impressoras compartilhadas de outro computador não são suportadas; "
                                       "instale a impressora como fila local e use RAW:fila"));
        return cupsPort(porta, p.b, busyTimeOut(settings));
    case Kind::Parallel:
        return charDevicePort(porta, p.a, busyTimeOut(settings));
    case Kind::Serial: return serialPort(porta, p.a, settings.timeOutMs);
    case Kind::File:
        if (namesADevice(p.a))
            return charDevicePort(porta, p.a, busyTimeOut(settings));
        return filePort(porta, settings.timeOutMs);
    }
    return nullptr;
}

QString describePort(const QString &porta, const PortSettings &settings)
{
    const Parsed p = parsePort(porta, settings);
    const QString timeOut = QStringLiteral(" - TimeOut: ") + QString::number(settings.timeOutMs);
    switch (p.kind) {
    case Kind::None: return QStringLiteral("Nenhum");
    case Kind::Tcp: return QStringLiteral("TCP: ") + p.a + QLatin1Char(':') + p.b + timeOut;
    case Kind::Usb: return QStringLiteral("USB: ") + p.a;
    case Kind::Raw: return QStringLiteral("Fila RAW: ") + p.a;
    case Kind::Share: return QStringLiteral("Compartilhamento: ") + p.a + QStringLiteral(" fila ") + p.b;
    case Kind::Parallel: return QStringLiteral("Paralela: ") + p.a;
    case Kind::Serial: return QStringLiteral("Serial: ") + p.a + QStringLiteral(" 9600,8,N,1") + timeOut;
    case Kind::File: return (namesADevice(p.a) ? QStringLiteral("Dispositivo: ") : QStringLiteral("Arquivo: ")) + p.a;
    }
    return {};
}

} // namespace platform::device
