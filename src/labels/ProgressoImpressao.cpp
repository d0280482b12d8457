#include "labels/ProgressoImpressao.h"

#include "platform/format.h"

namespace labels {

namespace {

QString numero(double n) { return platform::formatFloat(QStringLiteral("#,##0"), n); }

bool contaEtiquetas(const platform::device::PrintProgress &p) { return p.labelsTotal >= 0 && p.labelsTaken >= 0; }

} // namespace

QString textoDoProgresso(const platform::device::PrintProgress &p)
{
    // What the print waits on (a queue's job held or stopped), on a line of its own under the counts.
    const QString espera = p.waitingFor.isEmpty() ? QString() : QLatin1Char('\n') + p.waitingFor;
    // The print's size is known only at its end: the bytes are counted against those sent so far.
    const QString aCaminho = p.onTheWay > 0 ? QStringLiteral(", %1 a caminho").arg(numero(double(p.onTheWay))) : QString();
    if (!contaEtiquetas(p))
        return QStringLiteral("Bytes recebidos pela impressora: %1%2, de %3 enviados até agora")
            .arg(numero(double(p.taken)), aCaminho, numero(double(p.written))) + espera;
    const QString etiquetasACaminho =
        p.labelsOnTheWay > 0 ? QStringLiteral(", mais %1 a caminho").arg(numero(double(p.labelsOnTheWay))) : QString();
    // The bytes on a line of their own: the dialog is as wide as its longest line, which must fit a small screen.
    return QStringLiteral("Etiquetas recebidas pela impressora: %1 de %2%3\n(%4 bytes recebidos%5, de %6 enviados até agora)")
        .arg(numero(double(p.labelsTaken)), numero(double(p.labelsTotal)), etiquetasACaminho, numero(double(p.taken)),
             aCaminho, numero(double(p.written))) + espera;
}

PosicaoDoProgresso posicaoDoProgresso(const platform::device::PrintProgress &p)
{
    if (contaEtiquetas(p))
        return {p.labelsTaken, p.labelsTotal};
    return {(long long)p.taken, (long long)p.written};
}

} // namespace labels
