#pragma once
// Where a label layout draws: texts and barcodes at positions in millimetres. The label printer component is
// the surface that prints, its writers being the printer languages; a copy of it that sends nothing is the
// surface on which a layout is tried against a language; tests record what is drawn on a surface of their own.
#include "labelprinter/BrsETQClass.h"

#include <QString>

class TBrsETQ;

namespace labels {

class SuperficieEtiqueta
{
public:
    virtual ~SuperficieEtiqueta() = default;
    // A text in a font the printer language names ("0", "T", "B"), with its two multipliers, at vertical
    // position `v` and horizontal position `h`.
    virtual void texto(const QString &fonte, int mh, int mv, int v, int h, const QString &texto) = 0;
    // The same in a numbered font (the component names font 10 "A", 11 "B", ...).
    virtual void texto(int fonte, int mh, int mv, int v, int h, const QString &texto) = 0;
    // A barcode of kind `tipo` with its wide and narrow bar widths and its height, at `v`, `h`.
    virtual void barras(TBrsTipoCodBarra tipo, int larga, int fina, int v, int h, const QString &codigo, int altura) = 0;
};

// The component as a surface: texts upright, sub-font 0, not reversed; barcodes upright with their digits under
// the bars. What the component refuses (a multiplier or a barcode kind its language lacks) it raises.
class SuperficieETQ final : public SuperficieEtiqueta
{
public:
    explicit SuperficieETQ(TBrsETQ &etq) : m_etq(etq) {}
    void texto(const QString &fonte, int mh, int mv, int v, int h, const QString &texto) override;
    void texto(int fonte, int mh, int mv, int v, int h, const QString &texto) override;
    void barras(TBrsTipoCodBarra tipo, int larga, int fina, int v, int h, const QString &codigo, int altura) override;

private:
    TBrsETQ &m_etq;
};

} // namespace labels
