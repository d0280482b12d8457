#include "brisvane/TelaInicial.h"
#include "session/ApiVelmorController.h"
#include "session/CarregaDadosToken.h"
#include "session/erp_fixture.h"
#include "uisupport.h"

#include <QToolButton>

using erptest::ErpTest;

namespace {
const QString NaoConectado = QStringLiteral("Brisvane INATIVO. NÃO Conectado!");
}

TEST_F(ErpTest, AGoodLoginAgainstTheSampleErpKeepsConectado)
{
    testsupport::RecordingServices services;
    TTelaInicial w;
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Conectado"));
    EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(w.btnSenha->isHidden());
    ASSERT_NE(TokenSessao(), nullptr);
    EXPECT_EQ(TokenSessao()->authorization, QStringLiteral("Bearer tok-abc.123"));
    EXPECT_EQ(erp.requestsTo("/auth/LoginService/LoginCnpj").size(), 1u);
}

TEST_F(ErpTest, ALoginTheErpRefusesOpensTheWindowNotConnected)
{
    erp.script("/auth/LoginService/LoginCnpj", sampleerp::RouteScript::withStatus(503));
    TTelaInicial w;
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    EXPECT_FALSE(w.btnSenha->isHidden());
}

TEST(TelaInicialSemConexaoIni, AMissingSettingsFileOpensTheWindowNotConnectedWithoutAnyRequest)
{
    testsupport::RecordingServices services;
    testsupport::TempAppDir dir; // no Conexao.ini
    VariaveisSessao = TVariaveisSessao{};
    TTelaInicial w;
    EXPECT_TRUE(services.messages.empty()); // the failure shows only in the status line
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(w.btnSenha->isHidden());
    EXPECT_EQ(TokenSessao(), nullptr);
    VariaveisSessao = TVariaveisSessao{};
}

// Brisvane started before its ERP: the window opens not connected, a query says the network was the cause
// (not the CNPJ), and once the ERP is up the next query logs in and gets its answer.
TEST_F(ErpTest, StartedBeforeItsErpTheNextQueryLogsIn)
{
    testsupport::RecordingServices services;
    const int porta = erp.port();
    erp.stop();
    TTelaInicial w;
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    TApiVelmorController api(nullptr, nullptr, TokenSessao());
    const QString erro = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
    EXPECT_EQ(erro, QStringLiteral("Não foi possível conectar ao servidor http://127.0.0.1:%1: conexão recusada.").arg(porta));
    EXPECT_FALSE(erro.contains(QStringLiteral("CNPJ")));

    erp.start(porta);
    const auto arroz = api.BuscarProdutoCodigo(QStringLiteral("1001"));
    ASSERT_TRUE(arroz.has_value());
    EXPECT_EQ(arroz->Nome, QStringLiteral("Arroz Tipo 1 5kg"));
    EXPECT_EQ(erp.requestsTo("/auth/LoginService/LoginCnpj").size(), 1u);
    EXPECT_TRUE(services.messages.empty());
}

// The status line follows the session: a window opened while the ERP was down reads "Conectado" once a later
// request logs in, and "INATIVO" again when a later login fails after the ERP refused the token.
TEST_F(ErpTest, TheStatusLineFollowsTheSession)
{
    testsupport::RecordingServices services;
    const int porta = erp.port();
    erp.stop();
    TTelaInicial w;
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    EXPECT_FALSE(w.btnSenha->isHidden());

    erp.start(porta);
    TApiVelmorController api(nullptr, nullptr, TokenSessao());
    ASSERT_TRUE(api.BuscarProdutoCodigo(QStringLiteral("1001")).has_value());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Conectado"));
    EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(w.btnSenha->isHidden());

    erp.revokeTokens();
    erp.script("/auth/LoginService/LoginCnpj", sampleerp::RouteScript::withStatus(503));
    EXPECT_FALSE(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); }).isEmpty());
    EXPECT_EQ(w.Label1->text(), NaoConectado);
    EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(w.btnSenha->isHidden());
}
