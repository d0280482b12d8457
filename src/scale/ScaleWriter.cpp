/*
 * Gives the model writers their progress messages and sale type check, and puts a finished list of
 * lines on disk. Progress text is built only when a handler is set, so a run without one skips the
 * formatting.
 */
#include "scale/ScaleWriter.h"

#include "platform/atomicfile.h"
#include "scale/BrsCargaBalFormato.h"

void ScaleLoadContext::progressoProduto(int index, const TBrsCargaBalItem &item) const
{
    if (!m_carga.OnProgresso)
        return;
    // "%6.6d": at least six digits, zeros in front, the sign before them.
    const std::int64_t code = item.Codigo;
    // The sign is split off so it does not use up a digit: -42 becomes "-000042". Widening to 64
    // bits first keeps the negation of the smallest 32-bit value from overflowing.
    const QString digits = QStringLiteral("%1").arg(code < 0 ? -code : code, 6, 10, QLatin1Char('0'));
    const QString text = QStringLiteral("Gerando produto %1%2 %3")
                             .arg(code < 0 ? QStringLiteral("-") : QString(), digits, item.Descricao);
    m_carga.Progresso(text, index, m_carga.Produtos.Count());
}

void ScaleLoadContext::progressoOperador(int index, const TBrsCargaBalOperador &operador) const
{
    if (!m_carga.OnProgresso)
        return;
    m_carga.Progresso(QStringLiteral("Gerando operador %1 %2").arg(operador.Codigo, operador.Nome), index,
                      m_carga.Operadores.Count());
}

char ScaleLoadContext::tipoVenda(std::optional<char> code, const TBrsCargaBalItem &item) const
{
    if (code)
        return *code;
    // Description and model go in through one call, so a "%1" inside the description is not
    // replaced.
    throw EBrsCargaBal(QStringLiteral("O tipo de venda %1 do produto %2 (%3) não é aceito pela balança %4.")
                           .arg(NomeTipoVenda(item.Tipo))
                           .arg(item.Codigo)
                           .arg(item.Descricao, m_carga.ModeloStr()));
}

void writeScaleFile(const QString &path, const ScaleLines &lines)
{
    platform::AtomicFile file(path);
    for (const std::string &line : lines.lines()) {
        file.write(line);
        file.write("\r\n");
    }
    // Reached only if no write threw.
    file.commit();
}
