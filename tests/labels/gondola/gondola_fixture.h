/*
 * Builds the catalogue served by the sample ERP and the fixture that the shelf-label window tests
 * derive from. The catalogue starts from the common ERP test data and swaps in its own products
 * and promotions, leaving the other entries alone. The fixture hands it to the base class, which
 * must be set up before the token is checked.
 */
#pragma once
// The shelf-label window's ground: a sample ERP whose catalogue has long names, stocks with halves, products
// without code or GTIN, a promotion and a run of products with a common name for paging; a session logged
// in to it; and a service that records messages and answers dialogs.
#include "session/CarregaDadosToken.h"
#include "session/erp_fixture.h"
#include "uisupport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace gondola {

// Code and GTIN are JSON values, not strings, so that a caller can send null as well as an empty
// text; the products below use both.
inline QJsonObject produto(int id, const QString &nome, const QJsonValue &codigo, const QJsonValue &gtin, double preco,
                           double estoque, const QString &alteracao, const QString &pdv = {}, const QString &unid = QStringLiteral("UN"))
{
    return QJsonObject{{QStringLiteral("Id"), id},
                       {QStringLiteral("Nome"), nome},
                       {QStringLiteral("Codigo"), codigo},
                       {QStringLiteral("Gtin"), gtin},
                       {QStringLiteral("ValorVenda"), preco},
                       {QStringLiteral("Estoque"), estoque},
                       {QStringLiteral("Unid"), unid},
                       {QStringLiteral("DescricaoPDV"), pdv},
                       {QStringLiteral("IdEmpresa"), 3},
                       {QStringLiteral("DataAlteracao"), alteracao}};
}

// Products changed on 1 to 5 December 2026; the "CAIXA" run (120 products) changed in 2025.
inline sampleerp::Catalogue catalogo()
{
    const QJsonObject base = QJsonDocument::fromJson(erptest::Catalogo).object();
    QJsonArray produtos{
        produto(1, QStringLiteral("Arroz Tipo 1 5kg"), QStringLiteral("1001"), QStringLiteral("7896006716112"), 27.9, 7.5,
                QStringLiteral("2026-12-01T10:00:00"), QStringLiteral("ARROZ TIPO 1 PACOTE CINCO QUILOS BRANCO"), QStringLiteral("PC")),
        produto(2, QStringLiteral("Queijo Prato Fatiado Especial Kg Premium"), QStringLiteral("2002"), QJsonValue(), 49.9, 6.5,
                QStringLiteral("2026-12-02T08:30:00"), QString(), QStringLiteral("KG")),
        produto(3, QStringLiteral("Feijão Carioca 1kg"), QJsonValue(), QStringLiteral("78912342"), 8.49, 0,
                QStringLiteral("2026-12-03T09:00:00")),
        produto(4, QStringLiteral("Sabão em Pó"), QStringLiteral("ABC"), QString(), 12.5, -2, QStringLiteral("2026-12-04T09:00:00")),
        produto(5, QStringLiteral("Vinagre"), QString(), QStringLiteral("7891234567895"), 3.2, 2.5, QStringLiteral("2026-12-05T12:00:00")),
    };
    // `toObject` returns a copy, so the changed product has to be stored back in the array.
    QJsonObject queijo = produtos[1].toObject();
    queijo.insert(QStringLiteral("CodigoBalanca"), 12);
    produtos[1] = queijo;
    // Ids 101 to 220, codes 9001 to 9120. The number is padded to three digits so that sorting by
    // name gives the same order as sorting by id.
    for (int i = 1; i <= 120; ++i)
        produtos.append(produto(100 + i, QStringLiteral("CAIXA %1").arg(i, 3, 10, QChar(u'0')), QString::number(9000 + i),
                                QJsonValue(), 1.0 + i, 1, QStringLiteral("2025-01-01T00:00:00")));
    QJsonObject root = base;
    root.insert(QStringLiteral("produtos"), produtos);
    // The first item has a promotional price, 24.9 against 27.9 in the catalogue; the second has
    // none, which covers an item sent without a price.
    root.insert(QStringLiteral("promocoes"),
                QJsonArray{QJsonObject{{QStringLiteral("IdPromocab"), QStringLiteral("15")},
                                       {QStringLiteral("Descricao"), QStringLiteral("Semana do arroz")},
                                       {QStringLiteral("itens"), QJsonArray{QJsonObject{{QStringLiteral("Id"), 1},
                                                                                        {QStringLiteral("ValorVenda"), 24.9}},
                                                                            QJsonObject{{QStringLiteral("Id"), 2}}}}}});
    return sampleerp::Catalogue::fromObject(root);
}

class GondolaTest : public erptest::ErpTest
{
protected:
    GondolaTest() : ErpTest(catalogo()) {}
    // The requests are cleared last, so those made while checking the token don't show up among
    // the ones a test looks at.
    void SetUp() override
    {
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        erp.clearRequests();
    }

    // Declared in the derived class, so it is built after the base fixture and destroyed before
    // it; each test gets a new one, with nothing recorded by the previous test.
    testsupport::RecordingServices services;
};

} // namespace gondola
