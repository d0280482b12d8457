#pragma once
// A sample ERP on loopback with a small catalogue, a temporary program folder whose Conexao.ini points at
// it, a fresh session and short time-outs: the ground every session and client test stands on.
#include "platform/error.h"
#include "platform/http/RestClient.h"
#include "platform/http/ServerClock.h"
#include "sample-erp/SampleErp.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "testsupport.h"

#include <QJsonDocument>

namespace erptest {

inline const char *const Catalogo = R"({
  "contas": [{
    "Cnpj": "12345678000195", "Senha": "Ab#4321",
    "Id": 77, "IdPapel": 2, "Acesso": "Total", "IdEmpresa": 3, "IdHolding": 9, "IdClienteDalvix": 501,
    "Usr": "loja.teste", "NomeBanco": "lojateste", "Uri": "https://lojateste.velmor.com.br",
    "Dominio": "Mercado São Jorge", "IdContador": 12, "IdDivulgador": "40", "Empresa": "São Jorge Comércio de Alimentos Ltda",
    "Authorization": "tok-abc.123"
  }],
  "produtos": [
    {"Id": 1, "Nome": "Arroz Tipo 1 5kg", "Codigo": "1001", "Gtin": "7896006716112", "ValorVenda": 27.9, "ValorVenda2": 25.5,
     "QtdAtacado": 5, "Unid": "PC", "DescricaoPDV": "ARROZ T1 5KG", "IdEmpresa": 3, "DataAlteracao": "2026-11-20T10:00:00"},
    {"Id": 2, "Nome": "Queijo Prato kg", "Codigo": "2002", "Gtin": null, "ValorVenda": 49.9, "CodigoBalanca": 12,
     "PodeFracionar": "S", "Validade": 7, "Unid": "KG", "IdEmpresa": 3, "DataAlteracao": "2026-12-01T08:30:00"},
    {"Id": 3, "Nome": "Feijão Carioca 1kg", "Codigo": null, "Gtin": "78912344", "ValorVenda": 8.49, "IdEmpresa": 3,
     "DataAlteracao": "2026-12-05T09:00:00"},
    {"Id": 4, "Nome": "Produto de outra loja", "Codigo": "4004", "IdEmpresa": 8}
  ],
  "promocoes": [{"IdPromocab": "15", "Descricao": "Semana do arroz", "itens": [{"Id": 1, "ValorVenda": 24.9}]}],
  "clientes": [{"id": 1, "nome": "Ana Souza", "logradouro": "Rua A", "numero": "1", "bairro": "Centro",
                "cidade": "Campinas", "cep": "13010000", "uf": "SP"}]
})";

class ErpTest : public ::testing::Test
{
protected:
    ErpTest() : ErpTest(sampleerp::Catalogue::fromJson(Catalogo)) {}
    // Tests of other subsystems serve a catalogue of their own.
    explicit ErpTest(sampleerp::Catalogue catalogo) : erp(std::move(catalogo)) {}

    void SetUp() override
    {
        erp.start();
        VariaveisSessao = TVariaveisSessao{};
        // A net under every exchange, not what a test decides by: a sanitized build on a busy machine may take
        // seconds over a reply. A test of a reply that does not come sets its own shorter time-out.
        platform::http::setTestSettings({30000, {}, 0});
        // The ERP's clock as no reply has stated it yet: each test begins with the ERP's first reply.
        platform::http::forgetServerClockForTests();
        setConexao(QStringLiteral("12.345.678/0001-95"));
    }
    void TearDown() override
    {
        erp.stop();
        VariaveisSessao = TVariaveisSessao{};
        platform::http::setTestSettings({});
    }

    void setConexao(const QString &cnpj)
    {
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, cnpj);
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(erp.baseUrl()));
    }

    // A message of the exception `f` throws; "sem erro" when it throws nothing.
    template <class F>
    static QString mensagem(F &&f)
    {
        try {
            f();
        } catch (const platform::Exception &e) {
            return e.message();
        }
        return QStringLiteral("sem erro");
    }

    testsupport::TempAppDir app;
    sampleerp::SampleErp erp;
};

} // namespace erptest
