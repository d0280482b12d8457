#pragma once
// Three scale products as the web ERP's view returns them, with every member the product reader wants: the
// products behind the golden item file "controller_txitens", shared by every test that writes it.
#include <QString>

namespace scaletest {

// A scale product as the view returns it, with every member the product reader wants.
inline QString produto(const QString &membros)
{
    return QStringLiteral(R"({"Id": 9, "Codigo": "900", "Gtin": null, "ValorVenda2": 0, "Unid": "KG", "Referencia": "",
        "Localizacao": "", "Uid": "u9", "UsaSerial": "FALSE", "CustoMedio": 0, "Estoque": 0, "EstDisponivel": 0,
        "QtdAtacado": 0, "DescricaoPDV": "", )") + membros + u'}';
}

inline const QString ProdutosBalanca = QStringLiteral(R"({"value": [%1, %2, %3]})")
    .arg(produto(QStringLiteral(R"("Nome": "Queijo Prato kg", "ValorVenda": 49.9, "CodigoBalanca": 12, "PodeFracionar": "S", "Validade": 7)")),
         produto(QStringLiteral(R"("Nome": "Pão Francês", "ValorVenda": 12.999, "CodigoBalanca": 4294967297, "PodeFracionar": "s", "Validade": 70000)")),
         produto(QStringLiteral(R"("Nome": "Bolo", "ValorVenda": 3.5, "CodigoBalanca": 5, "PodeFracionar": null)")));

} // namespace scaletest
