#pragma once
// Quelvar's price lookup: one web ERP client per query, over the session token.
#include "priceterminal/PriceCheckService.h"
#include "session/ApiVelmorController.h"

#include <QStringList>
#include <optional>

class TConferidorDePrecoController
{
public:
    // `Man` and `Mad` go to each web ERP client the controller creates; the controller does not own them.
    TConferidorDePrecoController(platform::orm::TObjectManager *Man, platform::orm::TObjectSet *Mad)
        : Manager(Man), Managed(Mad)
    {
    }
    virtual ~TConferidorDePrecoController() = default;

    // The product of that code or GTIN; none for an empty code or an empty reply. Errors of the client
    // (connection, time-out, a reply that is not a product) reach the caller.
    std::optional<quelvar::TViewProdutoEssencialVO> BuscaPreco(const QString &Codigo);

private:
    platform::orm::TObjectManager *Manager;
    platform::orm::TObjectSet *Managed;
    QStringList ListErro;
};

// The lookup Quelvar's window uses: a controller per scan, its name and retail price.
std::optional<ProdutoConsultado> buscaPrecoNoErp(const QString &Codigo);
