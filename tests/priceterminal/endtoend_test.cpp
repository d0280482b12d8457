// Quelvar's window over the real terminal library, the real login and ERP client and the sample ERP, all on
// loopback, with simulated terminals on their own loopback addresses. Timers run for real; every wait is
// bounded.
#include "loopback.h"
#include "platform/datetime.h"
#include "platform/http/RestClient.h"
#include "priceterminal/ConferidorDePrecoController.h"
#include "priceterminal/UConsulta.h"
#include "uisupport.h"
#include "priceterminal/vp/VP.h"
#include "sample-erp/SampleErp.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"
#include "session/JsonReply.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>

using looptest::terminalAddress;
using looptest::waitUntil;

namespace {

const char *const Catalogo = R"({
  "contas": [{
    "Cnpj": "12345678000195", "Id": 77, "IdPapel": 2, "Acesso": "Total", "IdEmpresa": 3, "IdHolding": 9,
    "IdClienteDalvix": 501, "Usr": "loja.teste", "NomeBanco": "lojateste", "Uri": "https://lojateste.velmor.com.br",
    "Dominio": "Mercado", "IdContador": 1, "IdDivulgador": "4", "Empresa": "Mercado Ltda", "Authorization": "tok"
  }],
  "produtos": [
    {"Id": 1, "Nome": "CAFÉ TORRADO 500G", "Codigo": "1001", "Gtin": "7891000100103", "ValorVenda": 21.9, "IdEmpresa": 3},
    {"Id": 2, "Nome": "ARROZ TIPO 1 5KG", "Codigo": "1002", "Gtin": "7891000200200", "ValorVenda": "27,45", "IdEmpresa": 3},
    {"Id": 3, "Nome": "FEIJÃO CARIOCA 1KG", "Codigo": "1003", "Gtin": "7891000300307", "ValorVenda": 8, "IdEmpresa": 3},
    {"Id": 4, "Nome": "DE OUTRA LOJA", "Codigo": "4004", "Gtin": "7891000400404", "ValorVenda": 1, "IdEmpresa": 8}
  ]
})";

const std::string ProdutoPorCodigo = "/cad/lojateste/produtos/ProdutoPorCodigo";

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        erp.start();
        VariaveisSessao = TVariaveisSessao{};
        platform::http::setTestSettings({3000, {}, 0});
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12.345.678/0001-95"));
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(erp.baseUrl()));
        // Without a login at start the ERP's port is closed: the ERP starts later, on the same port.
        erpPort = erp.port();
        if (!loginWorks())
            erp.stop();
        vp::configureListen("127.0.0.1", 0);
        ConsultaServices s;
        s.library = &library;
        s.buscaPreco = buscaPrecoNoErp;
        s.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
        login = std::make_unique<TLoginEmSegundoPlano>();
        s.loginEmSegundoPlano = [this](TLoginEmSegundoPlano::Fim fim) { login->inicia(std::move(fim)); };
        s.cancelaLoginEmSegundoPlano = [this] { login->cancela(); };
        s.adiaLoginDasConsultas = [](std::function<QString()> motivo) {
            TCarregaDadosToken::DefineAdiamentoLogin(std::move(motivo));
        };
        s.sessaoAtiva = [] { return TCarregaDadosToken::SessaoAtiva(); };
        window = std::make_unique<TFConsulta>(std::move(s));
        port = vp::listeningPort();
    }

    void TearDown() override
    {
        window.reset();
        login.reset();
        ::bTerminate();
        erp.stop();
        VariaveisSessao = TVariaveisSessao{};
        platform::http::setTestSettings({});
        platform::setClockShiftForTests(0);
    }

    virtual bool loginWorks() const { return true; }

    std::unique_ptr<simterm::SimulatedTerminal> terminal(int k)
    {
        return looptest::connectTerminal(port, terminalAddress(k));
    }

    // Runs the window's event loop (its timers) until the terminal has a line or the time-out passes.
    std::optional<std::string> answer(simterm::SimulatedTerminal &t, int timeoutMs = 5000)
    {
        std::optional<std::string> line;
        waitUntil([&] {
            QCoreApplication::processEvents();
            return (line = t.readLine(0)).has_value();
        }, timeoutMs);
        return line;
    }

    QStringList rowsAfterRefresh()
    {
        window->Timer3SegTimer();
        QStringList out;
        for (int i = 0; i < window->ListTerms->count(); ++i)
            out << window->ListTerms->item(i)->text();
        return out;
    }

    testsupport::TempAppDir app;
    sampleerp::SampleErp erp{sampleerp::Catalogue::fromJson(Catalogo)};
    TVPLibrary library;
    testsupport::RecordingServices ui;
    std::unique_ptr<TLoginEmSegundoPlano> login;
    std::unique_ptr<TFConsulta> window;
    std::uint16_t port = 0;
    int erpPort = 0;
};

TEST_F(EndToEndTest, EachTerminalGetsItsOwnAnswer)
{
    ASSERT_EQ(window->Label1->text(), QStringLiteral("Brisvane Conectado!"));
    ASSERT_NE(port, 0);
    const std::vector<std::string> codes{"7891000100103", "7891000200200", "7891000400404", "7891000300307"};
    const std::vector<std::string> expected{"PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90",
                                            "PRICE\t7891000200200\tARROZ TIPO 1 5KG\tR$ 27.45", "NOTFOUND\t7891000400404",
                                            "PRICE\t7891000300307\tFEIJ\xC3O CARIOCA 1KG\tR$ 8.00"};
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        terminals.push_back(terminal(int(k)));
        ASSERT_TRUE(terminals.back());
    }
    for (std::size_t k = 0; k < codes.size(); ++k)
        ASSERT_TRUE(terminals[k]->scan(codes[k]));
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_EQ(answer(*terminals[k]), expected[k]) << k;
    for (auto &t : terminals)
        EXPECT_FALSE(t->readLine(20));
    const QString memo = window->MemoRecv->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("127.0.0.3:")));
    EXPECT_TRUE(memo.contains(QStringLiteral(" -> 7891000400404|PRODUTO NAO ENCONTRADO")));
    EXPECT_TRUE(memo.contains(QStringLiteral(" -> 7891000100103|CAFÉ TORRADO 500G|R$ 21.90")));
}

TEST_F(EndToEndTest, RowsAppearAndVanishAsTerminalsComeAndGo)
{
    EXPECT_TRUE(rowsAfterRefresh().isEmpty());
    auto a = terminal(0);
    auto b = terminal(1);
    ASSERT_TRUE(a && b);
    const QString rowA = QStringLiteral("127.0.0.2:%1").arg(a->connectionNumber());
    const QString rowB = QStringLiteral("127.0.0.3:%1").arg(b->connectionNumber());
    EXPECT_EQ(rowsAfterRefresh(), (QStringList{rowA, rowB}));

    window->ListTerms->setCurrentRow(1);
    window->ListTermsClick();
    EXPECT_EQ(window->socketSelecionado(), b->connectionNumber());
    a->close();
    ASSERT_TRUE(waitUntil([&] { return rowsAfterRefresh() == QStringList{rowB}; }));
    EXPECT_EQ(window->ListTerms->currentRow(), 0);
    b->close();
    ASSERT_TRUE(waitUntil([&] { return rowsAfterRefresh().isEmpty(); }));
    EXPECT_EQ(window->socketSelecionado(), 0);
}

TEST_F(EndToEndTest, DisplayMessageReachesTheSelectedTerminalOnly)
{
    auto a = terminal(0);
    auto b = terminal(1);
    ASSERT_TRUE(a && b);
    rowsAfterRefresh();
    window->ListTerms->setCurrentRow(1);
    window->EdtLine1->setText(QStringLiteral("OFERTA"));
    window->EdtLine2->setText(QStringLiteral("PÃO DE QUEIJO"));
    window->BtnMsgSend->click();
    EXPECT_EQ(b->readLine(3000), "MSG\t4\tOFERTA\tP\xC3O DE QUEIJO");
    EXPECT_FALSE(a->readLine(100));
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(EndToEndTest, MisbehavingClientsDoNotStopTheServerAnsweringOthers)
{
    auto calm = terminal(0);
    auto junk = terminal(1);
    auto longLines = terminal(2);
    auto flood = terminal(3);
    ASSERT_TRUE(calm && junk && longLines && flood);
    junk->sendRaw(std::string("\x01\x02garbage\0\xFF\n", 12));
    longLines->sendRaw(std::string(100000, '9'));
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += "SCAN\t7891000200200\n";
    flood->sendRaw(burst);
    ASSERT_TRUE(calm->scan("7891000100103"));
    EXPECT_EQ(answer(*calm, 10000), "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    EXPECT_EQ(junk->readLine(3000), "ERR\tCOMMAND");
    EXPECT_EQ(longLines->readLine(3000), "ERR\tLONG");
    // A second scan of the calm terminal is still answered while the flood is being worked off.
    ASSERT_TRUE(calm->scan("0000"));
    EXPECT_EQ(answer(*calm, 10000), "NOTFOUND\t0000");
    EXPECT_EQ(rowsAfterRefresh().size(), 4);
}

struct ErpFault
{
    const char *name;
    sampleerp::RouteScript script;
    QString reason; // how the memo line's reason starts
};

class ErpFaultTest : public EndToEndTest, public ::testing::WithParamInterface<ErpFault>
{
};

TEST_P(ErpFaultTest, AFailedLookupIsAnsweredNotFoundAndTheNextScanWorks)
{
    auto t = terminal(0);
    ASSERT_TRUE(t);
    sampleerp::RouteScript script = GetParam().script;
    if (script.times < 0)
        script.times = 1;
    erp.script(ProdutoPorCodigo, script);
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t, 10000), "NOTFOUND\t7891000100103");
    // Not the line of a product the ERP does not know: the reason follows.
    const QString last = window->MemoRecv->toPlainText().split(u'\n').last();
    EXPECT_TRUE(last.contains(QStringLiteral(" -> 7891000100103|PRODUTO NAO ENCONTRADO|Falha na consulta: ") + GetParam().reason))
        << last.toStdString();
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t, 10000), "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    EXPECT_TRUE(ui.texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErpFaultTest,
    ::testing::Values(ErpFault{"server_error", sampleerp::RouteScript::withStatus(500, "{}"),
                               QStringLiteral("O servidor http://127.0.0.1:")},
                      ErpFault{"html_page", sampleerp::RouteScript::html(404), QStringLiteral("Resposta inesperada do servidor Velmor: ")},
                      ErpFault{"malformed_json", sampleerp::RouteScript::malformed(), QStringLiteral("Resposta inesperada do servidor Velmor: ")},
                      ErpFault{"null_price", sampleerp::RouteScript::withBody(R"({"Id":1,"Nome":"X","Codigo":"1","Gtin":"2","ValorVenda":null})"),
                               QString()},
                      ErpFault{"no_reply_in_time", [] {
                                   sampleerp::RouteScript s;
                                   s.neverReply = true;
                                   return s;
                               }(), QStringLiteral("Tempo limite da conexão foi atingido (http://127.0.0.1:")},
                      ErpFault{"token_refused_after_a_new_login",
                               [] {
                                   auto s = sampleerp::RouteScript::withStatus(401, R"({"error":{"message":"Token inválido ou expirado."}})");
                                   s.times = 2;
                                   return s;
                               }(),
                               QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: Token inválido ou expirado.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndToEndTest, TheLookupAsksTheErpForTheScannedCode)
{
    auto t = terminal(0);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->scan("7891000300307"));
    EXPECT_EQ(answer(*t), "PRICE\t7891000300307\tFEIJ\xC3O CARIOCA 1KG\tR$ 8.00");
    const auto requests = erp.requestsTo(ProdutoPorCodigo);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].queryValue("Codigo"), "7891000300307");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok");
}

// The first lookup ends after the command-line terminal has given up on it and scanned its next code on the
// same connection: the late answer, the first product's price, must never be shown for that next code.
TEST_F(EndToEndTest, ALateAnswerIsNeverShownForTheNextCode)
{
    sampleerp::RouteScript slow;
    slow.delay = std::chrono::milliseconds(1500);
    slow.times = 1;
    erp.script(ProdutoPorCodigo, slow);
    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM),
              {QStringLiteral("--port"), QString::number(port), QStringLiteral("--from"), QString::fromStdString(terminalAddress(0)),
               QStringLiteral("--timeout"), QStringLiteral("1000"), QStringLiteral("127.0.0.1"), QStringLiteral("7891000100103"),
               QStringLiteral("7891000300307")});
    ASSERT_TRUE(cli.waitForStarted(5000));
    // The window's timers run here, the slow lookup on this thread as in Quelvar.
    const bool finished = waitUntil([&] {
        QCoreApplication::processEvents();
        return cli.state() == QProcess::NotRunning || cli.waitForFinished(1);
    }, 20000);
    if (!finished) {
        cli.kill();
        cli.waitForFinished(5000);
    }
    ASSERT_TRUE(finished);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("7891000100103: sem resposta"));
    // Its own answer, or none when that too came late; never the first code's product.
    EXPECT_TRUE(lines[2] == QStringLiteral("7891000300307: PRICE | FEIJÃO CARIOCA 1KG | R$ 8.00") ||
                lines[2] == QStringLiteral("7891000300307: sem resposta"))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("CAFÉ"))) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 1);
    // The late answer was sent all the same, for the first code.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return window->MemoRecv->toPlainText().contains(QStringLiteral(" -> 7891000100103|CAFÉ TORRADO 500G|R$ 21.90"));
    }));
}

// The ERP stopped accepting Quelvar's token (revoked, or Quelvar's clock two days on): the next scan logs in
// again and is priced; "Parar" and "Iniciar" are not needed.
TEST_F(EndToEndTest, ATokenTheErpNoLongerAcceptsIsRenewedAtTheNextScan)
{
    auto t = terminal(0);
    ASSERT_TRUE(t);
    erp.setTokenRefusal(sampleerp::TokenRefusal::Status200WithError);
    erp.revokeTokens();
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t), "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    EXPECT_EQ(erp.requestsTo(ProdutoPorCodigo).back().header("Authorization"), "Bearer tok.2");

    erp.clearRequests();
    platform::setClockShiftForTests(2.0);
    ASSERT_TRUE(t->scan("7891000300307"));
    EXPECT_EQ(answer(*t), "PRICE\t7891000300307\tFEIJ\xC3O CARIOCA 1KG\tR$ 8.00");
    EXPECT_EQ(erp.requestsTo("/auth/LoginService/LoginCnpj").size(), 1u);
    EXPECT_EQ(erp.requestsTo(ProdutoPorCodigo).size(), 1u);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane Conectado!"));
}

class WithoutLoginTest : public EndToEndTest
{
protected:
    bool loginWorks() const override { return false; }
};

// Quelvar started while nothing listened on the ERP's port: not connected, the reason in the memo, the
// server stopped; the ERP comes up, the background login gets in and starts the server, and a scan is priced.
TEST_F(WithoutLoginTest, TheBackgroundLoginStartsTheServerOnceTheErpIsUp)
{
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_EQ(vp::listeningPort(), 0);
    EXPECT_TRUE(window->MemoRecv->toPlainText().contains(
        QStringLiteral("Login no servidor Velmor não foi feito: Não foi possível conectar ao servidor http://127.0.0.1:%1: "
                       "conexão recusada.").arg(erpPort)));
    ASSERT_TRUE(window->TimerLogin->isActive());
    window->TimerLogin->setInterval(50);
    erp.start(erpPort);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return vp::listeningPort() != 0;
    }, 10000));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane Conectado!"));
    EXPECT_EQ(window->BtnIniciar->text(), QStringLiteral("Parar"));
    EXPECT_FALSE(window->TimerLogin->isActive());
    port = vp::listeningPort();
    auto t = terminal(0);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t), "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
}

// Started by hand before any login: while the background login is due, a lookup does not log in by itself (it
// would hold the window for the login's time-out on an ERP whose address drops packets); it answers not found
// and says why. The background login then gets in, leaves the server as it is, and the next scan is priced.
TEST_F(WithoutLoginTest, LookupsStartedByHandWaitForTheBackgroundLogin)
{
    window->BtnIniciar->click();
    port = vp::listeningPort();
    ASSERT_NE(port, 0);
    auto t = terminal(0);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t), "NOTFOUND\t7891000100103");
    EXPECT_TRUE(window->MemoRecv->toPlainText().endsWith(
        QStringLiteral(" -> 7891000100103|PRODUTO NAO ENCONTRADO|Falha na consulta: Sem sessão com o servidor Velmor; o "
                       "login é tentado de novo em segundo plano. Última falha: Não foi possível conectar ao servidor "
                       "http://127.0.0.1:%1: conexão recusada.").arg(erpPort)));
    erp.start(erpPort);
    window->TimerLogin->setInterval(50);
    window->TimerLogin->start();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return window->Label1->text() == QStringLiteral("Brisvane Conectado!");
    }, 10000));
    EXPECT_EQ(vp::listeningPort(), port);
    ASSERT_TRUE(t->scan("7891000100103"));
    EXPECT_EQ(answer(*t), "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
    EXPECT_EQ(erp.requestsTo("/auth/LoginService/LoginCnpj").size(), 1u);
    EXPECT_FALSE(window->TimerLogin->isActive());
}

// A login reply with every key of the account but no token: null, missing, empty or not a text.
class LoginSemTokenTest : public EndToEndTest, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        erp.script(LoginCnpj, sampleerp::RouteScript::withBody(corpo()));
        EndToEndTest::SetUp();
    }
    static std::string corpo()
    {
        return std::string(R"({"Id": 77, "IdPapel": 2, "Acesso": "Total", "IdEmpresa": 3, "IdHolding": 9, "IdClienteDalvix": 501,
            "Usr": "loja.teste", "NomeBanco": "lojateste", "Uri": "https://lojateste.velmor.com.br", "Dominio": "Mercado",
            "IdContador": 1, "IdDivulgador": "4", "Empresa": "Mercado Ltda")") + GetParam();
    }
    QStringList falhasDeLogin() const
    {
        return window->MemoRecv->toPlainText().split(u'\n').filter(QStringLiteral("Login no servidor Velmor"));
    }
    // Runs the background login until it has tried `tentativas` more times (bounded), each try done.
    bool tentaEmSegundoPlano(std::size_t tentativas)
    {
        const std::size_t alvo = erp.requestsTo(LoginCnpj).size() + tentativas;
        window->TimerLogin->setInterval(50);
        if (!window->TimerLogin->isActive())
            window->TimerLogin->start();
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return erp.requestsTo(LoginCnpj).size() >= alvo && !login->emAndamento();
        }, 10000);
    }
    QString esperada() const
    {
        return QStringLiteral("Login no servidor Velmor não foi feito: Resposta inesperada do servidor Velmor ao login: ")
               + jsonreply::excerpt(QString::fromStdString(corpo()));
    }
    static constexpr const char *LoginCnpj = "/auth/LoginService/LoginCnpj";
};

// The ERP was down at start: the first such reply comes to the background login.
class LoginSemTokenEmSegundoPlanoTest : public LoginSemTokenTest
{
protected:
    bool loginWorks() const override { return false; }
};

// Such a reply at start is a failed login with the reply quoted: not connected, the server stopped; the
// background login that follows fails the same way and stays so.
TEST_P(LoginSemTokenTest, NaoConectaNemIniciaOServidor)
{
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_EQ(vp::listeningPort(), 0);
    EXPECT_EQ(falhasDeLogin(), QStringList{esperada()});
    ASSERT_TRUE(tentaEmSegundoPlano(2));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_EQ(vp::listeningPort(), 0);
    EXPECT_EQ(falhasDeLogin(), QStringList{esperada()});
    EXPECT_FALSE(TCarregaDadosToken::SessaoAtiva());
}

// The background login that gets such a reply logs why, not "erro desconhecido", and leaves the server stopped.
TEST_P(LoginSemTokenEmSegundoPlanoTest, OLoginEmSegundoPlanoDizPorQue)
{
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    erp.start(erpPort);
    ASSERT_TRUE(tentaEmSegundoPlano(2));
    const QStringList falhas = falhasDeLogin();
    ASSERT_EQ(falhas.size(), 2) << falhas.join(u'\n').toStdString();
    EXPECT_EQ(falhas[1], esperada());
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Brisvane INATIVO. NÃO Conectado!"));
    EXPECT_EQ(vp::listeningPort(), 0);
}

const char *const RespostasSemToken[] = {R"(, "Authorization": null})", "}", R"(, "Authorization": ""})",
                                         R"(, "Authorization": 12345})"};
INSTANTIATE_TEST_SUITE_P(Respostas, LoginSemTokenTest, ::testing::ValuesIn(RespostasSemToken));
INSTANTIATE_TEST_SUITE_P(Respostas, LoginSemTokenEmSegundoPlanoTest, ::testing::ValuesIn(RespostasSemToken));

// The ERP's address drops every packet (a network of the test's own). "Reachable" adds the address to the
// loopback, where the ERP listens on every address.
const char *const ErpInalcancavel = testsupport::DroppingAddress;

bool erpFicaAlcancavel()
{
    return std::system((std::string("ip addr add ") + ErpInalcancavel + "/32 dev lo >/dev/null 2>&1").c_str()) == 0;
}

// How the ERP is out of reach: its address drops every packet, or its address is a host name and the name
// servers never answer (the internet link is down).
struct ErpForaDeAlcance
{
    const char *nome;
    std::function<bool()> rede;
    const char *host;
};
const ErpForaDeAlcance EnderecoMudo{"endereço que descarta pacotes", [] { return testsupport::intoPrivateNetworkDroppingPackets(); },
                                    ErpInalcancavel};
const ErpForaDeAlcance NomeSemServidorDeNomes{
    "nome sem resposta dos servidores de nomes", [] { return testsupport::intoPrivateNetworkWithSilentNameServers(2); },
    testsupport::NameOnlyNameServersKnow};

// Quelvar against an ERP out of reach, in a child process with that network; `corpo` gets the window and its
// background login and returns its findings.
std::optional<std::string> quelvarSemErp(const std::function<std::string(std::unique_ptr<TFConsulta> &window,
                                                                           std::unique_ptr<TLoginEmSegundoPlano> &login,
                                                                           sampleerp::SampleErp &erp)> &corpo,
                                         const ErpForaDeAlcance &foraDeAlcance = EnderecoMudo)
{
    return testsupport::inChildProcess(foraDeAlcance.rede, [&corpo, &foraDeAlcance] {
        testsupport::TempAppDir app;
        testsupport::RecordingServices ui;
        sampleerp::SampleErp erp{sampleerp::Catalogue::fromJson(Catalogo)};
        erp.start(0, "0.0.0.0");
        VariaveisSessao = TVariaveisSessao{};
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12.345.678/0001-95"));
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor,
                          QStringLiteral("http://%1:%2/").arg(QLatin1String(foraDeAlcance.host)).arg(erp.port()));
        // The login at creation waits on the window thread, before the window shows: kept short here.
        platform::http::setTestSettings({1500, {}, 0});
        vp::configureListen("127.0.0.1", 0);
        TVPLibrary library;
        // A try in the background waits as long as any request, as in the program.
        auto login = std::make_unique<TLoginEmSegundoPlano>();
        ConsultaServices s;
        s.library = &library;
        s.buscaPreco = buscaPrecoNoErp;
        s.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
        s.loginEmSegundoPlano = [&login](TLoginEmSegundoPlano::Fim fim) { login->inicia(std::move(fim)); };
        s.cancelaLoginEmSegundoPlano = [&login] { login->cancela(); };
        s.adiaLoginDasConsultas = [](std::function<QString()> motivo) {
            TCarregaDadosToken::DefineAdiamentoLogin(std::move(motivo));
        };
        auto window = std::make_unique<TFConsulta>(std::move(s));
        platform::http::setTestSettings({});
        std::string out = corpo(window, login, erp);
        window.reset();
        login.reset();
        ::bTerminate();
        erp.stop();
        VariaveisSessao = TVariaveisSessao{};
        return out;
    });
}

// Starts a background try now and waits (bounded) until it is under way: "" then, else what went wrong (a
// try that ran on the window thread holds the events for its whole wait).
std::string tentativaEmAndamento(TFConsulta &window, TLoginEmSegundoPlano &login)
{
    window.TimerLogin->setInterval(20);
    window.TimerLogin->start();
    std::int64_t maisLongo = 0;
    const bool emAndamento = waitUntil([&] {
        const auto antes = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        maisLongo = std::max<std::int64_t>(maisLongo, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - antes).count());
        return login.emAndamento();
    }, 3000);
    if (emAndamento)
        return {};
    return "nenhuma tentativa em andamento; a janela ficou " + std::to_string(maisLongo) + " ms sem tratar eventos";
}

// While a background try waits on the silent address, the window keeps running its timers (a 20 ms timer never
// stands still for half the 2.5 s watched, as it would for the whole watch were the try, still under way at its
// end, waiting on the window thread; a busy machine may hold it for part of a second); once the ERP can be reached the try after gets in, starts
// the server, and a scan is priced.
TEST(SemErp, TheWindowRunsWhileTheBackgroundLoginWaitsAndTheServerStartsOnceTheErpCanBeReached)
{
    const auto seen = quelvarSemErp([](auto &window, auto &login, sampleerp::SampleErp &) {
        std::string out;
        if (window->Label1->text() != QStringLiteral("Brisvane INATIVO. NÃO Conectado!") || vp::listeningPort() != 0)
            out += "conectado ao criar; ";
        if (const std::string erro = tentativaEmAndamento(*window, *login); !erro.empty())
            return out + erro;
        QTimer tique;
        tique.setInterval(20);
        std::int64_t maiorIntervalo = 0;
        auto ultimo = std::chrono::steady_clock::now();
        QObject::connect(&tique, &QTimer::timeout, [&] {
            const auto agora = std::chrono::steady_clock::now();
            maiorIntervalo = std::max<std::int64_t>(
                maiorIntervalo, std::chrono::duration_cast<std::chrono::milliseconds>(agora - ultimo).count());
            ultimo = agora;
        });
        tique.start();
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        waitUntil([&] {
            QCoreApplication::processEvents();
            return std::chrono::steady_clock::now() >= fim;
        }, 5000);
        tique.stop();
        out += login->emAndamento() ? "tentativa ainda em andamento; " : "a tentativa acabou; ";
        out += maiorIntervalo < 1250 ? "a janela seguiu; " : "a janela parou " + std::to_string(maiorIntervalo) + " ms; ";
        if (!erpFicaAlcancavel())
            return out + "o endereço não foi adicionado";
        // The try under way may still get in (its next SYN) or run into its time-out; the one after gets in.
        if (!waitUntil([&] {
                QCoreApplication::processEvents();
                if (!login->emAndamento() && window->TimerLogin->isActive())
                    window->TimerLogin->setInterval(20);
                return vp::listeningPort() != 0;
            }, 30000))
            return out + "o servidor não começou";
        out += window->Label1->text() == QStringLiteral("Brisvane Conectado!") ? "conectado; " : "rótulo errado; ";
        auto t = looptest::connectTerminal(vp::listeningPort(), terminalAddress(0));
        if (!t || !t->scan("7891000100103"))
            return out + "terminal não conectou";
        std::optional<std::string> line;
        waitUntil([&] {
            QCoreApplication::processEvents();
            return (line = t->readLine(0)).has_value();
        }, 5000);
        return out + (line ? *line : std::string("sem resposta"));
    });
    if (!seen)
        GTEST_SKIP() << "no private network with an address that drops packets can be made here (unshare of the network "
                        "or the ip tool refused); a background login against a silent ERP is not tested";
    EXPECT_EQ(*seen, "tentativa ainda em andamento; a janela seguiu; conectado; "
                     "PRICE\t7891000100103\tCAF\xC9 TORRADO 500G\tR$ 21.90");
}

// Started by hand while a background try waits on an ERP out of reach: a scan is answered not found at once
// (the lookup does not log in by itself), with the reason in the memo; closing the window then ends the try
// within about a second instead of its time-out, a name lookup under way included.
TEST(SemErp, ScansAreAnsweredDuringABackgroundTryAndClosingTheWindowEndsIt)
{
    for (const ErpForaDeAlcance *foraDeAlcance : {&EnderecoMudo, &NomeSemServidorDeNomes}) {
        const auto seen = quelvarSemErp([](auto &window, auto &login, sampleerp::SampleErp &) {
            std::string out;
            window->BtnIniciar->click();
            const std::uint16_t porta = vp::listeningPort();
            auto t = looptest::connectTerminal(porta, terminalAddress(0));
            if (!t)
                return std::string("terminal não conectou");
            if (const std::string erro = tentativaEmAndamento(*window, *login); !erro.empty())
                return erro;
            const auto inicio = std::chrono::steady_clock::now();
            if (!t->scan("7891000100103"))
                return std::string("a leitura não foi enviada");
            std::optional<std::string> line;
            waitUntil([&] {
                QCoreApplication::processEvents();
                return (line = t->readLine(0)).has_value();
            }, 5000);
            const auto espera = std::chrono::steady_clock::now() - inicio;
            out += (line ? *line : std::string("sem resposta")) + "; ";
            out += espera < std::chrono::milliseconds(1000) ? "logo; " : "tarde; ";
            out += window->MemoRecv->toPlainText().endsWith(
                       QStringLiteral(" -> 7891000100103|PRODUTO NAO ENCONTRADO|Falha na consulta: Sem sessão com o servidor "
                                      "Velmor; o login está sendo tentado em segundo plano."))
                       ? "motivo no memo; "
                       : "memo: " + window->MemoRecv->toPlainText().split(u'\n').last().toStdString() + "; ";
            out += login->emAndamento() ? "em andamento; " : "acabou; ";
            const auto fechando = std::chrono::steady_clock::now();
            window->close();
            window.reset();
            const auto fechamento = std::chrono::steady_clock::now() - fechando;
            out += fechamento < std::chrono::milliseconds(2500)
                       ? "fechou logo"
                       : "fechou em " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(fechamento).count()) + " ms";
            return out;
        }, *foraDeAlcance);
        if (!seen)
            GTEST_SKIP() << "no private network with an address that drops packets (or silent name servers) can be made "
                            "here (unshare, mount or the ip tool refused); a background login against a silent ERP is not tested";
        EXPECT_EQ(*seen, "NOTFOUND\t7891000100103; logo; motivo no memo; em andamento; fechou logo") << foraDeAlcance->nome;
    }
}

} // namespace
