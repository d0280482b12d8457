#pragma once
// The most labels one print may ask for. Counts come from quantities typed in a grid or from a product's
// stock, which the ERP gives as any number: a stock of millions would otherwise become millions of labels
// (a printer busy for days, or a report of as many pages filling the memory). No shop prints more than
// this in one go, so a print beyond it is refused before anything is sent.
#include <QString>

class TBrsETQClass;

namespace labels {

inline constexpr long long LimiteEtiquetasPorImpressao = 100000;

// Adds up the labels of a print, row by row. Raises a message naming the product and its count when one
// row asks for more than the limit, or naming the product at which the print's total passes it.
class ContagemEtiquetas
{
public:
    // `produto` is the row's product as the user knows it (its name, or its code when it has no name).
    void adicionar(const QString &produto, long long etiquetas);
    long long total() const { return m_total; }

private:
    long long m_total = 0;
};

// Holds the copies of one row's job against the printer language's own limit, through the writer's own
// check (the one the job itself makes when it is built). Where each row goes out as a job of its own, every
// row must pass before the first is sent, or the print would stop half way with the rows before it printed.
// Raises the writer's message, naming the product and its copies.
void verificarCopias(const TBrsETQClass &escritor, const QString &produto, int copias);

} // namespace labels
