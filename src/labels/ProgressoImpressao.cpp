#include "labels/ProgressoImpressao.h"

#include "platform/device/PrintCounts.h"

namespace labels {

QString textoDoProgresso(const platform::device::PrintProgress &p)
{
    return platform::device::progressText(p);
}

PosicaoDoProgresso posicaoDoProgresso(const platform::device::PrintProgress &p)
{
    if (platform::device::countsLabels(p))
        return {p.labelsTaken, p.labelsTotal};
    return {(long long)p.taken, (long long)p.written};
}

} // namespace labels
