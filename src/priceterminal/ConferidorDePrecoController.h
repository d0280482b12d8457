#pragma once
// Quelvar's price lookup: one web ERP client per query, over the session token.
#include "priceterminal/PriceCheckService.h"
#include "session/ApiVelmorController.h"

#include <QStringList>
#include <optional>

class TConferidorDePrecoController
{
public:
    TConferidorDePrecoController() = default;
    virtual ~TConferidorDePrecoController() = default;

    // The product of that code or GTIN; none for an empty code or an empty reply. Errors of the client
    // (connection, time-out, a reply that is not a product) reach the caller.
    std::optional<quelvar::TViewProdutoEssencialVO> BuscaPreco(const QString &Codigo);

private:
    QStringList ListErro;
};

// The lookup Quelvar's window uses: a controller per scan, its name and retail price.
std::optional<ProdutoConsultado> buscaPrecoNoErp(const QString &Codigo);
