#include "erp_fixture.h"
#include "session/ApiVelmorController.h"
#include "session/CarregaDadosToken.h"
#include "platform/http/ServerClock.h"
#include "rawhttpserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using erptest::ErpTest;
using platform::encodeDate;
using platform::encodeTime;
using sampleerp::RouteScript;
using Query = std::vector<std::pair<std::string, std::string>>;

namespace {

class ClienteTest : public ErpTest
{
protected:
    void SetUp() override
    {
        ErpTest::SetUp();
        TCarregaDadosToken::VerificaToken();
        erp.clearRequests();
    }
    sampleerp::RecordedRequest unica()
    {
        const auto reqs = erp.requests();
        EXPECT_EQ(reqs.size(), 1u);
        return reqs.empty() ? sampleerp::RecordedRequest{} : reqs.back();
    }
    static QString produto(const QString &membros)
    {
        return QStringLiteral(R"({"Id": 9, "Nome": "Café 500g", "Codigo": "900", "Gtin": "7891000100103", "ValorVenda": 15.9,
            "ValorVenda2": 14, "Unid": "PC", "Referencia": "R1", "Localizacao": "G3", "Uid": "u9", "UsaSerial": "TRUE",
            "CustoMedio": "9,5", "Estoque": 10, "EstDisponivel": 8, "CodigoBalanca": 0, "QtdAtacado": 6,
            "DescricaoPDV": "CAFE 500G")")
            + membros + u'}';
    }
};

} // namespace

TEST_F(ClienteTest, CadaConsultaPedeORecursoExato)
{
    TApiVelmorController api(TokenSessao());
    const TDateTime maio = encodeDate(2024, 5, 1) + encodeTime(8, 30, 0, 0);
    struct Case { const char *name; std::function<void()> call; std::string path; Query query; };
    const Case cases[] = {
        {"BuscarProduto", [&] { api.BuscarProduto(QStringLiteral("arroz"), 2); }, "/cad/lojateste/produtos/produtos",
         {{"Texto", "arroz"}, {"CampoOrdem", "Nome"}, {"Limite", "50"}, {"Pagina", "2"}}},
        {"BuscarProdutoCodigo", [&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); }, "/cad/lojateste/produtos/ProdutoPorCodigo",
         {{"Codigo", "1001"}}},
        {"BuscarProdutoData", [&] { api.BuscarProdutoData(maio); }, "/cad/lojateste/ViewProdutoEssencialVO",
         {{"$filter", "( Dataalteracao ge 2024-05-01T08:30:00 and IdEmpresa eq 3)"}}},
        {"BuscarProdutosDaBalanca", [&] { api.BuscarProdutosDaBalanca(maio); }, "/cad/lojateste/ViewProdutoEssencialVO",
         {{"$filter", "( Dataalteracao ge 2024-05-01T08:30:00 and IdEmpresa eq 3 and CodigoBalanca gt 0 )"}}},
        {"BuscarProdutosDaPromocao", [&] { api.BuscarProdutosDaPromocao(QStringLiteral("15")); }, "/cad/lojateste/produtos/EmPromocao",
         {{"IdPromocab", "15"}}},
        {"BuscarClienteNome", [&] { api.BuscarClienteNome(QStringLiteral("Ana"), 2); }, "/cad/lojateste/pessoas/Essencials",
         {{"Texto", "Ana"}, {"campoordem", "Nome"}, {"pagina", "2"}, {"limite", "50"}}},
    };
    for (const auto &c : cases) {
        erp.clearRequests();
        c.call();
        const auto r = unica();
        EXPECT_EQ(r.method, "GET") << c.name;
        EXPECT_EQ(r.path, c.path) << c.name;
        EXPECT_EQ(r.query, c.query) << c.name;
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-abc.123") << c.name;
        EXPECT_EQ(r.header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,") << c.name;
        EXPECT_EQ(r.header("Accept-Charset"), "utf-8, *;q=0.8") << c.name;
        EXPECT_FALSE(r.hasHeader("Accept-Encoding")) << c.name;
    }
    // On the wire every query value is percent-encoded, blanks and parentheses of the filter included.
    erp.clearRequests();
    api.BuscarProdutosDaBalanca(maio);
    EXPECT_EQ(unica().target, "/cad/lojateste/ViewProdutoEssencialVO?$filter=%28%20Dataalteracao%20ge%20"
                              "2024-05-01T08%3A30%3A00%20and%20IdEmpresa%20eq%203%20and%20CodigoBalanca%20gt%200%20%29");
    erp.clearRequests();
    api.BuscarProduto(QStringLiteral("arroz"), 1);
    EXPECT_EQ(unica().target, "/cad/lojateste/produtos/produtos?Texto=arroz&CampoOrdem=Nome&Limite=50&Pagina=1");
}

TEST_F(ClienteTest, FalhasDeComunicacaoChegamAoChamador)
{
    // Statuses of 500 and above, a reply that never comes and a server that is not there: every query
    // raises, none returns an empty result.
    erp.setHoldLimit(std::chrono::milliseconds(1000)); // held replies give their server thread back soon
    TApiVelmorController api(TokenSessao());
    const TDateTime desde = encodeDate(2026, 1, 1);
    struct Consulta { const char *name; std::string path; std::function<void()> call; };
    const Consulta consultas[] = {
        {"BuscarProduto", "/cad/lojateste/produtos/produtos", [&] { api.BuscarProduto(QStringLiteral("a"), 1); }},
        {"BuscarProdutoCodigo", "/cad/lojateste/produtos/ProdutoPorCodigo", [&] { api.BuscarProdutoCodigo(QStringLiteral("1")); }},
        {"BuscarProdutoData", "/cad/lojateste/ViewProdutoEssencialVO", [&] { api.BuscarProdutoData(desde); }},
        {"BuscarProdutosAlterados", "/cad/lojateste/produtos/ComPrecoAlterado", [&] { api.BuscarProdutosAlterados(desde); }},
        {"BuscarProdutosDaPromocao", "/cad/lojateste/produtos/EmPromocao", [&] { api.BuscarProdutosDaPromocao(QStringLiteral("15")); }},
        {"BuscarProdutosDaBalanca", "/cad/lojateste/ViewProdutoEssencialVO", [&] { api.BuscarProdutosDaBalanca(desde); }},
        {"BuscarClienteNome", "/cad/lojateste/pessoas/Essencials", [&] { api.BuscarClienteNome(QStringLiteral("a"), 1); }},
    };
    RouteScript semResposta;
    semResposta.neverReply = true;
    // The time-out short only where no reply comes (the held one ends after 1 s): a reply that does come may
    // take seconds on a busy machine.
    struct Falha
    {
        RouteScript script;
        QString esperado;
        int tempoLimiteMs;
    };
    const Falha falhas[] = {
        {RouteScript::withStatus(500, R"({"value": []})"), QStringLiteral("500"), 30000},
        {RouteScript::html(503), QStringLiteral("503"), 30000},
        {semResposta, QStringLiteral("Tempo limite da conexão foi atingido"), 300},
    };
    for (const auto &c : consultas) {
        for (const auto &[script, esperado, tempoLimiteMs] : falhas) {
            platform::http::setTestSettings({tempoLimiteMs, {}, 0});
            erp.script(c.path, script);
            EXPECT_TRUE(mensagem(c.call).contains(esperado)) << c.name << " " << esperado.toStdString();
        }
        erp.clearScripts();
    }
    erp.stop();
    for (const auto &c : consultas)
        EXPECT_TRUE(mensagem(c.call).startsWith(QStringLiteral("Não foi possível conectar ao servidor"))) << c.name;
}

TEST_F(ClienteTest, RedirecionamentoESeguido)
{
    erp.script("/cad/lojateste/produtos/ProdutoPorCodigo", [] {
        RouteScript s;
        s.redirectTo = "/cad/lojateste/produtos/ProdutoPorCodigo2?Codigo=1001";
        return s;
    }());
    erp.script("/cad/lojateste/produtos/ProdutoPorCodigo2", RouteScript::withBody(produto({}).toStdString()));
    TApiVelmorController api(TokenSessao());
    const auto p = api.BuscarProdutoCodigo(QStringLiteral("1001"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Id, 9);
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].header("Authorization"), "Bearer tok-abc.123");
}

TEST_F(ClienteTest, CookiesFicamComCadaCliente)
{
    const std::string path = "/cad/lojateste/produtos/EmPromocao";
    RouteScript comCookie = RouteScript::withBody(R"({"value": []})");
    comCookie.headers = {{"Set-Cookie", "balanceador=no7; Path=/"}};
    comCookie.times = 1;
    erp.script(path, comCookie);
    TApiVelmorController api(TokenSessao());
    api.BuscarProdutosDaPromocao(QStringLiteral("1"));
    api.BuscarProdutosDaPromocao(QStringLiteral("1"));
    TApiVelmorController outro(TokenSessao());
    outro.BuscarProdutosDaPromocao(QStringLiteral("1"));
    const auto reqs = erp.requestsTo(path);
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_FALSE(reqs[0].hasHeader("Cookie"));
    EXPECT_EQ(reqs[1].header("Cookie"), "balanceador=no7");
    EXPECT_FALSE(reqs[2].hasHeader("Cookie"));
}

TEST_F(ClienteTest, ProdutosAlteradosAteDepoisDeAmanhaOuAteODiaSeguinte)
{
    TApiVelmorController api(TokenSessao());
    const TDateTime passado = encodeDate(2026, 12, 1);
    api.BuscarProdutosAlterados(passado);
    auto r = unica();
    EXPECT_EQ(r.path, "/cad/lojateste/produtos/ComPrecoAlterado");
    ASSERT_EQ(r.query.size(), 2u);
    EXPECT_EQ(r.query[0], (std::pair<std::string, std::string>{"DataIni", "2026-12-01T00:00:00"}));
    // Two days past the ERP's present, which its replies state (see FimDosPrecosAlteradosPeloRelogioDoErp); the
    // sample ERP's clock is this PC's here.
    EXPECT_EQ(r.query[1].first, "DataFim");
    const QString depoisDeAmanha = DataHoraIso(platform::now() + 2);
    EXPECT_EQ(QString::fromStdString(r.query[1].second).left(13), depoisDeAmanha.left(13));

    // A start later than that: the day that follows it.
    erp.clearRequests();
    const TDateTime futuro = platform::dateOf(platform::now()) + 10 + encodeTime(14, 0, 0, 0);
    api.BuscarProdutosAlterados(futuro);
    r = unica();
    EXPECT_EQ(QString::fromStdString(r.queryValue("DataIni")), DataHoraIso(futuro));
    EXPECT_EQ(QString::fromStdString(r.queryValue("DataFim")), DataHoraIso(futuro + 1));
}

namespace {

// This PC's time zone set to `tz` (a POSIX TZ text) for the life of the guard.
auto fusoHorario(const char *tz)
{
    const QByteArray antes = qgetenv("TZ");
    const bool havia = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", tz);
    tzset();
    return qScopeGuard([antes, havia] {
        if (havia)
            qputenv("TZ", antes);
        else
            qunsetenv("TZ");
        tzset();
    });
}

// Seconds on the steady clock since `desde`, as days.
double diasDesde(std::chrono::steady_clock::time_point desde)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count() / 86400.0;
}

} // namespace

// The changed-prices period ends two days past the ERP's present as its latest reply stated it (the HTTP Date,
// in GMT), in this PC's time zone, whatever this PC's clock says; before any reply has stated one, two days past
// this PC's clock. A reply without a Date, or with one that is no date, leaves the ERP's clock as it was. Never
// an end near the top of what date types hold, which an ERP's date arithmetic overflows.
TEST_F(ClienteTest, FimDosPrecosAlteradosPeloRelogioDoErp)
{
    const auto fuso = fusoHorario("BRT3"); // three hours behind GMT, no summer time
    const auto volta = qScopeGuard([] { platform::setClockShiftForTests(0); });
    platform::setClockShiftForTests(-3 * 365.0 - 3); // this PC's clock 3 years and 3 days behind the ERP's
    erp.setClock({}); // no Date but the scripted ones below
    const std::string caminho = "/cad/lojateste/produtos/ProdutoPorCodigo";
    const std::string doErp = "Sun, 13 Dec 2026 19:40:00 GMT";
    const QString fimPeloErp = QStringLiteral("2026-12-15T16:40:00"); // 19:40 GMT is 16:40 here
    struct Case
    {
        const char *nome;
        std::vector<std::optional<std::string>> datas; // the Date of each reply before the search
        bool peloErp;
    };
    const Case cases[] = {
        {"nenhuma resposta ainda", {}, false},
        {"resposta sem Date", {std::nullopt}, false},
        {"Date ilegível", {"13/12/2026 19:40:00"}, false},
        {"Date fora do formato", {"Sun, 13 Dec 2026 19:40:00 UTC"}, false},
        {"Date do fim dos tempos", {"Fri, 31 Dec 9999 23:59:59 GMT"}, false},
        {"Date do ERP", {doErp}, true},
        {"Date em RFC 850", {"Sunday, 13-Dec-26 19:40:00 GMT"}, true},
        {"Date de asctime", {"Sun Dec 13 19:40:00 2026"}, true},
        {"Date do ERP, depois resposta sem Date", {doErp, std::nullopt}, true},
        {"Date do ERP, depois Date ilegível", {doErp, "amanhã"}, true},
        {"Date antiga, depois a do ERP", {"Sat, 13 Dec 2025 19:40:00 GMT", doErp}, true},
    };
    for (const Case &c : cases) {
        platform::http::forgetServerClockForTests();
        TApiVelmorController api(TokenSessao());
        const auto desde = std::chrono::steady_clock::now();
        const TDateTime pcAntes = platform::now();
        for (const auto &data : c.datas) {
            RouteScript script;
            script.times = 1;
            if (data)
                script.headers = {{"Date", *data}};
            erp.script(caminho, script);
            api.BuscarProdutoCodigo(QStringLiteral("1001"));
        }
        erp.clearRequests();
        api.BuscarProdutosAlterados(encodeDate(2020, 1, 1));
        const QString fim = QString::fromStdString(unica().queryValue("DataFim"));
        // Exact, but for the time the test itself took (a second only on a machine under heavy load).
        const QString primeiro = c.peloErp ? fimPeloErp : DataHoraIso(pcAntes + 2);
        const QString ultimo = c.peloErp ? DataHoraIso(platform::fromQDateTime(QDateTime::fromString(
                                                             QStringLiteral("2026-12-13T16:40:00"), Qt::ISODate))
                                                         + 2 + diasDesde(desde))
                                         : DataHoraIso(platform::now() + 2);
        EXPECT_GE(fim, primeiro) << c.nome;
        EXPECT_LE(fim, ultimo) << c.nome;
    }
}

TEST_F(ClienteTest, ValoresDaConsultaSaoCodificados)
{
    TApiVelmorController api(TokenSessao());
    const QString hostil = QStringLiteral("12&Pagina=9#x y+z%");
    api.BuscarProdutoCodigo(hostil);
    const auto r = unica();
    ASSERT_EQ(r.query.size(), 1u);
    EXPECT_EQ(QString::fromStdString(r.queryValue("Codigo")), hostil);
    api.BuscarProduto(QString::fromUtf8("pão de queijo"), 1);
    EXPECT_EQ(erp.requests().back().queryValue("Texto"), "pão de queijo");
}

TEST_F(ClienteTest, ListasLidasDoCatalogo)
{
    TApiVelmorController api(TokenSessao());
    const auto todos = api.BuscarProdutoData(encodeDate(2026, 1, 1));
    ASSERT_EQ(todos.size(), 3u); // the other company's product stays out
    const TViewProdutoEssencialVO &arroz = todos[0];
    EXPECT_EQ(arroz.Id, 1);
    EXPECT_EQ(arroz.Nome, "Arroz Tipo 1 5kg");
    EXPECT_EQ(arroz.Gtin.Value(), "7896006716112");
    EXPECT_EQ(arroz.Codigo.Value(), "1001");
    EXPECT_DOUBLE_EQ(arroz.ValorVenda, 27.9);
    EXPECT_DOUBLE_EQ(arroz.ValorVenda2, 25.5);
    EXPECT_DOUBLE_EQ(arroz.QtdAtacado, 5);
    EXPECT_EQ(arroz.Unid.Value(), "PC");
    EXPECT_EQ(arroz.DescricaoPDV, "ARROZ T1 5KG");
    EXPECT_EQ(arroz.Referencia.Value(), ""); // null
    EXPECT_TRUE(arroz.Referencia.HasValue());
    EXPECT_EQ(todos[1].Gtin.Value(), "");   // null Gtin
    EXPECT_EQ(todos[2].Codigo.Value(), "3"); // null Codigo gives the Id

    const auto balanca = api.BuscarProdutosDaBalanca(encodeDate(2026, 1, 1));
    ASSERT_EQ(balanca.size(), 1u);
    EXPECT_EQ(balanca[0].CodigoBalanca, 12);
    EXPECT_EQ(balanca[0].PodeFracionar.Value(), "S");
    EXPECT_EQ(balanca[0].Validade, 7);
    EXPECT_TRUE(api.BuscarProdutosDaBalanca(encodeDate(2026, 12, 2)).empty());

    const auto promocao = api.BuscarProdutosDaPromocao(QStringLiteral("15"));
    ASSERT_EQ(promocao.size(), 1u);
    EXPECT_DOUBLE_EQ(promocao[0].ValorVenda, 24.9);
    EXPECT_TRUE(api.BuscarProdutosDaPromocao(QStringLiteral("99")).empty());

    const auto busca = api.BuscarProduto(QStringLiteral("queijo"), 1);
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_EQ(busca[0].Id, 2);
    EXPECT_EQ(api.BuscarProdutosAlterados(encodeDate(2026, 12, 1)).size(), 2u);
    EXPECT_TRUE(api.BuscarClienteNome(QStringLiteral("Ana"), 1).contains(QStringLiteral("Ana Souza")));
}

TEST_F(ClienteTest, ListaEmOutroConjuntoDeCaracteres)
{
    // A reply that is not valid UTF-8 is read in the Windows page, whatever character set it declares.
    const std::string path = "/cad/lojateste/produtos/EmPromocao";
    const std::string lista = std::string(R"({"value": [)") + ClienteTest::produto(QString()).toStdString() + "]}";
    TApiVelmorController api(TokenSessao());
    std::string latin1 = lista;
    latin1.replace(latin1.find("Café"), 5, "Caf\xe9");
    erp.script(path, RouteScript::withBody(latin1, "application/json; charset=ISO-8859-1"));
    EXPECT_EQ(api.BuscarProdutosDaPromocao(QStringLiteral("1")).at(0).Nome, QString::fromUtf8("Café 500g"));
    erp.script(path, RouteScript::withBody(latin1, "application/json; charset=utf-8"));
    EXPECT_EQ(api.BuscarProdutosDaPromocao(QStringLiteral("1")).at(0).Nome, QString::fromUtf8("Café 500g"));
}

TEST_F(ClienteTest, ProdutoPorCodigo)
{
    TApiVelmorController api(TokenSessao());
    auto p = api.BuscarProdutoCodigo(QStringLiteral("7896006716112"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Id, 1);
    EXPECT_FALSE(api.BuscarProdutoCodigo(QStringLiteral("000")).has_value()); // empty reply: no product
}

TEST_F(ClienteTest, LeituraDoProduto)
{
    const std::string path = "/cad/lojateste/produtos/ProdutoPorCodigo";
    TApiVelmorController api(TokenSessao());
    struct Case { const char *membros; double valor; };
    const Case valores[] = {{R"(, "ValorVenda": "12,5")", 12.5}, {R"(, "ValorVenda": 12.5)", 12.5},
                            {R"(, "ValorVenda": " 1.234,56 ")", 1234.56}, {R"(, "ValorVenda": "1,234.56")", 1234.56}};
    for (const auto &c : valores) {
        erp.script(path, RouteScript::withBody(produto(QString::fromLatin1(c.membros)).toStdString()));
        EXPECT_DOUBLE_EQ(api.BuscarProdutoCodigo(QStringLiteral("900"))->ValorVenda, c.valor) << c.membros;
    }
    // Scale codes are read as exact 64-bit integers, as number or as text.
    for (const char *codigo : {"4294967297", "\"4294967297\""}) {
        erp.script(path, RouteScript::withBody(produto(QStringLiteral(", \"CodigoBalanca\": ") + QLatin1String(codigo)).toStdString()));
        EXPECT_EQ(api.BuscarProdutoCodigo(QStringLiteral("900"))->CodigoBalanca, 4294967297LL) << codigo;
    }
    erp.script(path, RouteScript::withBody(produto(R"(, "CodigoBalanca": 9007199254740993)").toStdString()));
    EXPECT_EQ(api.BuscarProdutoCodigo(QStringLiteral("900"))->CodigoBalanca, 9007199254740993LL);

    // UsaSerial: true only for the word true in any letter case.
    const std::pair<const char *, bool> seriais[] = {{"true", true}, {"\"True\"", true}, {"false", false},
                                                     {"\"sim\"", false}, {"1", false}, {"null", false}};
    for (const auto &[valor, esperado] : seriais) {
        erp.script(path, RouteScript::withBody(produto(QStringLiteral(", \"UsaSerial\": ") + QLatin1String(valor)).toStdString()));
        EXPECT_EQ(api.BuscarProdutoCodigo(QStringLiteral("900"))->UsaSerial, esperado) << valor;
    }

    erp.script(path, RouteScript::withBody(produto({}).toStdString()));
    const auto p = *api.BuscarProdutoCodigo(QStringLiteral("900"));
    EXPECT_EQ(p.Nome, QString::fromUtf8("Café 500g"));
    EXPECT_TRUE(p.UsaSerial);
    EXPECT_DOUBLE_EQ(p.CustoMedio, 9.5);
    EXPECT_DOUBLE_EQ(p.Estoque, 10);
    EXPECT_DOUBLE_EQ(p.EstDisponivel, 8);
    EXPECT_EQ(p.UId, "u9");
    EXPECT_EQ(p.Localizacao.Value(), "G3");
    EXPECT_FALSE(p.PodeFracionar.HasValue()); // not in the reply
    EXPECT_EQ(p.DataAlteracao, 0);            // no reply fills it

    // JSON null in texts never reads as the word "null".
    erp.script(path, RouteScript::withBody(
                         produto(R"(, "Nome": null, "Unid": null, "Localizacao": null, "DescricaoPDV": null, "Uid": null)").toStdString()));
    const auto n = *api.BuscarProdutoCodigo(QStringLiteral("900"));
    EXPECT_EQ(n.Nome, "");
    EXPECT_EQ(n.Unid.Value(), "");
    EXPECT_EQ(n.Localizacao.Value(), "");
    EXPECT_EQ(n.DescricaoPDV, "");
    EXPECT_EQ(n.UId, "");

    const char *invalidos[] = {R"(, "ValorVenda": null)", R"(, "ValorVenda": "abc")", R"(, "Id": "x")",
                               R"(, "CodigoBalanca": 1.5)", R"(, "QtdAtacado": "")"};
    for (const char *m : invalidos) {
        erp.script(path, RouteScript::withBody(produto(QString::fromLatin1(m)).toStdString()));
        EXPECT_THROW(api.BuscarProdutoCodigo(QStringLiteral("900")), platform::Exception) << m;
    }
    erp.script(path, RouteScript::withBody(R"({"Id": 9, "Nome": "sem o resto"})"));
    EXPECT_TRUE(ErpTest::mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("900")); }).contains(QStringLiteral("\"Codigo\"")));
}

TEST_F(ClienteTest, RespostasRuinsDoProduto)
{
    const std::string path = "/cad/lojateste/produtos/ProdutoPorCodigo";
    TApiVelmorController api(TokenSessao());
    erp.script(path, RouteScript::withBody(" \r\n"));
    EXPECT_FALSE(api.BuscarProdutoCodigo(QStringLiteral("1")).has_value());
    // A non-JSON body is an error (a price terminal answers "not found"), never a product without data.
    for (const auto &s : {RouteScript::html(), RouteScript::html(404), RouteScript::malformed(),
                          RouteScript::withBody("[]")}) {
        erp.script(path, s);
        EXPECT_TRUE(ErpTest::mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1")); })
                        .startsWith(QStringLiteral("Resposta inesperada do servidor Velmor")));
    }
    // The ERP's token error, here again after the new login it brings about.
    erp.script(path, RouteScript::withBody("Token expired", "text/plain"));
    EXPECT_EQ(ErpTest::mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1")); }),
              QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: Token expired"));
    // Statuses below 500 are read like a success; 500 and above are errors.
    erp.script(path, RouteScript::withStatus(404, produto({}).toStdString()));
    EXPECT_EQ(api.BuscarProdutoCodigo(QStringLiteral("1"))->Id, 9);
    erp.script(path, RouteScript::withStatus(503, "fora"));
    EXPECT_TRUE(ErpTest::mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1")); }).contains(QStringLiteral("503")));
}

// No reply takes the program's memory: a product reply beyond its bound is refused with a clear message (a
// price terminal then answers not found), a list has a larger bound of its own, and every text kept in a
// product is cut to a bounded length, whichever reader reads it.
TEST_F(ClienteTest, RespostasEnormesSaoLimitadas)
{
    const std::string path = "/cad/lojateste/produtos/ProdutoPorCodigo";
    const qsizetype max = TApiVelmorController::MaxTextoCampo;
    const QString servidor = QString::fromStdString(erp.baseUrl()).chopped(1);
    // Replies of megabytes, which a sanitized build on a busy machine reads in seconds: the whole exchange's
    // time-out is only the net under the test here, what decides is the reply.
    platform::http::setTestSettings({60000, {}, 0});
    TApiVelmorController api(TokenSessao());

    erp.script(path, RouteScript::withBody(produto(QStringLiteral(", \"Nome\": \"%1\"").arg(QString(2 * 1024 * 1024, u'N')))
                                               .toStdString()));
    EXPECT_EQ(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("900")); }),
              QStringLiteral("A resposta do servidor %1 excede o limite de 1 MiB.").arg(servidor));

    // Under the bound, each text is cut, never inside a character written as a surrogate pair.
    const QString longo = QString(max - 1, u'a') + QStringLiteral("😀") + QString(5000, u'b');
    const QString cortado = QString(max - 1, u'a');
    const auto objeto = [](const QString &texto) {
        return QStringLiteral(R"({"Id": 9, "Nome": "%1", "Codigo": "%1", "Gtin": "%1", "ValorVenda": 15.9, "ValorVenda2": 14,
            "Unid": "%1", "Referencia": "%1", "Localizacao": "%1", "Uid": "%1", "UsaSerial": false, "CustoMedio": 1,
            "Estoque": 10, "EstDisponivel": 8, "CodigoBalanca": 0, "QtdAtacado": 6, "DescricaoPDV": "%1",
            "PodeFracionar": "%1"})").arg(texto);
    };
    const auto confere = [&](const TViewProdutoEssencialVO &p, const QString &esperado) {
        for (const QString &texto : {p.Nome, p.Codigo.Value(), p.Gtin.Value(), p.Unid.Value(), p.Referencia.Value(),
                                     p.Localizacao.Value(), p.UId, p.DescricaoPDV, p.PodeFracionar.Value()})
            EXPECT_EQ(texto, esperado);
    };
    erp.script(path, RouteScript::withBody(objeto(longo).toStdString()));
    confere(*api.BuscarProdutoCodigo(QStringLiteral("900")), cortado);

    // A list of three products of 700,000 characters each passes the product bound and is read, each cut.
    const QString nomeLongo(700000, u'L');
    const QByteArray lista = (QStringLiteral(R"({"value": [)") + objeto(nomeLongo) + u',' + objeto(nomeLongo) + u','
                              + objeto(nomeLongo) + QStringLiteral("]}")).toUtf8();
    ASSERT_GT(lista.size(), TApiVelmorController::MaxRespostaProduto);
    erp.script("/cad/lojateste/produtos/EmPromocao", RouteScript::withBody(lista.toStdString()));
    const auto produtos = api.BuscarProdutosDaPromocao(QStringLiteral("1"));
    ASSERT_EQ(produtos.size(), 3u);
    for (const auto &p : produtos)
        confere(p, QString(max, u'L'));
    const auto doDocumento = TApiVelmorController::lerListaDoDocumento(lista);
    ASSERT_EQ(doDocumento.size(), 3u);
    confere(doDocumento[0], QString(max, u'L'));

    // A value that does not convert is quoted short in the message that a window shows.
    erp.script(path, RouteScript::withBody(
                         produto(QStringLiteral(", \"ValorVenda\": \"%1x\"").arg(QString(500000, u'9'))).toStdString()));
    const QString erro = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("900")); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("O campo \"ValorVenda\" da resposta do servidor Velmor não é um número válido: '999")))
        << erro.left(200).toStdString();
    EXPECT_LT(erro.size(), 300);
    EXPECT_TRUE(erro.endsWith(QStringLiteral("…'.")));
}

TEST_F(ClienteTest, RespostasRuinsDeListas)
{
    const std::string path = "/cad/lojateste/produtos/EmPromocao";
    TApiVelmorController api(TokenSessao());
    erp.script(path, RouteScript::withBody(R"({"value": []})"));
    EXPECT_TRUE(api.BuscarProdutosDaPromocao(QStringLiteral("1")).empty());
    for (const char *body : {"", "<html></html>", "[]", R"({"valor": []})", R"({"value": {}})", R"({"value": [1]})",
                             R"({"value": [{"Id": 1}]})", R"({"value": [)"}) {
        erp.script(path, RouteScript::withBody(body));
        EXPECT_THROW(api.BuscarProdutosDaPromocao(QStringLiteral("1")), platform::Exception) << body;
    }
}

TEST_F(ClienteTest, ClienteDevolveOTextoDaResposta)
{
    const std::string path = "/cad/lojateste/pessoas/Essencials";
    TApiVelmorController api(TokenSessao());
    erp.script(path, RouteScript::withBody("<qualquer coisa>", "text/html"));
    EXPECT_EQ(api.BuscarClienteNome(QStringLiteral("x"), 2), "<qualquer coisa>");
}

TEST_F(ClienteTest, SemSessaoCadaConsultaTentaOLoginENadaMaisSai)
{
    // No session and a login that cannot be made: each query tries it, says why, and sends nothing else.
    VariaveisSessao = TVariaveisSessao{};
    setConexao(QString());
    TApiVelmorController api(nullptr);
    const QString esperado = QString::fromUtf8("Abra o arquivo Conexao.ini e coloque o CNPJ");
    EXPECT_TRUE(mensagem([&] { api.BuscarProduto(QStringLiteral("a"), 1); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1")); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutoData(1); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutosAlterados(1); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutosDaPromocao(QStringLiteral("1")); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarProdutosDaBalanca(1); }).startsWith(esperado));
    EXPECT_TRUE(mensagem([&] { api.BuscarClienteNome(QStringLiteral("a"), 1); }).startsWith(esperado));
    EXPECT_TRUE(erp.requests().empty());
}

TEST_F(ClienteTest, ClienteSegueASessao)
{
    TApiVelmorController api(TokenSessao());
    // A later login replaces (and releases) the session token; the client goes on with the new one.
    erp.revokeTokens();
    TCarregaDadosToken::RenovaToken();
    erp.clearRequests();
    api.BuscarProdutoCodigo(QStringLiteral("1001"));
    const auto r = unica();
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-abc.123.2");
    EXPECT_EQ(r.path, "/cad/lojateste/produtos/ProdutoPorCodigo");
}

TEST_F(ClienteTest, QuelvarLeSemDescricaoPDV)
{
    quelvar::TApiVelmorController api(TokenSessao());
    erp.script("/cad/lojateste/produtos/ProdutoPorCodigo",
               RouteScript::withBody(R"({"Id": 3, "Nome": "N", "Codigo": "3", "Gtin": null, "ValorVenda": 1, "ValorVenda2": 0,
                 "Unid": "UN", "Referencia": null, "Localizacao": null, "Uid": "", "UsaSerial": false, "CustoMedio": 0,
                 "Estoque": 0, "EstDisponivel": 0, "CodigoBalanca": 0, "QtdAtacado": 0})"));
    const std::optional<quelvar::TViewProdutoEssencialVO> p = api.BuscarProdutoCodigo(QStringLiteral("3"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Id, 3);
    // The same reply without DescricaoPDV fails Brisvane's reader, which needs the key.
    TApiVelmorController brisvane(TokenSessao());
    EXPECT_THROW(brisvane.BuscarProdutoCodigo(QStringLiteral("3")), platform::Exception);
}

// A name in decomposed form whose accent falls right on the kept length loses neither: the letter goes with its
// accent, in the product reader and in both list readers.
TEST_F(ClienteTest, NomeDecompostoCortadoEntreLetras)
{
    const qsizetype max = TApiVelmorController::MaxTextoCampo;
    const QString nome = QString(max - 1, u'a') + QStringLiteral("e\u0301") + QString(50, u'b');
    const QString membro = QStringLiteral(", \"Nome\": \"%1\"").arg(nome);
    TApiVelmorController api(TokenSessao());
    erp.script("/cad/lojateste/produtos/ProdutoPorCodigo", RouteScript::withBody(produto(membro).toStdString()));
    EXPECT_EQ(api.BuscarProdutoCodigo(QStringLiteral("900"))->Nome, QString(max - 1, u'a'));
    const QByteArray lista = (QStringLiteral(R"({"value": [)") + produto(membro) + QStringLiteral("]}")).toUtf8();
    erp.script("/cad/lojateste/produtos/EmPromocao", RouteScript::withBody(lista.toStdString()));
    const auto produtos = api.BuscarProdutosDaPromocao(QStringLiteral("1"));
    ASSERT_EQ(produtos.size(), 1u);
    EXPECT_EQ(produtos[0].Nome, QString(max - 1, u'a'));
    const auto doDocumento = TApiVelmorController::lerListaDoDocumento(lista);
    ASSERT_EQ(doDocumento.size(), 1u);
    EXPECT_EQ(doDocumento[0].Nome, QString(max - 1, u'a'));
}

template <class P>
concept TemDescricaoPDV = requires(P p) { p.DescricaoPDV; };

TEST(TiposDaSessao, ValoresIniciais)
{
    const TViewProdutoEssencialVO p;
    EXPECT_EQ(p.Nome, "");
    EXPECT_EQ(p.ValorVenda, 0);
    for (const auto *m : {&p.Gtin, &p.Codigo, &p.Unid, &p.Referencia, &p.Localizacao})
        EXPECT_FALSE(m->HasValue());
    const TToken t;
    EXPECT_TRUE(t.authorization.isEmpty());
    EXPECT_EQ(t.IdEmpresa, 0);
    static_assert(!TemDescricaoPDV<quelvar::TViewProdutoEssencialVO>);
    static_assert(TemDescricaoPDV<TViewProdutoEssencialVO>);
    const TEmpresa e;
    EXPECT_FALSE(e.Cnpj.HasValue());
    EXPECT_FALSE(e.CalcularDifal);
    const RCliente c;
    EXPECT_EQ(c.id, 0);
}

namespace {

// The shop's price changes as the ERP dates them, by its own clock: each product changed 10 minutes or 1
// second before the search by an ERP clock that differs from this PC's by an hour or a day, either way.
class RelogiosTest : public ErpTest
{
protected:
    struct Mudanca
    {
        int id;
        double diferencaDias; // the ERP's clock minus this PC's
        int segundosAntes;    // how long before the search the price changed, by the ERP's clock
    };
    static constexpr Mudanca Mudancas[] = {
        {101, -1.0, 600}, {102, -1.0 / 24, 600}, {103, 0, 600}, {104, 1.0 / 24, 600}, {105, 1.0, 600},
        {106, 1.0 / 24, 1}, {107, 1.0, 1},
    };

    RelogiosTest() : ErpTest(catalogo()) {}

    static sampleerp::Catalogue catalogo()
    {
        QJsonObject raiz = sampleerp::Catalogue::fromJson(erptest::Catalogo).root();
        QJsonArray produtos = raiz.value(QStringLiteral("produtos")).toArray();
        const TDateTime agora = platform::now();
        for (const Mudanca &m : Mudancas)
            produtos.append(QJsonObject{{QStringLiteral("Id"), m.id},
                                        {QStringLiteral("Nome"), QStringLiteral("Arroz %1").arg(m.id)},
                                        {QStringLiteral("IdEmpresa"), 3},
                                        {QStringLiteral("DataAlteracao"),
                                         DataHoraIso(agora + m.diferencaDias - m.segundosAntes / 86400.0)}});
        raiz.insert(QStringLiteral("produtos"), produtos);
        return sampleerp::Catalogue::fromObject(raiz);
    }
};

} // namespace

// Every change made up to the search is listed, with this PC's clock an hour or a day behind the ERP's or ahead
// of it. (The sample ERP lists the changes between DataIni and DataFim, as the ERP does.)
TEST_F(RelogiosTest, MudancasDePrecoComRelogiosDiferentes)
{
    TCarregaDadosToken::VerificaToken();
    TApiVelmorController api(TokenSessao());
    const auto produtos = api.BuscarProdutosAlterados(platform::now() - 3);
    std::vector<int> ids;
    for (const auto &p : produtos)
        ids.push_back(p.Id);
    for (const Mudanca &m : Mudancas)
        EXPECT_NE(std::find(ids.begin(), ids.end(), m.id), ids.end())
            << "produto " << m.id << ": relógio do ERP " << m.diferencaDias * 24 << " h à frente";
}

// This PC's clock behind the ERP's by days or years (set wrong, a flat clock battery), since before the session
// or set back during it: the shop sets the start by the ERP's date, every change the ERP holds after it is listed,
// none before it, and the period ends two days past the ERP's present, never later.
TEST_F(RelogiosTest, MudancasDePrecoComORelogioDoPcAtrasado)
{
    // The ERP's clock is this PC's before the shift, stopped at a whole second: the changes are dated by it, from
    // a day before its present to a day after.
    QDateTime presenteNoErp = QDateTime::currentDateTimeUtc();
    presenteNoErp.setTime(QTime(presenteNoErp.time().hour(), presenteNoErp.time().minute(), presenteNoErp.time().second()));
    erp.setClock([presenteNoErp] { return presenteNoErp; });
    const TDateTime agoraNoErp = platform::fromQDateTime(presenteNoErp.toLocalTime());
    const QString fimPeloErp = DataHoraIso(agoraNoErp + 2);
    const auto volta = qScopeGuard([] { platform::setClockShiftForTests(0); });
    const auto alterados = [this](TDateTime inicio) {
        erp.clearRequests();
        TApiVelmorController api(TokenSessao());
        std::vector<int> ids;
        for (const auto &p : api.BuscarProdutosAlterados(inicio))
            if (p.Id > 100)
                ids.push_back(p.Id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto fimPedido = [this] {
        const auto reqs = erp.requestsTo("/cad/lojateste/produtos/ComPrecoAlterado");
        return reqs.empty() ? QString() : QString::fromStdString(reqs.back().queryValue("DataFim"));
    };
    for (const bool sessaoAntes : {false, true}) {
        for (const double atraso : {3.0, 3 * 365.0}) {
            const auto desde = std::chrono::steady_clock::now();
            platform::setClockShiftForTests(0);
            platform::http::forgetServerClockForTests();
            VariaveisSessao = TVariaveisSessao{};
            if (sessaoAntes)
                TCarregaDadosToken::VerificaToken();
            platform::setClockShiftForTests(-atraso);
            const QString caso = QStringLiteral("%1 dias, sessão %2").arg(atraso).arg(sessaoAntes ? "antes" : "depois");

            EXPECT_EQ(alterados(agoraNoErp - 2), (std::vector<int>{101, 102, 103, 104, 105, 106, 107})) << caso.toStdString();
            // Exact, but for the time the test itself took (a second only on a machine under heavy load).
            EXPECT_GE(fimPedido(), fimPeloErp) << caso.toStdString();
            EXPECT_LE(fimPedido(), DataHoraIso(agoraNoErp + 2 + diasDesde(desde))) << caso.toStdString();
            // From an hour ago by the ERP's clock: the two changes before that stay out.
            EXPECT_EQ(alterados(agoraNoErp - 1.0 / 24), (std::vector<int>{103, 104, 105, 106, 107})) << caso.toStdString();
            EXPECT_LE(fimPedido(), DataHoraIso(agoraNoErp + 2 + diasDesde(desde))) << caso.toStdString();
        }
    }
}

namespace {

// A front server on loopback, as a reverse proxy (nginx) stands before the ERP: each request goes on to the ERP and
// its reply comes back with the front's own clock in Date, the ERP's dropped. One request per connection, which
// the front says in Connection.
class FrenteDoErp
{
public:
    FrenteDoErp(int portaDoErp, std::function<QDateTime()> relogio)
        : m_portaDoErp(portaDoErp), m_relogio(std::move(relogio))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        if (::pipe2(m_parar, O_CLOEXEC) == 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::listen(m_fd, 8) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_porta = ntohs(addr.sin_port);
        m_thread = std::thread([this] { servir(); });
    }
    ~FrenteDoErp()
    {
        if (m_parar[1] >= 0)
            (void)!::write(m_parar[1], "x", 1);
        m_thread.join();
        for (const int fd : {m_fd, m_parar[0], m_parar[1]})
            if (fd >= 0)
                ::close(fd);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_porta); }

private:
    static sockaddr_in loopback(int porta)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(porta));
        return addr;
    }
    // Reads from `fd` into `dados` until `basta` says so, the other side closes, or nothing comes for 30 s.
    template <class F>
    static void lerAte(int fd, std::string &dados, F &&basta)
    {
        char buf[16384];
        while (!basta(dados)) {
            pollfd p{fd, POLLIN, 0};
            const ssize_t n = ::poll(&p, 1, 30000) == 1 ? ::read(fd, buf, sizeof buf) : 0;
            if (n <= 0)
                return;
            dados.append(buf, size_t(n));
        }
    }
    static void escrever(int fd, const std::string &dados)
    {
        for (size_t feito = 0; feito < dados.size();) {
            const ssize_t n = ::send(fd, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            feito += size_t(n);
        }
    }
    // The head `cabeca` (up to its blank line) without the fields `fora`, with `novos` added at its end.
    static std::string refazer(const std::string &cabeca, std::initializer_list<const char *> fora, const std::string &novos)
    {
        std::string feita;
        for (size_t i = 0; i < cabeca.size();) {
            const size_t fim = cabeca.find("\r\n", i);
            const std::string linha = cabeca.substr(i, fim - i);
            i = fim + 2;
            if (linha.empty())
                break;
            const QString nome = QString::fromLatin1(linha.substr(0, linha.find(':')));
            if (std::none_of(fora.begin(), fora.end(), [&](const char *f) { return nome.compare(QLatin1String(f), Qt::CaseInsensitive) == 0; }))
                feita += linha + "\r\n";
        }
        return feita + novos + "\r\n";
    }
    void servir()
    {
        for (;;) {
            pollfd p[2] = {{m_fd, POLLIN, 0}, {m_parar[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || p[1].revents != 0)
                return;
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                atender(c);
                ::close(c);
            }
        }
    }
    void atender(int cliente)
    {
        const auto fimDaCabeca = [](const std::string &s) { return s.find("\r\n\r\n"); };
        std::string pedido;
        lerAte(cliente, pedido, [&](const std::string &s) { return fimDaCabeca(s) != std::string::npos; });
        if (fimDaCabeca(pedido) == std::string::npos)
            return;
        const size_t corpo = fimDaCabeca(pedido) + 4;
        const QByteArray cabeca = QByteArray::fromStdString(pedido.substr(0, corpo)).toLower();
        const qsizetype campo = cabeca.indexOf("\r\ncontent-length:");
        const size_t tamanho = campo < 0 ? 0 : size_t(cabeca.mid(campo + 17, cabeca.indexOf("\r\n", campo + 2) - campo - 17).trimmed().toULongLong());
        lerAte(cliente, pedido, [&](const std::string &s) { return s.size() >= corpo + tamanho; });

        const int erp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in addr = loopback(m_portaDoErp);
        if (::connect(erp, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
            escrever(erp, refazer(pedido.substr(0, corpo), {"Connection"}, "Connection: close\r\n") + pedido.substr(corpo));
            std::string resposta;
            lerAte(erp, resposta, [](const std::string &) { return false; });
            if (const size_t fim = fimDaCabeca(resposta); fim != std::string::npos) {
                const std::string data = "Date: "
                    + QLocale::c().toString(m_relogio().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
                escrever(cliente, refazer(resposta.substr(0, fim + 4), {"Date", "Connection", "Keep-Alive"},
                                          data + "\r\nConnection: close\r\n")
                                      + resposta.substr(fim + 4));
            }
        }
        ::close(erp);
    }

    int m_fd = -1;
    int m_parar[2] = {-1, -1};
    int m_porta = 0;
    int m_portaDoErp;
    std::function<QDateTime()> m_relogio;
    std::thread m_thread;
};

// The shop's price changes as the ERP's database dates them, by its clock, which is right (this PC's own): 60 s,
// 1 h, 6 h, 1, 2 and 3 days before the test.
class RelogioDaRespostaTest : public ErpTest
{
protected:
    static constexpr double IdadesEmDias[] = {60.0 / 86400, 1.0 / 24, 6.0 / 24, 1, 2, 3};
    static constexpr int PrimeiroId = 201;

    RelogioDaRespostaTest() : ErpTest(catalogo()) {}

    static sampleerp::Catalogue catalogo()
    {
        QJsonObject raiz = sampleerp::Catalogue::fromJson(erptest::Catalogo).root();
        QJsonArray produtos = raiz.value(QStringLiteral("produtos")).toArray();
        const TDateTime agora = platform::now();
        for (int i = 0; i < int(std::size(IdadesEmDias)); ++i)
            produtos.append(QJsonObject{{QStringLiteral("Id"), PrimeiroId + i},
                                        {QStringLiteral("Nome"), QStringLiteral("Feijão %1").arg(PrimeiroId + i)},
                                        {QStringLiteral("IdEmpresa"), 3},
                                        {QStringLiteral("DataAlteracao"), DataHoraIso(agora - IdadesEmDias[i])}});
        raiz.insert(QStringLiteral("produtos"), produtos);
        return sampleerp::Catalogue::fromObject(raiz);
    }
};

} // namespace

// The changed prices from 4 days back, the session opened by the search itself (its login reply is the ERP's
// latest word), while the Date the ERP's client sees is not its database's clock: a front server whose clock is
// 3 days behind, the ERP's web server 3 days behind its database, a login reply a cache kept for 3 days (saying
// so in Age), a front whose clock was reset to 1970. Also this PC's clock behind a right ERP's. Every change is
// listed, and the period ends two days past the right clock, never later.
TEST_F(RelogioDaRespostaTest, PrecosAlteradosComUmDosRelogiosAtrasado)
{
    const auto volta = qScopeGuard([this] {
        platform::setClockShiftForTests(0);
        erp.setClock([] { return QDateTime::currentDateTimeUtc(); });
    });
    const auto atrasado = [](int dias) { return [dias] { return QDateTime::currentDateTimeUtc().addDays(-dias); }; };
    const auto em1970 = [] { return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC); };
    enum class Onde { ServidorDoErp, Frente, LoginGuardado };
    struct Caso
    {
        const char *nome;
        double atrasoDoPcEmDias;
        Onde onde;                          // which side states the wrong Date
        std::function<QDateTime()> relogio; // its clock
    };
    const Caso casos[] = {
        {"frente 3 dias atrasada", 0, Onde::Frente, atrasado(3)},
        {"servidor web 3 dias atrás do banco", 0, Onde::ServidorDoErp, atrasado(3)},
        {"login guardado há 3 dias, com Age", 0, Onde::LoginGuardado, atrasado(3)},
        {"frente com Date de 1970", 0, Onde::Frente, em1970},
        {"servidor web com Date de 1970", 0, Onde::ServidorDoErp, em1970},
        {"PC 3 dias atrasado", 3, Onde::ServidorDoErp, atrasado(0)},
        {"PC 3 anos atrasado", 3 * 365, Onde::ServidorDoErp, atrasado(0)},
        {"PC 3 dias atrasado, login guardado há 3 dias, com Age", 3, Onde::LoginGuardado, atrasado(3)},
    };
    std::vector<int> todos;
    for (int i = 0; i < int(std::size(IdadesEmDias)); ++i)
        todos.push_back(PrimeiroId + i);
    for (const Caso &c : casos) {
        platform::setClockShiftForTests(0);
        platform::http::forgetServerClockForTests();
        VariaveisSessao = TVariaveisSessao{};
        erp.setClock([] { return QDateTime::currentDateTimeUtc(); });
        setConexao(QStringLiteral("12.345.678/0001-95"));
        std::optional<FrenteDoErp> frente;
        if (c.onde == Onde::Frente) {
            frente.emplace(erp.port(), c.relogio);
            ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, frente->base());
        } else if (c.onde == Onde::ServidorDoErp) {
            erp.setClock(c.relogio);
        } else {
            RouteScript guardado;
            guardado.times = 1;
            const QDateTime quando = c.relogio();
            guardado.headers = {{"Date", QLocale::c().toString(quando, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString()},
                                {"Age", std::to_string(quando.secsTo(QDateTime::currentDateTimeUtc()))}};
            erp.script("/auth/LoginService/LoginCnpj", guardado);
        }
        // The start set by the ERP's date; the search's own moment is the right clock, this PC's before any shift.
        const TDateTime antes = platform::now();
        platform::setClockShiftForTests(-c.atrasoDoPcEmDias);
        erp.clearRequests();
        TApiVelmorController api(TokenSessao());
        std::vector<int> ids;
        for (const auto &p : api.BuscarProdutosAlterados(antes - 4))
            if (p.Id >= PrimeiroId)
                ids.push_back(p.Id);
        std::sort(ids.begin(), ids.end());
        platform::setClockShiftForTests(0);
        const TDateTime depois = platform::now();
        EXPECT_EQ(ids, todos) << c.nome;

        const auto pedidos = erp.requestsTo("/cad/lojateste/produtos/ComPrecoAlterado");
        ASSERT_EQ(pedidos.size(), 1u) << c.nome;
        const QString fim = QString::fromStdString(pedidos[0].queryValue("DataFim"));
        // A Date (and an Age) is whole seconds: the ERP's present may be a second or two behind the PC's.
        EXPECT_GE(fim, DataHoraIso(antes + 2 - 2.0 / 86400)) << c.nome;
        EXPECT_LE(fim, DataHoraIso(depois + 2)) << c.nome;
    }
}

namespace {

// A list reply of `quantos` products of about 600 bytes each, as the ERP writes them.
std::string listaGrande(int quantos)
{
    std::string json = R"({"value": [)";
    json.reserve(size_t(quantos) * 620 + 20);
    for (int i = 1; i <= quantos; ++i) {
        const std::string id = std::to_string(i);
        json += (i > 1 ? ",{\"Id\": " : "{\"Id\": ") + id + R"(, "Nome": "Produto de Mercearia Número )" + id
                + R"( Pacote Econômico 500g", "Gtin": "789)" + std::to_string(1000000000 + i) + R"(", "Codigo": ")" + id
                + R"(", "ValorVenda": 12.9, "ValorVenda2": 11.5, "CustoMedio": 3.1416, "Unid": "UN", "Estoque": 125.5,
                   "EstDisponivel": 120, "Referencia": "REF-)" + id + R"(", "Localizacao": "Corredor 7 Prateleira B",
                   "Uid": "4f1c2a90-7d3e-4b6a-9c1f-)" + std::to_string(100000000000 + i) + R"(", "UsaSerial": false,
                   "CodigoBalanca": 0, "QtdAtacado": 12, "PodeFracionar": "N", "Validade": 0, "DescricaoPDV": "PROD MERC )"
                + id + R"( 500G", "IdEmpresa": 3, "DataAlteracao": "2026-12-01T08:30:00", "Ncm": "10063021"})";
    }
    return json + "]}";
}

} // namespace

// A big shop's list (115,000 products, some 70 MB) reads, as a product list and as the changed prices; the
// reply's bytes do not stay with the client once read.
TEST_F(ClienteTest, ListaDeUmaLojaGrande)
{
    const std::string lista = listaGrande(115000);
    ASSERT_GT(qint64(lista.size()), 64 * 1024 * 1024);
    platform::http::setTestSettings({60000, {}, 0});
    erp.script("/cad/lojateste/produtos/produtos", RouteScript::withBody(lista));
    erp.script("/cad/lojateste/produtos/ComPrecoAlterado", RouteScript::withBody(lista));
    TApiVelmorController api(TokenSessao());
    const auto produtos = api.BuscarProduto(QStringLiteral("Produto"), 1);
    ASSERT_EQ(produtos.size(), 115000u);
    EXPECT_EQ(produtos.back().Nome, QStringLiteral("Produto de Mercearia Número 115000 Pacote Econômico 500g"));
    quelvar::TApiVelmorController doQuelvar(TokenSessao());
    const auto alterados = doQuelvar.BuscarProdutosAlterados(encodeDate(2026, 11, 30));
    ASSERT_EQ(alterados.size(), 115000u);
    EXPECT_EQ(alterados.back().Codigo.Value(), QStringLiteral("115000"));
}

// A list reply past the list bound is refused with the bound in the message: one that announces its size at
// once, one that never ends once the bound is passed (here a bound lowered for the test's speed).
TEST_F(ClienteTest, ListaAlemDoLimiteERecusada)
{
    using testsupport::RawHttpServer;
    struct Case
    {
        const char *nome;
        std::string cabecalho;
        RawHttpServer::Body corpo;
        qint64 limiteDoTeste;
        const char *limite;
    };
    const Case casos[] = {
        {"anunciada", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + std::to_string(TApiVelmorController::MaxRespostaLista + 1) + "\r\n\r\n",
         RawHttpServer::Body::Held, 0, "512 MiB"},
        {"sem fim", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
         RawHttpServer::Body::Endless, 4 * 1024 * 1024, "4 MiB"},
    };
    for (const Case &c : casos) {
        RawHttpServer servidor(c.cabecalho, c.corpo, R"({"value": [)" + std::string(64 * 1024, ' '));
        ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, servidor.base());
        platform::http::setTestSettings({20000, {}, c.limiteDoTeste});
        TApiVelmorController api(TokenSessao());
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_EQ(mensagem([&] { api.BuscarProdutosAlterados(encodeDate(2026, 11, 30)); }),
                  QStringLiteral("A resposta do servidor %1 excede o limite de %2.")
                      .arg(servidor.base().chopped(1), QLatin1String(c.limite)))
            << c.nome;
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10)) << c.nome;
    }
}

// An ERP address that drops every packet: the query fails with the time-out message once opening the
// connection has taken 15 s, long before the 300 s that a reply may take. Run in a network of its own, where
// a neighbour that never answers stands for the ERP.
TEST_F(ClienteTest, ErpInalcancavelFalhaEmQuinzeSegundos)
{
    const auto saida = testsupport::inChildProcess(
        testsupport::intoPrivateNetworkDroppingPackets,
        [this] {
            ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QStringLiteral("http://10.77.0.2:2004/"));
            // The whole exchange may take 30 s here (300 s in the programs): only opening the connection is
            // bounded shorter.
            platform::http::setTestSettings({30000, {}, 0});
            TApiVelmorController api(TokenSessao());
            const auto inicio = std::chrono::steady_clock::now();
            const QString m = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
            const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            return m.toStdString() + (segundos >= 14 && segundos <= 20 ? " | em cerca de 15 s" : " | em " + std::to_string(segundos) + " s");
        });
    if (!saida)
        GTEST_SKIP() << "sem rede própria (namespace de rede e veth) neste ambiente";
    EXPECT_EQ(*saida, "Tempo limite da conexão foi atingido (http://10.77.0.2:2004). | em cerca de 15 s");
}

// The ERP's address is a host name and the shop's name servers never answer (the internet link is down), each
// of which the lookup would wait for in turn (10 s, and again for each search domain): the query fails once
// opening the connection has taken its limit, the name lookup included. The limit is 1.5 s here (15 s in the
// programs).
TEST_F(ClienteTest, NomeQueNenhumServidorDeNomesRespondeFalhaNoLimiteDaConexao)
{
    struct Caso
    {
        const char *nome;
        int servidores;
        std::string resolvConf;
    };
    const Caso casos[] = {
        {"dois servidores de nomes", 2, ""},
        {"três servidores de nomes e um domínio de busca", 3, "search loja.exemplo\n"},
    };
    const QString endereco = QStringLiteral("http://%1:2004/").arg(QLatin1String(testsupport::NameOnlyNameServersKnow));
    for (const Caso &c : casos) {
        const auto saida = testsupport::inChildProcess(
            [&c] { return testsupport::intoPrivateNetworkWithSilentNameServers(c.servidores, c.resolvConf); },
            [&] {
                ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, endereco);
                platform::http::setTestSettings({30000, {}, 0, 1500});
                TApiVelmorController api(TokenSessao());
                const auto inicio = std::chrono::steady_clock::now();
                const QString m = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
                const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
                return m.toStdString() + (segundos >= 1.4 && segundos < 5 ? " | no limite" : " | em " + std::to_string(segundos) + " s");
            });
        if (!saida)
            GTEST_SKIP() << "sem rede e montagens próprias (namespaces, veth, resolv.conf) neste ambiente";
        EXPECT_EQ(*saida, "Tempo limite da conexão foi atingido (http://erp.velmor.exemplo:2004). | no limite") << c.nome;
    }
}

// A query cut short leaves its name lookup to end by itself once the name servers are given up on: in a
// program that runs for weeks, lookups never pile up. Here a lookup gives up after about 2 s (one try of 1 s
// per name server) and each query is cut at 0.3 s.
TEST_F(ClienteTest, ProcurasDeNomeDeConsultasCortadasAcabamSozinhas)
{
    const auto saida = testsupport::inChildProcess(
        [] { return testsupport::intoPrivateNetworkWithSilentNameServers(2, "options timeout:1 attempts:1\n"); },
        [] {
            ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor,
                              QStringLiteral("http://%1:2004/").arg(QLatin1String(testsupport::NameOnlyNameServersKnow)));
            platform::http::setTestSettings({30000, {}, 0, 300});
            TApiVelmorController api(TokenSessao());
            const int threads = testsupport::threadCount();
            const int descritores = testsupport::openDescriptorCount();
            constexpr int Consultas = 5;
            int cortadas = 0;
            int maisThreads = 0;
            for (int i = 0; i < Consultas; ++i) {
                const auto inicio = std::chrono::steady_clock::now();
                const QString m = mensagem([&] { api.BuscarProdutoCodigo(QStringLiteral("1001")); });
                if (m.startsWith(QStringLiteral("Tempo limite da conexão")) &&
                    std::chrono::steady_clock::now() - inicio < std::chrono::milliseconds(1000))
                    ++cortadas;
                maisThreads = std::max(maisThreads, testsupport::threadCount() - threads);
            }
            std::string out = std::to_string(cortadas) + " cortadas no limite; ";
            out += maisThreads <= Consultas ? "uma procura por consulta no máximo; "
                                            : std::to_string(maisThreads) + " threads a mais; ";
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool acabaram = false;
            while (!(acabaram = testsupport::threadCount() == threads && testsupport::openDescriptorCount() == descritores) &&
                   std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return out + (acabaram ? "todas acabaram"
                                   : std::to_string(testsupport::threadCount() - threads) + " threads e " +
                                         std::to_string(testsupport::openDescriptorCount() - descritores) +
                                         " descritores a mais");
        });
    if (!saida)
        GTEST_SKIP() << "sem rede e montagens próprias (namespaces, veth, resolv.conf) neste ambiente";
    EXPECT_EQ(*saida, "5 cortadas no limite; uma procura por consulta no máximo; todas acabaram");
}
