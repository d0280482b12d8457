/*
 * Forwards each drawing call to the label printer component with fixed orientation, sub-font and
 * reversal; whatever the component raises passes through to the layout that is drawing.
 */
#include "labels/SuperficieEtiqueta.h"

#include "labelprinter/BrsETQ.h"

namespace labels {

void SuperficieETQ::texto(const QString &fonte, int mh, int mv, int v, int h, const QString &texto)
{
    m_etq.ImprimirTexto(orNormal, fonte, mh, mv, v, h, texto, 0, false);
}

void SuperficieETQ::texto(int fonte, int mh, int mv, int v, int h, const QString &texto)
{
    // The int font selects the component's numbered-font overload.
    m_etq.ImprimirTexto(orNormal, fonte, mh, mv, v, h, texto, 0, false);
}

void SuperficieETQ::barras(TBrsTipoCodBarra tipo, int larga, int fina, int v, int h, const QString &codigo, int altura)
{
    m_etq.ImprimirBarras(orNormal, tipo, larga, fina, v, h, codigo, altura, becSIM);
}

} // namespace labels
