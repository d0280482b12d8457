#include "labels/MargemEsquerda.h"

#include "platform/error.h"

#include <limits>

namespace labels {

QString nomeDaLinguagem(TBrsETQModelo modelo)
{
    switch (modelo) {
    case etqPpla: return QStringLiteral("PPLA");
    case etqPplb: return QStringLiteral("PPLB");
    case etqZPLII: return QStringLiteral("ZPL II");
    case etqEpl2: return QStringLiteral("EPL 2");
    case etqEscLabel: return QStringLiteral("ESC/Label");
    case etqTSPL: return QStringLiteral("TSPL");
    default: return {};
    }
}

namespace {

// The largest left margin from 0 up to (not including) `acima` with which the print draws; 0 draws. Positions
// grow with the margin, so the margins that print are the ones up to a bound.
int maiorMargem(const ProvaDeMargem &prova, long long acima)
{
    long long imprime = 0;
    while (acima - imprime > 1) {
        const long long meio = imprime + (acima - imprime) / 2;
        if (prova(int(meio)))
            acima = meio;
        else
            imprime = meio;
    }
    return int(imprime);
}

} // namespace

void verificarMargemEsquerda(const TBrsETQ &etq, const QString &oQue, const ProvaDeMargem &prova)
{
    const int margem = etq.MargemEsquerda();
    if (margem == 0)
        return;
    const std::optional<QString> recusa = prova(margem);
    if (!recusa)
        return;
    // The edit takes digits only, so the range starts at 0 (a negative margin can only come from an edited
    // settings file).
    const long long acima = margem > 0 ? margem : std::numeric_limits<int>::max() + 1LL;
    throw platform::Exception(
        QStringLiteral("Margem Esquerda deve ser de 0 a %1 para %2 em %3: com a margem %4 as posições passam do que "
                       "essa linguagem aceita (%5). Nada foi enviado à impressora.")
            .arg(QString::number(maiorMargem(prova, acima)), oQue, nomeDaLinguagem(etq.Modelo()),
                 QString::number(margem), *recusa));
}

std::optional<QString> provarDesenho(const TBrsETQ &etq, int margem, const std::function<void(TBrsETQ &)> &desenho)
{
    const std::unique_ptr<TBrsETQ> prova = etq.CopiaDeProva();
    prova->setMargemEsquerda(margem);
    try {
        desenho(*prova);
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return std::nullopt;
}

} // namespace labels
