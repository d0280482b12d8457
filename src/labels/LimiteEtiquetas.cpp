/*
 * Refuses a print that asks for too many labels or copies by raising an exception whose text names
 * the product, so callers must run these checks before sending anything.
 */
#include "labels/LimiteEtiquetas.h"

#include "labelprinter/BrsETQClass.h"
#include "platform/error.h"
#include "platform/format.h"

namespace labels {

namespace {

QString numero(long long valor) { return platform::formatFixed(double(valor), 0, u',', u'.'); }

} // namespace

void ContagemEtiquetas::adicionar(const QString &produto, long long etiquetas)
{
    // Without this, a negative count would lower the total and make room for other rows.
    if (etiquetas <= 0)
        return;
    // Checked before the addition, so a huge count cannot overflow the sum.
    if (etiquetas > LimiteEtiquetasPorImpressao)
        throw platform::Exception(
            QStringLiteral("O produto \"%1\" pede %2 etiquetas; uma impressão aceita no máximo %3. "
                           "Nada foi impresso.")
                .arg(produto.trimmed(), numero(etiquetas), numero(LimiteEtiquetasPorImpressao)));
    m_total += etiquetas;
    // Exactly 100000 passes; 60000 and then 50000 raises at the second product, and the total
    // stays at 110000.
    if (m_total > LimiteEtiquetasPorImpressao)
        throw platform::Exception(
            QStringLiteral("A impressão pede %1 etiquetas até o produto \"%2\" (%3 dele); uma impressão aceita "
                           "no máximo %4. Nada foi impresso.")
                .arg(numero(m_total), produto.trimmed(), numero(etiquetas), numero(LimiteEtiquetasPorImpressao)));
}

void verificarCopias(const TBrsETQClass &escritor, const QString &produto, int copias)
{
    try {
        escritor.ValidarCopias(copias);
    } catch (const platform::Exception &e) {
        // The three-argument arg() substitutes in one pass, so a "%2" inside a product name stays
        // as typed.
        throw platform::Exception(QStringLiteral("O produto \"%1\" pede %2 cópias; %3. Nada foi impresso.")
                                      .arg(produto.trimmed(), numero(copias), e.message()));
    }
}

} // namespace labels
