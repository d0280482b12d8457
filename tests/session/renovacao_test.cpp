// The session over a run of weeks: a token the ERP stops accepting, a token past its validity by the PC's
// clock, a login that fails and one that is tried again, against the sample ERP on loopback.
#include "erp_fixture.h"
#include "platform/datetime.h"
#include "session/ApiVelmorController.h"
#include "session/CarregaDadosToken.h"
#include "session/JsonReply.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <optional>

using erptest::ErpTest;
using sampleerp::RouteScript;
using sampleerp::TokenRefusal;

namespace {

const std::string LoginPath = "/auth/LoginService/LoginCnpj";
const std::string PorCodigo = "/cad/lojateste/produtos/ProdutoPorCodigo";
const std::string View = "/cad/lojateste/ViewProdutoEssencialVO";
const std::string Alterados = "/cad/lojateste/produtos/ComPrecoAlterado";

class RenovacaoTest : public ErpTest
{
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        erp.clearRequests();
    }
    void TearDown() override
    {
        platform::setClockShiftForTests(0);
        ErpTest::TearDown();
    }
    std::vector<std::string> tokensEnviados(const std::string &path) const
    {
        std::vector<std::string> out;
        for (const auto &r : erp.requestsTo(path))
            out.push_back(r.header("Authorization"));
        return out;
    }
};

struct Recusa
{
    const char *nome;
    TokenRefusal modo;
};

class TokenRecusadoTest : public RenovacaoTest, public ::testing::WithParamInterface<Recusa>
{
};

// The window's client was created before the ERP dropped the token: its next request logs in again once and
// is sent once more, with the new token; later requests go with the new token straight away.
TEST_P(TokenRecusadoTest, UmNovoLoginERepeteARequisicao)
{
    TApiVelmorController api(TokenSessao());
    erp.setTokenRefusal(GetParam().modo);
    erp.revokeTokens();

    const auto arroz = api.BuscarProdutoCodigo(QStringLiteral("1001"));
    ASSERT_TRUE(arroz.has_value());
    EXPECT_EQ(arroz->Nome, "Arroz Tipo 1 5kg");
    EXPECT_EQ(tokensEnviados(PorCodigo), (std::vector<std::string>{"Bearer tok-abc.123", "Bearer tok-abc.123.2"}));
    EXPECT_EQ(erp.requestsTo(LoginPath).size(), 1u);
    EXPECT_EQ(TokenSessao()->authorization, QStringLiteral("Bearer tok-abc.123.2"));
    EXPECT_EQ(VariaveisSessao.TokenAcesso, QStringLiteral("tok-abc.123.2"));
    EXPECT_TRUE(TCarregaDadosToken::SessaoAtiva());

    // A list whose filter takes the company from the token, and a client made after the new login.
    erp.clearRequests();
    EXPECT_EQ(api.BuscarProdutosAlterados(platform::encodeDate(2026, 1, 1)).size(), 3u);
    TApiVelmorController outro(TokenSessao());
    EXPECT_EQ(outro.BuscarProdutoData(platform::encodeDate(2026, 1, 1)).size(), 3u);
    EXPECT_TRUE(erp.requestsTo(LoginPath).empty());
    EXPECT_EQ(tokensEnviados(Alterados), std::vector<std::string>{"Bearer tok-abc.123.2"});
    EXPECT_EQ(tokensEnviados(View), std::vector<std::string>{"Bearer tok-abc.123.2"});
}

INSTANTIATE_TEST_SUITE_P(Modos, TokenRecusadoTest,
                         ::testing::Values(Recusa{"status_401", TokenRefusal::Status401},
                                           Recusa{"status_403", TokenRefusal::Status403},
                                           Recusa{"erro_com_status_200", TokenRefusal::Status200WithError}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The ERP's other ways of saying it: the bare text, and an error object with the token in its message.
TEST_F(RenovacaoTest, RespostasDeTokenRecusado)
{
    struct Caso { RouteScript script; bool recusado; };
    const Caso casos[] = {
        {RouteScript::withBody("Token expired", "text/plain"), true},
        {RouteScript::withBody(R"({"error": "Token expirado"})"), true},
        {RouteScript::withBody(R"({"error": {"message": "Token inválido ou expirado."}})"), true},
        {RouteScript::withStatus(401, "{}"), true},
        {RouteScript::withStatus(403, ""), true},
        {RouteScript::withBody(R"({"error": {"message": "Banco de dados não encontrado."}})"), false},
        {RouteScript::withStatus(404, R"({"error": {"message": "Recurso não encontrado"}})"), false},
        {RouteScript::withBody(""), false},
    };
    for (const Caso &c : casos) {
        erp.clearRequests();
        RouteScript s = c.script;
        s.times = 1;
        erp.script(PorCodigo, s);
        TApiVelmorController api(TokenSessao());
        try {
            api.BuscarProdutoCodigo(QStringLiteral("1001"));
        } catch (const platform::Exception &) {
        }
        EXPECT_EQ(erp.requestsTo(PorCodigo).size(), c.recusado ? 2u : 1u) << *c.script.body;
        EXPECT_EQ(erp.requestsTo(LoginPath).size(), c.recusado ? 1u : 0u) << *c.script.body;
        erp.clearScripts();
    }
}

// A token the ERP refuses again right after the new login: one repetition only, and a clear message.
TEST_F(RenovacaoTest, SoUmaRepeticaoPorRequisicao)
{
    erp.script(PorCodigo, RouteScript::withStatus(401, R"({"error":{"message":"Token inválido ou expirado."}})"));
    TApiVelmorController api(TokenSessao());
    EXPECT_EQ(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); }),
              QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: Token inválido ou expirado."));
    EXPECT_EQ(erp.requestsTo(PorCodigo).size(), 2u);
    EXPECT_EQ(erp.requestsTo(LoginPath).size(), 1u);
}

// The token is renewed before it is used once its day has passed by the PC's clock, a few minutes early for
// the difference between the PC's and the ERP's clocks; not before.
TEST_F(RenovacaoTest, TokenVencidoPeloRelogioERenovadoAntesDeUsar)
{
    TApiVelmorController api(TokenSessao());
    struct Caso { double dias; bool renova; };
    const Caso casos[] = {
        {1.0 - 20.0 / (24 * 60), false},
        {1.0 - 5.0 / (24 * 60), true},
        {2.0, true},
    };
    for (const Caso &c : casos) {
        VariaveisSessao.ValidadeToken = platform::now() + 1.0;
        erp.clearRequests();
        platform::setClockShiftForTests(c.dias);
        ASSERT_TRUE(api.BuscarProdutoCodigo(QStringLiteral("1001")).has_value()) << c.dias;
        EXPECT_EQ(erp.requestsTo(LoginPath).size(), c.renova ? 1u : 0u) << c.dias;
        EXPECT_EQ(erp.requestsTo(PorCodigo).size(), 1u) << c.dias;
        const auto pedidos = erp.requests();
        ASSERT_FALSE(pedidos.empty());
        EXPECT_EQ(pedidos.front().path, c.renova ? LoginPath : PorCodigo) << c.dias;
        if (c.renova) {
            EXPECT_NEAR(VariaveisSessao.ValidadeToken, platform::now() + 1.0, 1.0 / 86400) << c.dias;
        }
        platform::setClockShiftForTests(0);
    }
}

// A new login that fails says why and keeps the shop's token data; the next request tries again.
TEST_F(RenovacaoTest, LoginQueFalhaDizPorQueEAProximaRequisicaoTentaDeNovo)
{
    TApiVelmorController api(TokenSessao());
    erp.revokeTokens();
    RouteScript fora = RouteScript::withStatus(503, R"({"error":{"message":"manutenção"}})");
    fora.times = 1;
    erp.script(LoginPath, fora);
    const QString erro = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("O servidor http://127.0.0.1:"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("HTTP 503"))) << erro.toStdString();
    ASSERT_NE(TokenSessao(), nullptr);
    EXPECT_EQ(TokenSessao()->Dominio, QStringLiteral("Mercado São Jorge"));
    EXPECT_FALSE(TCarregaDadosToken::SessaoAtiva());
    EXPECT_EQ(erp.requestsTo(PorCodigo).size(), 1u);

    // The next request logs in first, before sending anything with the refused token.
    erp.clearRequests();
    ASSERT_TRUE(api.BuscarProdutoCodigo(QStringLiteral("1001")).has_value());
    const auto pedidos = erp.requests();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].path, LoginPath);
    EXPECT_EQ(pedidos[1].header("Authorization"), "Bearer tok-abc.123.2");
    EXPECT_TRUE(TCarregaDadosToken::SessaoAtiva());
}

class SemSessaoTest : public ErpTest
{
};

// A program whose login failed at start (the ERP was not up yet) logs in at its next request; while it
// cannot, each request says why: the network, the CNPJ the ERP refused, or a reply that is not a login.
TEST_F(SemSessaoTest, LogaNaProximaRequisicaoENomeiaACausa)
{
    const int porta = erp.port();
    erp.stop();
    EXPECT_THROW(TCarregaDadosToken::VerificaToken(), platform::Exception);
    TApiVelmorController api(TokenSessao());
    ASSERT_EQ(TokenSessao(), nullptr);

    const QString rede = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
    EXPECT_EQ(rede, QStringLiteral("Não foi possível conectar ao servidor http://127.0.0.1:%1: conexão recusada.").arg(porta));

    erp.start(porta);
    RouteScript cnpj = RouteScript::withStatus(401, R"({"error":{"message":"CNPJ não cadastrado."}})");
    cnpj.times = 1;
    erp.script(LoginPath, cnpj);
    EXPECT_EQ(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); }),
              QStringLiteral("O servidor Velmor recusou o login pelo CNPJ 12345678000195: CNPJ não cadastrado. Verifique "
                             "o CNPJ em Conexao.ini."));
    RouteScript html = RouteScript::html();
    html.times = 1;
    erp.script(LoginPath, html);
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); })
                    .startsWith(QStringLiteral("Resposta inesperada do servidor Velmor ao login: ")));
    EXPECT_TRUE(erp.requestsTo(PorCodigo).empty());

    const auto arroz = api.BuscarProdutoCodigo(QStringLiteral("1001"));
    ASSERT_TRUE(arroz.has_value());
    EXPECT_EQ(arroz->Nome, "Arroz Tipo 1 5kg");
    EXPECT_EQ(erp.requestsTo(LoginPath).size(), 3u);
    EXPECT_TRUE(TCarregaDadosToken::SessaoAtiva());
}

// A login reply with every key but no token (null, missing, empty, blank or not a text) is no login, at start,
// at a request and in the background: the reply quoted, no session, and nothing sent to the ERP with an empty
// token.
TEST_F(SemSessaoTest, RespostaDeLoginSemTokenNaoEUmLogin)
{
    const std::string campos = R"({"Id": 77, "IdPapel": 2, "Acesso": "Total", "IdEmpresa": 3, "IdHolding": 9,
        "IdClienteDalvix": 501, "Usr": "loja.teste", "NomeBanco": "lojateste", "Uri": "https://lojateste.velmor.com.br",
        "Dominio": "Mercado", "IdContador": 12, "IdDivulgador": "40", "Empresa": "Mercado Ltda")";
    const std::string casos[] = {R"(, "Authorization": null})", "}", R"(, "Authorization": ""})",
                                 R"(, "Authorization": "   "})", R"(, "Authorization": 12345})",
                                 R"(, "Authorization": ["tok"]})", R"(, "Authorization": {"value": "tok"}})"};
    for (const std::string &fim : casos) {
        VariaveisSessao = TVariaveisSessao{};
        erp.clearRequests();
        const std::string corpo = campos + fim;
        erp.script(LoginPath, RouteScript::withBody(corpo));
        const QString esperada = QStringLiteral("Resposta inesperada do servidor Velmor ao login: %1")
                                     .arg(jsonreply::excerpt(QString::fromStdString(corpo)));

        EXPECT_EQ(mensagem([] { TCarregaDadosToken::VerificaToken(); }), esperada) << fim;
        EXPECT_FALSE(TCarregaDadosToken::SessaoAtiva()) << fim;
        EXPECT_TRUE(VariaveisSessao.TokenAcesso.isEmpty()) << fim;
        EXPECT_TRUE(TokenSessao() == nullptr || TokenSessao()->authorization.isEmpty()) << fim;

        TApiVelmorController api(TokenSessao());
        EXPECT_EQ(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); }), esperada) << fim;
        EXPECT_TRUE(erp.requestsTo(PorCodigo).empty()) << fim;

        std::optional<QString> falha;
        TLoginEmSegundoPlano login;
        login.inicia([&falha](const QString &f) { falha = f; });
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!falha && std::chrono::steady_clock::now() < limite)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(falha.value_or(QStringLiteral("sem fim")), esperada) << fim;
        EXPECT_FALSE(TCarregaDadosToken::SessaoAtiva()) << fim;
        EXPECT_EQ(erp.requestsTo(LoginPath).size(), 3u) << fim;
    }
    // A reply with its token logs in again.
    erp.clearScripts();
    ASSERT_TRUE(TApiVelmorController(TokenSessao()).BuscarProdutoCodigo(QStringLiteral("1001")).has_value());
    EXPECT_TRUE(TCarregaDadosToken::SessaoAtiva());
}

// A try in the background waits for the ERP as long as any request does (it holds no window): a loaded ERP
// whose login takes 100 s still gets in, and one that never answers ends in the request's time-out. Every
// time here is a hundredth of the programs' (1 s for that login, 3 s for a request).
TEST_F(SemSessaoTest, TentativaEmSegundoPlanoEsperaComoQualquerRequisicao)
{
    struct Caso
    {
        const char *nome;
        RouteScript login;
        const char *falha; // the start of the reason; "" once logged in
    };
    RouteScript mudo;
    mudo.neverReply = true;
    mudo.times = 1;
    RouteScript lento;
    lento.delay = std::chrono::milliseconds(1000);
    lento.times = 1;
    const Caso casos[] = {
        {"sem resposta", mudo, "Tempo limite da conexão"},
        {"resposta lenta", lento, ""},
    };
    platform::http::setTestSettings({0, {}, 0, 0, 100});
    for (const Caso &c : casos) {
        erp.script(LoginPath, c.login);
        const auto inicio = std::chrono::steady_clock::now();
        std::optional<QString> falha;
        TLoginEmSegundoPlano login;
        login.inicia([&falha](const QString &f) { falha = f; });
        while (!falha && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(falha.has_value()) << c.nome;
        const QString esperada = QString::fromUtf8(c.falha);
        EXPECT_TRUE(esperada.isEmpty() ? falha->isEmpty() : falha->startsWith(esperada))
            << c.nome << ": " << falha->toStdString();
        EXPECT_EQ(TCarregaDadosToken::SessaoAtiva(), esperada.isEmpty()) << c.nome;
    }
}

} // namespace
