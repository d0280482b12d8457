#include "platform/device/PortText.h"

#include <QRegularExpression>

namespace platform::device {

PortText parsePortText(const QString &porta, const QString &devRoot)
{
    PortText p;
    if (porta.isEmpty())
        return p;
    static const QRegularExpression lpt(QStringLiteral("^LPT([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression share(QStringLiteral("^\\\\\\\\([^\\\\]+)\\\\([^\\\\]+)\\\\?$"));
    QRegularExpressionMatch m;
    if (porta.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Tcp;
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
        p.host = rest;
        p.service = service.isEmpty() ? QStringLiteral("9100") : service;
    } else if (porta.startsWith(QLatin1String("USB:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Usb;
        p.name = porta.mid(4);
    } else if (porta.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Raw;
        p.name = porta.mid(4);
    } else if ((m = share.match(porta)).hasMatch()) {
        p.kind = PortKind::Share;
        p.host = m.captured(1);
        p.name = m.captured(2);
    } else if ((m = lpt.match(porta)).hasMatch()) {
        p.kind = PortKind::Parallel;
        p.path = devRoot + QStringLiteral("/lp") + QString::number(m.captured(1).toInt() - 1);
    } else if ((m = com.match(porta)).hasMatch()) {
        p.kind = PortKind::Serial;
        p.path = devRoot + QStringLiteral("/ttyS") + QString::number(m.captured(1).toInt() - 1);
    } else if (porta.startsWith(QLatin1String("/dev/tty"))) {
        p.kind = PortKind::Serial;
        p.path = porta;
    } else if (porta.startsWith(QLatin1String("/dev/")) || porta.startsWith(devRoot + QLatin1Char('/'))) {
        // Devices come and go with their printers: a missing one is a printer unplugged or off, never a file.
        p.kind = PortKind::Device;
        p.path = porta;
    } else {
        p.kind = PortKind::Path;
        p.path = porta;
    }
    return p;
}

QString describePortText(const PortText &p, int timeOutMs, bool isDevice)
{
    const QString timeOut = QStringLiteral(" - TimeOut: ") + QString::number(timeOutMs);
    switch (p.kind) {
    case PortKind::None: return QStringLiteral("Nenhum");
    case PortKind::Tcp: return QStringLiteral("TCP: ") + p.host + QLatin1Char(':') + p.service + timeOut;
    case PortKind::Usb: return QStringLiteral("USB: ") + p.name;
    case PortKind::Raw: return QStringLiteral("Fila RAW: ") + p.name;
    case PortKind::Share: return QStringLiteral("Compartilhamento: ") + p.host + QStringLiteral(" fila ") + p.name;
    case PortKind::Parallel: return QStringLiteral("Paralela: ") + p.path;
    case PortKind::Serial: return QStringLiteral("Serial: ") + p.path + QStringLiteral(" 9600,8,N,1") + timeOut;
    case PortKind::Device: return QStringLiteral("Dispositivo: ") + p.path;
    case PortKind::Path: return (isDevice ? QStringLiteral("Dispositivo: ") : QStringLiteral("Arquivo: ")) + p.path;
    }
    return {};
}

} // namespace platform::device
