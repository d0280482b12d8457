/*
 * Looks a product up through a web ERP client that lives for one call, and cuts the result down to
 * the name and sale price. A missing product stays an empty optional throughout.
 */
#include "priceterminal/ConferidorDePrecoController.h"

#include "session/VariaveisSessao.h"

std::optional<quelvar::TViewProdutoEssencialVO> TConferidorDePrecoController::BuscaPreco(const QString &Codigo)
{
    if (Codigo.isEmpty())
        return std::nullopt;
    quelvar::TApiVelmorController api(Manager, Managed, TokenSessao());
    return api.BuscarProdutoCodigo(Codigo);
}

std::optional<ProdutoConsultado> buscaPrecoNoErp(const QString &Codigo)
{
    TConferidorDePrecoController controller(nullptr, nullptr);
    const auto produto = controller.BuscaPreco(Codigo);
    if (!produto)
        return std::nullopt;
    return ProdutoConsultado{produto->Nome, produto->ValorVenda};
}
