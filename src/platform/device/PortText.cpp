/*
 * Sorts the text a user gives as a port into a kind with its host, name or path, working on the
 * text alone and never looking at the disk. parsePortText tries the forms in a fixed order,
 * because some texts fit more than one; what fits none goes to refusedWindowsText, which explains
 * the refusal. The result is data, not an exception: a refused text carries its message in
 * `refusal`. describePortText turns the same result into a line for display.
 */
#include "platform/device/PortText.h"

#include <QRegularExpression>

namespace platform::device {

namespace {

// The port forms that work here, as the README's table gives them.
const char *const kFormsHere =
    "Portas aceitas no Linux: RAW:fila (uma fila de impressão do sistema), TCP:endereço ou TCP:endereço:porta, "
    "USB:nome, LPT1, COM1, um dispositivo em /dev, ou o caminho de um arquivo com / (como /home/loja/etiquetas.prn). "
    "Nada foi enviado à impressora.";

PortText refused(const QString &porta, const QString &why)
{
    PortText p;
    p.kind = PortKind::Refused;
    // Both values go in through one arg call, so a "%2" typed in the port text stays as typed
    // instead of being replaced by the reason.
    p.refusal = QStringLiteral("A porta \"%1\" não serve no Linux: %2. ").arg(porta, why) + QString::fromUtf8(kFormsHere);
    return p;
}

// What a text that names no port here is, as a Windows PC would have it.
PortText refusedWindowsText(const QString &porta)
{
    // Exactly three digits, as in USB001 or USB001:. A text with the colon right after USB was
    // taken as a printer name before reaching here.
    static const QRegularExpression usbPort(QStringLiteral("^USB[0-9]{3}:?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression address(QStringLiteral("^(?:IP_)?([A-Za-z0-9][A-Za-z0-9.-]*(?::[0-9]+)?)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digitsAndDots(QStringLiteral("^(?:IP_)?[0-9.]+(?::[0-9]+)?$|:[0-9]+$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression windowsPath(QStringLiteral("^[A-Za-z]:"));
    QRegularExpressionMatch m;
    if (usbPort.match(porta).hasMatch())
        return refused(porta, QStringLiteral("é uma porta USB do Windows; aqui, uma impressora USB é USB:nome (como a "
                                             "janela de configuração a lista) ou a sua fila, RAW:fila"));
    if (digitsAndDots.match(porta).hasMatch() && (m = address.match(porta)).hasMatch())
        return refused(porta, QStringLiteral("é o endereço de uma impressora de rede escrito como no Windows; aqui, "
                                             "escreva TCP:%1").arg(m.captured(1)));
    if (windowsPath.match(porta).hasMatch() || porta.contains(QLatin1Char('\\')))
        return refused(porta, QStringLiteral("é um caminho do Windows; aqui, um arquivo como porta é um caminho com /"));
    return refused(porta, QStringLiteral("não é uma porta daqui nem o caminho de um arquivo (um caminho tem /, como "
                                         "./etiquetas.prn); uma impressora instalada no sistema é RAW:nome-da-fila"));
}

} // namespace

PortText parsePortText(const QString &porta, const QString &devRoot)
{
    PortText p;
    // An empty text is not refused: it returns with the kind PortText starts with.
    if (porta.isEmpty())
        return p;
    static const QRegularExpression lpt(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?LPT([1-9][0-9]?):?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression com(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([1-9][0-9]?):?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Must be tried after LPT and COM: "\\.\LPT1" also has this shape, and would become a share on
    // host "." with queue "LPT1".
    static const QRegularExpression share(QStringLiteral("^\\\\\\\\([^\\\\]+)\\\\([^\\\\]+)\\\\?$"));
    QRegularExpressionMatch m;
    if (porta.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Tcp;
        QString rest = porta.mid(4).trimmed();
        QString service = QStringLiteral("9100");
        if (rest.startsWith(QLatin1Char('['))) { // [IPv6]:port
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close > 0) {
                // The service is read before `rest` is cut to the host, since the cut removes it.
                // "[::1]:9101" gives service 9101 and host ::1.
                if (rest.mid(close + 1).startsWith(QLatin1Char(':')))
                    service = rest.mid(close + 2);
                rest = rest.mid(1, close - 1);
            }
        } else if (rest.count(QLatin1Char(':')) == 1) {
            service = rest.section(QLatin1Char(':'), 1);
            rest = rest.section(QLatin1Char(':'), 0, 0);
        }
        p.host = rest.trimmed();
        p.service = service.trimmed().isEmpty() ? QStringLiteral("9100") : service.trimmed();
    } else if (porta.startsWith(QLatin1String("USB:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Usb;
        p.name = porta.mid(4);
    } else if (porta.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive)) {
        p.kind = PortKind::Raw;
        p.name = porta.mid(4);
    } else if ((m = lpt.match(porta)).hasMatch()) {
        p.kind = PortKind::Parallel;
        // Windows counts from 1 and Linux from 0, so LPT1 is lp0 and COM3 is ttyS2. The pattern
        // admits no leading zero, so the result is never negative.
        p.path = devRoot + QStringLiteral("/lp") + QString::number(m.captured(1).toInt() - 1);
    } else if ((m = com.match(porta)).hasMatch()) {
        p.kind = PortKind::Serial;
        p.path = devRoot + QStringLiteral("/ttyS") + QString::number(m.captured(1).toInt() - 1);
    } else if ((m = share.match(porta)).hasMatch()) {
        p.kind = PortKind::Share;
        p.host = m.captured(1);
        p.name = m.captured(2);
    } else if (porta.startsWith(QLatin1String("/dev/tty"))) {
        // Comes before the general /dev/ test, which would also accept /dev/ttyUSB0 and leave the
        // line without its serial set-up.
        p.kind = PortKind::Serial;
        p.path = porta;
    } else if (porta.startsWith(QLatin1String("/dev/")) || porta.startsWith(devRoot + QLatin1Char('/'))) {
        // Devices come and go with their printers: a missing one is a printer unplugged or off, never a file.
        p.kind = PortKind::Device;
        p.path = porta;
    } else if (porta.contains(QLatin1Char('/')) && !porta.contains(QLatin1Char('\\')) &&
               !(porta.size() > 1 && porta[0].isLetter() && porta[1] == QLatin1Char(':'))) {
        // "C:/etiquetas.prn" has a slash too, but its drive letter sends it to the refusal;
        // otherwise it would name a relative path here.
        p.kind = PortKind::Path;
        p.path = porta;
    } else {
        return refusedWindowsText(porta);
    }
    return p;
}

// The time-out is shown for TCP and serial ports alone.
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
    // The parser cannot tell a device or pipe outside /dev from a file, so the caller supplies
    // that answer in `isDevice`.
    case PortKind::Path: return (isDevice ? QStringLiteral("Dispositivo: ") : QStringLiteral("Arquivo: ")) + p.path;
    case PortKind::Refused: return QStringLiteral("Porta não aceita");
    }
    return {};
}

} // namespace platform::device
