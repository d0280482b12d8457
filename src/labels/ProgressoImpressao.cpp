#include "labels/ProgressoImpressao.h"

#include "platform/format.h"

namespace labels {

namespace {

QString numero(double n) { return platform::formatFloat(QStringLiteral("#,##0"), n); }

bool contaEtiquetas(const platform::device::PrintProgress &p) { return p.labelsTotal >= 0 && p.labelsTaken >= 0; }

} // namespace

QString textoDoProgresso(const platform::device::PrintProgress &p)
{
    const QString bytes = QStringLiteral("%1 de %2 bytes enviados").arg(numero(double(p.taken)), numero(double(p.written)));
    if (!contaEtiquetas(p))
        return QStringLiteral("Recebidos pela impressora: ") + bytes;
    return QStringLiteral("Etiquetas recebidas pela impressora: %1 de %2 (%3)")
        .arg(numero(double(p.labelsTaken)), numero(double(p.labelsTotal)), bytes);
}

PosicaoDoProgresso posicaoDoProgresso(const platform::device::PrintProgress &p)
{
    if (contaEtiquetas(p))
        return {p.labelsTaken, p.labelsTotal};
    return {(long long)p.taken, (long long)p.written};
}

} // namespace labels
