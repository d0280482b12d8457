#pragma once
// What the Quelvar benchmarks share: a catalogue with one product per terminal, a program folder of the
// run, and a Conexao.ini pointing at the ERP of the run.
#include "platform/paths.h"
#include "priceterminal/ConferidorDePrecoController.h"
#include "priceterminal/UConsulta.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/VP.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace quelvarbench {

// One account, and product k (code "789100" k, name "PRODUTO " k) for each of `terminals` terminals, so
// each terminal's answer names its own product.
inline QByteArray catalogue(int terminals)
{
    QByteArray json = R"({"contas": [{"Cnpj": "12345678000195", "Id": 1, "IdPapel": 1, "Acesso": "Total", "IdEmpresa": 3,
        "IdHolding": 1, "IdClienteDalvix": 1, "Usr": "bench", "NomeBanco": "bench", "Uri": "", "Dominio": "Bench",
        "IdContador": 1, "IdDivulgador": "1", "Empresa": "Bench", "Authorization": "tok"}], "produtos": [)";
    for (int k = 0; k < terminals; ++k) {
        json += (k ? "," : "") + QByteArray(R"({"Id": )") + QByteArray::number(k + 1) + R"(, "Nome": "PRODUTO )" +
                QByteArray::number(k) + R"(", "Gtin": "789100)" + QByteArray::number(k) + R"(", "ValorVenda": 12.5, "IdEmpresa": 3})";
    }
    return json + "]}";
}

// Conexao.ini of the run lives in a temporary folder standing in for the executable's.
struct TempProgramFolder
{
    TempProgramFolder() { platform::setAppDirOverride(dir.path()); }
    ~TempProgramFolder() { platform::setAppDirOverride({}); }
    QTemporaryDir dir;
};

// The account of the catalogue on the ERP at `baseUrl`, with no session yet.
inline void pointAtErp(const std::string &baseUrl)
{
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12345678000195"));
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(baseUrl));
    VariaveisSessao = TVariaveisSessao{};
}

// Quelvar's window services as the program wires them: the real terminal library, listening on loopback
// on a port of the system's choice, the ERP lookup and the login.
inline ConsultaServices programServices(TVPLibrary &library)
{
    vp::configureListen("127.0.0.1", 0);
    ConsultaServices services;
    services.library = &library;
    services.buscaPreco = buscaPrecoNoErp;
    services.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
    return services;
}

// `count` terminals connected to the server, terminal k from address 127.0.0.(k + 2); none, with the reason
// in `error`, when one cannot connect.
inline std::vector<std::unique_ptr<simterm::SimulatedTerminal>> connectTerminals(int count, std::string &error)
{
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> clients;
    for (int k = 0; k < count; ++k) {
        clients.push_back(std::make_unique<simterm::SimulatedTerminal>());
        if (!clients.back()->connect("127.0.0.1", vp::listeningPort(), "127.0.0." + std::to_string(k + 2))) {
            error = clients.back()->error();
            return {};
        }
    }
    return clients;
}

} // namespace quelvarbench
