#include "platform/device/PrintCounts.h"

#include "platform/format.h"

namespace platform::device {

namespace {

// A count as the clerk reads it: "85.000".
QString numero(std::uint64_t n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); }
QString numero(long long n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); }

// ", 1.448 a caminho" when bytes are on their way.
QString bytesACaminho(const PrintProgress &p)
{
    return p.onTheWay > 0 ? QStringLiteral(", %1 a caminho").arg(numero(p.onTheWay)) : QString();
}

} // namespace

bool countsLabels(const PrintProgress &p) { return p.labelsTotal >= 0 && p.labelsTaken >= 0; }

PrintProgress countsAtStop(std::uint64_t written, std::uint64_t taken, std::uint64_t left, bool droppedWhole)
{
    PrintProgress p;
    p.written = written;
    p.taken = droppedWhole ? 0 : taken;
    p.onTheWay = droppedWhole || left <= taken ? 0 : left - taken;
    return p;
}

QString progressText(const PrintProgress &p)
{
    // What the print waits on (a queue's job held or stopped), on a line of its own under the counts.
    const QString espera = p.waitingFor.isEmpty() ? QString() : QLatin1Char('\n') + p.waitingFor;
    if (!countsLabels(p))
        return QStringLiteral("Bytes recebidos pela impressora: %1%2, de %3 enviados até agora")
                   .arg(numero(p.taken), bytesACaminho(p), numero(p.written)) +
               espera;
    const QString etiquetasACaminho =
        p.labelsOnTheWay > 0 ? QStringLiteral(", mais %1 a caminho").arg(numero(p.labelsOnTheWay)) : QString();
    // The bytes on a line of their own: the window is as wide as its longest line, which must fit a small screen.
    return QStringLiteral("Etiquetas recebidas pela impressora: %1 de %2%3\n(%4 bytes recebidos%5, de %6 enviados até agora)")
               .arg(numero(p.labelsTaken), numero(p.labelsTotal), etiquetasACaminho, numero(p.taken), bytesACaminho(p),
                    numero(p.written)) +
           espera;
}

QString stoppedText(const PrintProgress &p)
{
    if (!countsLabels(p))
        return QStringLiteral("A impressão foi interrompida: a impressora recebeu %1 bytes%2, de %3 enviados até a interrupção.")
            .arg(numero(p.taken),
                 p.onTheWay > 0 ? QStringLiteral(", e outros %1 já estavam a caminho e podem ter chegado a ela").arg(numero(p.onTheWay))
                                : QString(),
                 numero(p.written));
    // What is on its way left for the printer without its word: segments in flight reach a printer after the
    // reset that ends the connection, so those labels may have printed.
    const QString etiquetasACaminho =
        p.labelsOnTheWay <= 0  ? QString()
        : p.labelsOnTheWay == 1 ? QStringLiteral(", e mais 1 já estava a caminho e pode ter sido impressa")
                                : QStringLiteral(", e mais %1 já estavam a caminho e podem ter sido impressas").arg(numero(p.labelsOnTheWay));
    return QStringLiteral("A impressão foi interrompida: a impressora recebeu %1 de %2 etiquetas%3 "
                          "(%4 bytes recebidos%5, de %6 enviados até a interrupção).")
        .arg(numero(p.labelsTaken), numero(p.labelsTotal), etiquetasACaminho, numero(p.taken), bytesACaminho(p),
             numero(p.written));
}

QString stoppedMessage(const QString &reason, const PrintProgress &p, const QString &droppedWholeText)
{
    return reason + QLatin1Char('\n') + (droppedWholeText.isEmpty() ? stoppedText(p) : droppedWholeText);
}

} // namespace platform::device
