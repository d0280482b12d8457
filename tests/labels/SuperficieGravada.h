#pragma once
// A label surface that keeps what is drawn on it, in the layout tables' own notation:
//   text     "T <font> <mh>x<mv> at <v>,<h>: <text>"     (a numbered font named as the component names it)
//   barcode  "B <kind> <wide>/<narrow> h<height> at <v>,<h>: <code>"
// `recusar`, when set, is asked before each drawing and may raise as a printer language refuses an element.
#include "labels/SuperficieEtiqueta.h"

#include <QStringList>
#include <functional>

namespace labelstest {

class SuperficieGravada : public labels::SuperficieEtiqueta
{
public:
    void texto(const QString &fonte, int mh, int mv, int v, int h, const QString &texto) override
    {
        gravar(QStringLiteral("T %1 %2x%3 at %4,%5: %6").arg(fonte).arg(mh).arg(mv).arg(v).arg(h).arg(texto));
    }
    void texto(int fonte, int mh, int mv, int v, int h, const QString &t) override
    {
        texto(fonte < 10 ? QString::number(fonte) : QString(QChar(55 + fonte)), mh, mv, v, h, t);
    }
    void barras(TBrsTipoCodBarra tipo, int larga, int fina, int v, int h, const QString &codigo, int altura) override
    {
        gravar(QStringLiteral("B %1 %2/%3 h%4 at %5,%6: %7")
                   .arg(nomeDoTipo(tipo))
                   .arg(larga)
                   .arg(fina)
                   .arg(altura)
                   .arg(v)
                   .arg(h)
                   .arg(codigo));
    }

    static QString nomeDoTipo(TBrsTipoCodBarra tipo)
    {
        switch (tipo) {
        case barEAN8: return QStringLiteral("EAN8");
        case barEAN13: return QStringLiteral("EAN13");
        case barCODE128: return QStringLiteral("CODE128");
        default: return QStringLiteral("outro");
        }
    }

    QStringList desenhos;
    std::function<void(const QString &desenho)> recusar;

private:
    void gravar(const QString &desenho)
    {
        if (recusar)
            recusar(desenho);
        desenhos << desenho;
    }
};

} // namespace labelstest
