// The computed properties of a stock list row: the projected stock and the stock status.
#include "entities/RelListaEstoqueVO/stock_list.h"

namespace RelListaEstoqueVO {

platform::Nullable<double> TRelListaEstoqueVO::Getprojetado() const
{
    return (Atual - Reservado) + EmAndamento;
}

// Each test that holds replaces the result, so the last one wins. The tests are negations so that a
// comparison with a value that is not a number (NaN) counts as holding.
platform::Nullable<std::int64_t> TRelListaEstoqueVO::Getstatus() const
{
    const double d = Disponivel;
    const double min = EstMinimo;
    const double max = EstMaximo;
    std::int64_t result = 0;
    if (!(d >= 0)) {
        result = 1;
    }
    if (!(d <= 0) && !(min > d)) {
        result = 2;
    }
    if (!(min >= d) && !(max < d)) {
        result = 3;
    }
    if (!(max >= d)) {
        result = 4;
    }
    return result;
}

// The setters ignore their argument: the member keeps what the getter computes at that moment.
void TRelListaEstoqueVO::Setprojetado(const platform::Nullable<double> &)
{
    Fprojetado = Getprojetado();
}

void TRelListaEstoqueVO::Setstatus(const platform::Nullable<std::int64_t> &)
{
    Fstatus = Getstatus();
}

} // namespace RelListaEstoqueVO
