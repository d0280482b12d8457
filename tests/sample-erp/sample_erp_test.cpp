/*
 * Exercises the sample ERP at three levels: the demo catalogue as plain JSON, the server run
 * inside the test process, and the standalone program started as a child process. The in-process
 * tests load a Catalogue, hand it to a SampleErp and call start() before asking for its base URL,
 * then send real HTTP requests and compare status, headers and body. One test goes through the
 * client's own login and product lookups instead, so it writes the connection settings first and
 * resets the global session before and after.
 */
#include "platform/http/Request.h"
#include "sample-erp/SampleErp.h"
#include "session/ApiVelmorController.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <set>

using sampleerp::Catalogue;
using sampleerp::RouteScript;
using sampleerp::SampleErp;

namespace {

// Recomputes the GTIN check digit and compares it with the last digit. Needs a non-empty string of
// digits, since back() reads the last character.
bool digitoVerificadorValido(const QString &gtin)
{
    int soma = 0;
    // Weights run 3, 1, 3, 1 from the digit left of the check digit towards the front, so 8 and 13
    // digit codes share one loop. For 7891789000014 the weighted sum is 86.
    for (qsizetype i = gtin.size() - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += gtin[i].digitValue() * peso;
    // A sum of 86 gives 10 - 6 = 4, the last digit of that code. The outer % 10 turns the 10 that
    // a sum ending in 0 would give into 0.
    return (10 - soma % 10) % 10 == gtin.back().digitValue();
}

// The resource goes without a leading slash: "x" reaches the server as "/x". Leaving the token out
// is how the tests make an unauthenticated request.
platform::http::RestResponse get(const SampleErp &erp, const QString &resource, const QString &token = {})
{
    return platform::http::Request::create()
        .baseUrl(QString::fromStdString(erp.baseUrl()))
        .resource(resource)
        .addHeader(QStringLiteral("Authorization"), token)
        .timeout(5000)
        .get();
}

} // namespace

TEST(CatalogoDemo, ProdutosCoerentes)
{
    const QJsonObject root = Catalogue::fromFile(QStringLiteral(DEMO_CATALOGUE)).root();
    const QJsonArray produtos = root.value("produtos").toArray();
    EXPECT_GE(produtos.size(), 55);
    std::set<int> ids;
    std::set<QString> codigos, gtins;
    int semGtin = 0, balanca = 0, atacado = 0, ean8 = 0;
    std::set<QString> datas;
    for (const QJsonValue &v : produtos) {
        const QJsonObject p = v.toObject();
        // insert().second is false for a value already in the set, so this fails on a repeated Id;
        // the codes and GTINs below are checked the same way.
        EXPECT_TRUE(ids.insert(p.value("Id").toInt()).second);
        EXPECT_TRUE(codigos.insert(p.value("Codigo").toString()).second);
        // Keeps the day and drops the time, so the count at the end is of distinct days:
        // "2026-12-10T08:00:00" becomes "2026-12-10".
        datas.insert(p.value("DataAlteracao").toString().left(10));
        if (p.value("Gtin").isNull()) {
            ++semGtin;
        } else {
            const QString gtin = p.value("Gtin").toString();
            EXPECT_TRUE(gtin.size() == 8 || gtin.size() == 13) << gtin.toStdString();
            EXPECT_TRUE(digitoVerificadorValido(gtin)) << gtin.toStdString();
            EXPECT_TRUE(gtins.insert(gtin).second);
            ean8 += gtin.size() == 8;
        }
        if (p.value("CodigoBalanca").toInt() > 0) {
            ++balanca;
            // A product with a scale code must have no barcode, so it has also been counted in
            // semGtin.
            EXPECT_TRUE(p.value("Gtin").isNull());
        }
        if (p.value("ValorVenda2").toDouble() > 0) {
            ++atacado;
            // The second price is the wholesale one: it must be below the normal price and require
            // a quantity above 1, or it would never differ from an ordinary sale.
            EXPECT_LT(p.value("ValorVenda2").toDouble(), p.value("ValorVenda").toDouble());
            EXPECT_GT(p.value("QtdAtacado").toDouble(), 1);
        }
    }
    EXPECT_GE(semGtin, 3);
    EXPECT_GE(balanca, 10);
    EXPECT_GE(atacado, 10);
    EXPECT_GE(ean8, 2);
    EXPECT_GE(datas.size(), 5u);
    const QJsonArray promocoes = root.value("promocoes").toArray();
    ASSERT_EQ(promocoes.size(), 2);
    // Promotion items refer to products by Id, so each must be among the ids gathered in the loop
    // above.
    for (const QJsonValue &promo : promocoes)
        for (const QJsonValue &item : promo.toObject().value("itens").toArray())
            EXPECT_TRUE(ids.count(item.toObject().value("Id").toInt())) << item.toObject().value("Id").toInt();
}

TEST(CatalogoDemo, LoginDoCnpjDemoEConsultas)
{
    testsupport::TempAppDir app;
    SampleErp erp(Catalogue::fromFile(QStringLiteral(DEMO_CATALOGUE)));
    erp.start();
    // The CNPJ is stored with its punctuation, and the login must still find the account that the
    // program test below reaches with digits alone.
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12.345.678/0001-95"));
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(erp.baseUrl()));
    // Clears any session left by an earlier test, so that VerificaToken has to log in to this
    // server.
    VariaveisSessao = TVariaveisSessao{};
    TCarregaDadosToken::VerificaToken();
    ASSERT_NE(TokenSessao(), nullptr);
    EXPECT_EQ(TokenSessao()->Dominio, QString::fromUtf8("Mercado Bom Preço"));

    TApiVelmorController api(TokenSessao());
    const auto arroz = api.BuscarProdutoCodigo(QStringLiteral("7891789000014"));
    ASSERT_TRUE(arroz.has_value());
    EXPECT_EQ(arroz->Codigo.Value(), "1001");
    // An empty search text lists the products 50 to a page, so 60 of them come as a full page and
    // a second one of 10.
    EXPECT_EQ(api.BuscarProduto(QString(), 1).size(), 50u);
    EXPECT_EQ(api.BuscarProduto(QString(), 2).size(), 10u);
    EXPECT_EQ(api.BuscarProdutosDaPromocao(QStringLiteral("1")).size(), 4u);
    EXPECT_EQ(api.BuscarProdutosDaPromocao(QStringLiteral("2")).size(), 4u);
    EXPECT_EQ(api.BuscarProdutosDaBalanca(platform::encodeDate(2000, 1, 1)).size(), 16u);
    const auto carga = get(erp, QStringLiteral("cad/mercadodemo/Produtos/CargaBalancaTxt"), TokenSessao()->authorization);
    EXPECT_EQ(carga.statusCode(), 200);
    EXPECT_EQ(carga.header(QStringLiteral("file-name")), "ITENSMGV.TXT");
    // One CRLF ends each item line, so the count matches the 16 scale products found by the lookup
    // above.
    EXPECT_EQ(carga.rawBytes().count("\r\n"), 16);
    VariaveisSessao = TVariaveisSessao{};
}

TEST(ErpDeExemplo, ProtegeOsRecursos)
{
    SampleErp erp(Catalogue::fromJson(R"({"contas": [{"Cnpj": "1", "Authorization": "tk", "NomeBanco": "db", "IdEmpresa": 1}]})"));
    erp.start();
    EXPECT_EQ(get(erp, QStringLiteral("cad/db/produtos/EmPromocao?IdPromocab=1")).statusCode(), 401);
    // The token is valid here, but the path names a database other than the account's "db", which
    // gives 404 and not 401.
    EXPECT_EQ(get(erp, QStringLiteral("cad/outro/produtos/EmPromocao"), QStringLiteral("Bearer tk")).statusCode(), 404);
    EXPECT_EQ(get(erp, QStringLiteral("cad/db/produtos/EmPromocao"), QStringLiteral("Bearer tk")).content(), R"({"value":[]})");
    EXPECT_EQ(get(erp, QStringLiteral("auth/LoginService/LoginCnpj?Cnpj=1&sKey=errada")).statusCode(), 401);
    // No scale products: the download reports it in the error format of the web ERP.
    const auto carga = get(erp, QStringLiteral("cad/db/Produtos/CargaBalancaTxt"), QStringLiteral("Bearer tk"));
    EXPECT_EQ(carga.statusCode(), 404);
    EXPECT_TRUE(carga.content().contains(QStringLiteral("\"message\"")));
}

// Every reply states the ERP's clock in a Date header as web servers send it, and the changed-prices query fails
// on an end that its database's date arithmetic overflows, as the ERP's does.
TEST(ErpDeExemplo, RelogioNoDateEFimQueOBancoNaoSoma)
{
    SampleErp erp(Catalogue::fromJson(R"({"contas": [{"Cnpj": "1", "Authorization": "tk", "NomeBanco": "db", "IdEmpresa": 1}],
        "produtos": [{"Id": 1, "IdEmpresa": 1, "DataAlteracao": "2026-12-10T08:00:00"}]})"));
    erp.start();
    // A fixed clock makes the Date header predictable down to the second.
    erp.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(19, 40, 0), Qt::UTC); });
    const auto consulta = [&erp](const char *fim) {
        return get(erp, QStringLiteral("cad/db/produtos/ComPrecoAlterado?DataIni=2026-12-01T00:00:00&DataFim=%1").arg(fim),
                   QStringLiteral("Bearer tk"));
    };
    // The product changed on 10 December, inside the range from 1 to 15 December, so it must be
    // listed.
    const auto ok = consulta("2026-12-15T16:40:00");
    EXPECT_EQ(ok.header(QStringLiteral("Date")), "Sun, 13 Dec 2026 19:40:00 GMT");
    EXPECT_EQ(ok.statusCode(), 200);
    EXPECT_TRUE(ok.content().contains(QStringLiteral("\"Id\":1")));
    // This end and the first one in the loop are a day apart, on either side of the limit: 30
    // December 9999 still works and 31 December fails. Text that is no date gets the same error,
    // and the failed replies carry the Date header too.
    EXPECT_EQ(consulta("9999-12-30T23:59:59").statusCode(), 200);
    for (const char *fim : {"9999-12-31T23:59:59", "amanhã"}) {
        const auto r = consulta(fim);
        EXPECT_EQ(r.statusCode(), 500) << fim;
        EXPECT_TRUE(r.content().contains(QStringLiteral("value exceeds the range for valid timestamps"))) << fim;
        EXPECT_EQ(r.header(QStringLiteral("Date")), "Sun, 13 Dec 2026 19:40:00 GMT") << fim;
    }
    // Without a clock, no Date at all.
    erp.setClock({});
    EXPECT_EQ(consulta("2026-12-15T16:40:00").header(QStringLiteral("Date")), "");
}

TEST(ErpDeExemplo, RoteiroPorVezesERegistro)
{
    SampleErp erp(Catalogue::fromJson(R"({"contas": [{"Cnpj": "1", "Authorization": "tk", "NomeBanco": "db"}]})"));
    erp.start();
    RouteScript s = RouteScript::withStatus(503, "fora do ar");
    // The script answers one request and is then used up, so the second request falls through to
    // the normal routes, which have no "/x".
    s.times = 1;
    erp.script("/x", s);
    EXPECT_EQ(get(erp, QStringLiteral("x?a=1&b=%C3%A9+f")).statusCode(), 503);
    EXPECT_EQ(get(erp, QStringLiteral("x")).statusCode(), 404);
    // Requests are matched by path without the query, and scripted replies are recorded as well,
    // so both calls are found.
    const auto reqs = erp.requestsTo("/x");
    ASSERT_EQ(reqs.size(), 2u);
    // The target stays as it was sent, while queryValue decodes it: %C3%A9 becomes "é" and "+" a
    // blank.
    EXPECT_EQ(reqs[0].target, "/x?a=1&b=%C3%A9+f");
    EXPECT_EQ(reqs[0].queryValue("b"), "é f");
    EXPECT_TRUE(reqs[0].hasQuery("a"));
    // Malformed JSON and a well-formed catalogue with no accounts are both rejected on loading,
    // before a server exists.
    EXPECT_THROW(Catalogue::fromJson("{"), std::runtime_error);
    EXPECT_THROW(Catalogue::fromJson(R"({"contas": []})"), std::runtime_error);
}

TEST(ErpDeExemplo, Programa)
{
    QProcess processo;
    // Port 0 lets the system pick a free port, so the test has to learn the address from what the
    // program prints.
    processo.start(QStringLiteral(SAMPLE_ERP_EXE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--catalogue"),
                                                    QStringLiteral(DEMO_CATALOGUE)});
    ASSERT_TRUE(processo.waitForStarted(5000));
    QByteArray saida;
    // Output can arrive in pieces, so it is collected until a whole line is there. The wait
    // returns false after 5 s or when the program ends, which stops the loop.
    while (!saida.contains('\n') && processo.waitForReadyRead(5000))
        saida += processo.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/")).match(QString::fromUtf8(saida));
    ASSERT_TRUE(m.hasMatch()) << saida.toStdString();
    const auto login = platform::http::Request::create()
                           .baseUrl(m.captured(0))
                           .resource(QStringLiteral("auth/LoginService/LoginCnpj"))
                           .addQueryParameter(QStringLiteral("Cnpj"), QStringLiteral("12345678000195"))
                           .addQueryParameter(QStringLiteral("sKey"), QString::fromLatin1(sampleerp::ChaveApi))
                           .timeout(5000)
                           .get();
    EXPECT_EQ(login.statusCode(), 200);
    EXPECT_TRUE(login.content().contains(QStringLiteral("mercadodemo")));
    // Each request is logged on its own line.
    while (!saida.contains("LoginCnpj -> 200") && processo.waitForReadyRead(5000))
        saida += processo.readAllStandardOutput();
    EXPECT_TRUE(saida.contains("GET /auth/LoginService/LoginCnpj -> 200")) << saida.toStdString();
    // terminate() asks the program to close and does not kill it; it must then end by itself
    // within 5 s and return 0.
    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(5000));
    EXPECT_EQ(processo.exitCode(), 0);

    QProcess errado;
    errado.start(QStringLiteral(SAMPLE_ERP_EXE), {QStringLiteral("--catalogue"), QStringLiteral("/nao/existe.json")});
    // A catalogue that cannot be opened must make the program exit with an error and not stay
    // running. The exit code means something only once the process has finished.
    ASSERT_TRUE(errado.waitForFinished(5000));
    EXPECT_NE(errado.exitCode(), 0);
}
