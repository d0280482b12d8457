#include "platform/error.h"
#include "platform/http/Request.h"
#include "platform/http/RestClient.h"
#include "platform/http/ServerClock.h"
#include "platform/datetime.h"
#include "rawhttpserver.h"
#include "sample-erp/SampleErp.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>

using namespace platform::http;
using sampleerp::RouteScript;

namespace {

const char *const Catalogo = R"({"contas": [{"Cnpj": "1", "Authorization": "t", "NomeBanco": "b", "IdEmpresa": 1}],
  "produtos": [{"Id": 1, "Nome": "P", "CodigoBalanca": 5, "ValorVenda": 3.5}]})";

class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        erp.start();
        // A net under every exchange (a sanitized build on a busy machine may take seconds over a reply); a test
        // of a reply that does not come sets its own shorter time-out.
        setTestSettings({30000, {}, 0});
    }
    void TearDown() override
    {
        erp.stop();
        setTestSettings({});
    }

    // A GET of `path` on a fresh client set up like the programs' (accept headers, cookies, redirects).
    RestResponse get(RestClient &client, const QString &path)
    {
        RestResponse response;
        RestRequest request(&client, &response);
        request.setResource(path);
        request.execute();
        return response;
    }

    sampleerp::SampleErp erp{sampleerp::Catalogue::fromJson(Catalogo)};
    QString base() const { return QString::fromStdString(erp.baseUrl()); }
};

template <class F>
QString mensagem(F &&f)
{
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return QStringLiteral("sem erro");
}

} // namespace

TEST(Url, JuncaoECodificacao)
{
    EXPECT_EQ(joinUrl("https://h:2004/", "cad/x"), "https://h:2004/cad/x");
    EXPECT_EQ(joinUrl("https://h:2004", "/cad/x"), "https://h:2004/cad/x");
    EXPECT_EQ(joinUrl("https://h:2004//", "//cad/x"), "https://h:2004/cad/x");
    EXPECT_EQ(joinUrl("https://h:2004/a/b", ""), "https://h:2004/a/b");
    EXPECT_EQ(percentEncode(QString::fromUtf8("a b&c=d#e/é~")), "a%20b%26c%3Dd%23e%2F%C3%A9~");
    RestClient client(QStringLiteral("http://h/"));
    RestRequest request(&client);
    request.setResource(QStringLiteral("r"));
    request.addQueryParameter(QStringLiteral("$filter"), QStringLiteral("( a ge 1 )"));
    request.addQueryParameter(QStringLiteral("x"), QStringLiteral("1&y=2"));
    EXPECT_EQ(request.url(), "http://h/r?$filter=%28%20a%20ge%201%20%29&x=1%26y%3D2");
}

TEST_F(HttpTest, RedirecionamentosSaoSeguidos)
{
    erp.script("/velho", [] { RouteScript s; s.redirectTo = "/novo"; return s; }());
    erp.script("/novo", RouteScript::withBody("chegou", "text/plain"));
    RestClient client(base());
    const RestResponse r = get(client, QStringLiteral("velho"));
    EXPECT_EQ(r.statusCode(), 200);
    EXPECT_EQ(r.content(), "chegou");
    EXPECT_EQ(erp.requests().size(), 2u);
}

TEST_F(HttpTest, PostRedirecionadoViraGet)
{
    erp.script("/enviar", [] { RouteScript s; s.redirectTo = "/recebido"; return s; }());
    erp.script("/recebido", RouteScript::withBody("ok", "text/plain"));
    RestClient client(base());
    RestResponse response;
    RestRequest request(&client, &response);
    request.setMethod(HttpMethod::Post);
    request.setResource(QStringLiteral("enviar"));
    request.setBody("{\"a\":1}", QStringLiteral("application/json"));
    request.execute();
    EXPECT_EQ(response.content(), "ok");
    const auto reqs = erp.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, "{\"a\":1}");
    EXPECT_EQ(reqs[1].method, "GET");
}

TEST_F(HttpTest, ProxyDoAmbienteNaoEUsado)
{
    // A proxy named in the environment would refuse the exchange; the programs read no environment variable.
    struct Variavel
    {
        const char *nome;
        std::optional<std::string> antes;
    };
    std::vector<Variavel> variaveis;
    for (const char *nome : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
        const char *antes = std::getenv(nome);
        variaveis.push_back({nome, antes ? std::optional<std::string>(antes) : std::nullopt});
        setenv(nome, "http://127.0.0.1:9", 1);
    }
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    erp.script("/direto", RouteScript::withBody("direto", "text/plain"));
    RestClient client(base());
    QString conteudo;
    const QString erro = mensagem([&] { conteudo = get(client, QStringLiteral("direto")).content(); });
    for (const auto &v : variaveis) {
        if (v.antes)
            setenv(v.nome, v.antes->c_str(), 1);
        else
            unsetenv(v.nome);
    }
    EXPECT_EQ(erro, QStringLiteral("sem erro"));
    EXPECT_EQ(conteudo, "direto");
}

TEST_F(HttpTest, CookiesFicamComOCliente)
{
    erp.script("/entrar", [] {
        RouteScript s = RouteScript::withBody("ok", "text/plain");
        s.headers = {{"Set-Cookie", "sessao=abc123; Path=/"}};
        return s;
    }());
    RestClient client(base());
    client.setKeepCookies(true);
    get(client, QStringLiteral("entrar"));
    get(client, QStringLiteral("depois"));
    EXPECT_EQ(erp.requestsTo("/depois").back().header("Cookie"), "sessao=abc123");

    RestClient outro(base());
    outro.setKeepCookies(true);
    get(outro, QStringLiteral("depois"));
    EXPECT_FALSE(erp.requestsTo("/depois").back().hasHeader("Cookie"));
}

TEST_F(HttpTest, ConjuntoDeCaracteres)
{
    RestClient client(base());
    erp.script("/latin1", RouteScript::withBody(std::string("a\xe7\xe3o"), "text/plain; charset=ISO-8859-1"));
    EXPECT_EQ(get(client, QStringLiteral("latin1")).content(), QString::fromUtf8("ação"));
    erp.script("/cp1252", RouteScript::withBody(std::string("\x80 5"), "text/plain; charset=windows-1252"));
    EXPECT_EQ(get(client, QStringLiteral("cp1252")).content(), QString::fromUtf8("€ 5"));
    erp.script("/semcharset", RouteScript::withBody("ação", "application/json"));
    EXPECT_EQ(get(client, QStringLiteral("semcharset")).content(), QString::fromUtf8("ação"));
    // Valid UTF-8 is read as UTF-8 whatever the client expected or the reply declares.
    client.setFallbackCharset(QStringLiteral("raw"));
    const RestResponse raw = get(client, QStringLiteral("semcharset"));
    EXPECT_EQ(raw.content(), QString::fromUtf8("ação"));
    EXPECT_EQ(raw.rawBytes(), QByteArray("ação"));
}

TEST_F(HttpTest, CorpoEmUtf8QuandoValidoSenaoWindows1252)
{
    struct Case
    {
        std::string body;
        std::string contentType;
        QString fallback;
        QString text;
    };
    const Case cases[] = {
        {"Banco não encontrado", "text/plain", "raw", QString::fromUtf8("Banco não encontrado")},
        {"Banco não encontrado", "application/json; charset=ISO-8859-1", "utf-8", QString::fromUtf8("Banco não encontrado")},
        {"Banco não encontrado", "text/html; charset=windows-1252", "utf-8", QString::fromUtf8("Banco não encontrado")},
        {"\xEF\xBB\xBF{\"n\":\"pão\"}", "application/json", "utf-8", QString::fromUtf8("{\"n\":\"pão\"}")},
        {"Banco n\xe3o encontrado \x80", "application/json; charset=utf-8", "utf-8", QString::fromUtf8("Banco não encontrado €")},
        {"Banco n\xe3o encontrado", "text/plain", "raw", QString::fromUtf8("Banco não encontrado")},
        {"a\xc3", "text/plain", "utf-8", QString::fromUtf8("aÃ")},
    };
    RestClient client(base());
    for (const auto &c : cases) {
        client.setFallbackCharset(c.fallback);
        erp.script("/corpo", RouteScript::withBody(c.body, c.contentType));
        const RestResponse r = get(client, QStringLiteral("corpo"));
        EXPECT_EQ(r.content(), c.text) << c.contentType;
        EXPECT_EQ(r.utf8Content(), c.text.toUtf8()) << c.contentType;
    }
}

TEST_F(HttpTest, CorpoEmUtf8ParaOLeitor)
{
    // The bytes as received when they are valid UTF-8 of a UTF-8 reply; otherwise the decoded text again, so
    // a reader of UTF-8 always sees the same text as content().
    struct Case
    {
        const char *name;
        std::string body;
        std::string contentType;
    };
    const Case cases[] = {
        {"utf-8 declarado", "{\"n\":\"ação\"}", "application/json; charset=utf-8"},
        {"sem charset", "{\"n\":\"ação\"}", "application/json"},
        {"latin-1", "{\"n\":\"a\xe7\xe3o\"}", "application/json; charset=ISO-8859-1"},
        {"utf-8 inválido", "{\"n\":\"a\xe7\xe3o\"}", "application/json; charset=utf-8"},
        {"com BOM", "\xef\xbb\xbf{\"n\":1}", "application/json"},
        {"vazio", "", "application/json"},
    };
    RestClient client(base());
    for (const auto &c : cases) {
        erp.script("/corpo", RouteScript::withBody(c.body, c.contentType));
        const RestResponse r = get(client, QStringLiteral("corpo"));
        EXPECT_EQ(r.utf8Content(), r.content().toUtf8()) << c.name;
    }
    erp.script("/corpo", RouteScript::withBody("{\"n\":\"a\xe7\xe3o\"}", "application/json; charset=ISO-8859-1"));
    EXPECT_EQ(get(client, QStringLiteral("corpo")).utf8Content(), QByteArray("{\"n\":\"ação\"}"));
}

TEST_F(HttpTest, StatusAltosSaoErroOsDemaisNao)
{
    RestClient client(base());
    erp.script("/nf", RouteScript::withStatus(404, "nada"));
    EXPECT_EQ(get(client, QStringLiteral("nf")).statusCode(), 404);
    erp.script("/erro", RouteScript::withStatus(500, R"({"error":{"message":"quebrou"}})"));
    const QString m = mensagem([&] { get(client, QStringLiteral("erro")); });
    EXPECT_TRUE(m.contains(QStringLiteral("500")));
    EXPECT_TRUE(m.contains(QStringLiteral("quebrou")));
    client.setRaiseOnServerError(false);
    EXPECT_EQ(get(client, QStringLiteral("erro")).statusCode(), 500);
}

TEST_F(HttpTest, SemRespostaDentroDoTempoLimite)
{
    setTestSettings({300, {}, 0});
    erp.script("/lento", [] { RouteScript s; s.neverReply = true; return s; }());
    RestClient client(base());
    RestResponse response;
    RestRequest request(&client, &response);
    request.setResource(QStringLiteral("lento"));
    request.setTimeout(300000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(mensagem([&] { request.execute(); }).startsWith(QStringLiteral("Tempo limite da conexão foi atingido")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(response.statusCode(), 0);
    // The held reply does not hold the server's shutdown.
    const auto stopStart = std::chrono::steady_clock::now();
    erp.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(3));
}

// A request waiting on a thread of its own for a reply that never comes ends within about a second once its
// cancel flag turns, instead of waiting out its time-out; a flag never turned changes nothing.
TEST_F(HttpTest, UmaRequisicaoCanceladaTerminaLogo)
{
    setTestSettings({});
    erp.setHoldLimit(std::chrono::seconds(20));
    erp.script("/lento", [] { RouteScript s; s.neverReply = true; return s; }());
    RestClient client(base());
    RestResponse response;
    RestRequest request(&client, &response);
    request.setResource(QStringLiteral("lento"));
    request.setTimeout(20000);
    std::atomic<bool> cancelar{false};
    request.setCancelFlag(&cancelar);
    QString erro;
    std::thread espera([&] { erro = mensagem([&] { request.execute(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    cancelar = true;
    espera.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_NE(erro, QStringLiteral("sem erro"));
    EXPECT_EQ(response.statusCode(), 0);

    std::atomic<bool> nunca{false};
    RestResponse outra;
    RestRequest normal(&client, &outra);
    normal.setResource(QStringLiteral("qualquer"));
    normal.setCancelFlag(&nunca);
    (void)mensagem([&] { normal.execute(); });
    EXPECT_NE(outra.statusCode(), 0);
}

TEST_F(HttpTest, ConexaoRecusadaDaStatusZero)
{
    const QString endereco = base();
    erp.stop();
    RestClient client(endereco);
    RestResponse response;
    RestRequest request(&client, &response);
    EXPECT_TRUE(mensagem([&] { request.execute(); }).startsWith(QStringLiteral("Não foi possível conectar ao servidor")));
    EXPECT_EQ(response.statusCode(), 0);

    const RestResponse chained = Request::create().baseUrl(endereco).resource(QStringLiteral("x")).get();
    EXPECT_EQ(chained.statusCode(), 0);
    EXPECT_FALSE(chained.errorMessage().isEmpty());
}

// A loopback server that reads the request and resets the connection instead of answering.
class ResettingServer
{
public:
    ResettingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_fd, 1) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                return;
            const int c = ::accept(m_fd, nullptr, nullptr);
            pollfd q{c, POLLIN, 0};
            char buf[4096];
            if (::poll(&q, 1, 5000) == 1)
                (void)::read(c, buf, sizeof buf);
            linger reset{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(c);
        });
    }
    ~ResettingServer()
    {
        m_thread.join();
        ::close(m_fd);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(HttpTest, FalhasDeTransporteEmPortugues)
{
    // Without a reply: each common failure has its own words and keeps the server's address.
    const QString server = QStringLiteral("https://erp.exemplo:2004");
    struct Case
    {
        int code;
        int osErrno;
        QString want;
    };
    const Case cases[] = {
        {7, ECONNREFUSED, "Não foi possível conectar ao servidor https://erp.exemplo:2004: conexão recusada."},
        {7, EHOSTUNREACH, "Não foi possível conectar ao servidor https://erp.exemplo:2004: não há rota até ele na rede."},
        {7, ENETUNREACH, "Não foi possível conectar ao servidor https://erp.exemplo:2004: não há rota até ele na rede."},
        {7, ETIMEDOUT, "Tempo limite da conexão foi atingido (https://erp.exemplo:2004)."},
        {28, 0, "Tempo limite da conexão foi atingido (https://erp.exemplo:2004)."},
        {6, 0, "Servidor não encontrado: https://erp.exemplo:2004"},
        {60, 0, "Falha na conexão segura (TLS) com o servidor https://erp.exemplo:2004: o certificado do servidor não é confiável."},
        {56, ECONNRESET, "A conexão com o servidor https://erp.exemplo:2004 foi interrompida pelo servidor."},
        {55, ECONNRESET, "A conexão com o servidor https://erp.exemplo:2004 foi interrompida pelo servidor."},
        {52, 0, "O servidor https://erp.exemplo:2004 encerrou a conexão sem responder."},
        {7, EACCES, "Não foi possível conectar ao servidor https://erp.exemplo:2004: texto da biblioteca"},
        {18, 0, "Falha na comunicação com o servidor https://erp.exemplo:2004: texto da biblioteca"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transportFailureText(c.code, c.osErrno, QStringLiteral("texto da biblioteca"), server), c.want)
            << c.code << " " << c.osErrno;

    // And on the wire: a refused connection and a reset one.
    const QString endereco = base();
    const QString servidor = endereco.chopped(1);
    erp.stop();
    RestClient recusado(endereco);
    EXPECT_EQ(mensagem([&] { get(recusado, QStringLiteral("x")); }),
              QStringLiteral("Não foi possível conectar ao servidor %1: conexão recusada.").arg(servidor));
    ResettingServer reset;
    RestClient interrompido(reset.base());
    EXPECT_EQ(mensagem([&] { get(interrompido, QStringLiteral("x")); }),
              QStringLiteral("A conexão com o servidor %1 foi interrompida pelo servidor.").arg(reset.base().chopped(1)));
}

TEST_F(HttpTest, RespostaGrandeDemaisERecusada)
{
    setTestSettings({30000, {}, 1000});
    erp.script("/grande", RouteScript::withBody(std::string(5000, 'x'), "text/plain"));
    RestClient client(base());
    EXPECT_TRUE(mensagem([&] { get(client, QStringLiteral("grande")); }).contains(QStringLiteral("excede o limite")));
    erp.script("/cabe", RouteScript::withBody(std::string(1000, 'x'), "text/plain"));
    EXPECT_EQ(get(client, QStringLiteral("cabe")).rawBytes().size(), 1000);
}

// A reply that never ends, or that announces more than the bound, is refused with the bound's message: the
// endless one once the bound is passed, the announced one before its body comes.
TEST_F(HttpTest, RespostaSemFimOuAnunciadaGrandeDemaisERecusada)
{
    setTestSettings({20000, {}, 1024 * 1024});
    struct Case
    {
        const char *name;
        std::string head;
        testsupport::RawHttpServer::Body body;
    };
    const Case cases[] = {
        {"sem fim", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
         testsupport::RawHttpServer::Body::Endless},
        {"anunciada", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10737418240\r\n\r\n",
         testsupport::RawHttpServer::Body::Held},
    };
    for (const Case &c : cases) {
        testsupport::RawHttpServer server(c.head, c.body);
        RestClient client(server.base());
        const auto start = std::chrono::steady_clock::now();
        RestResponse response;
        RestRequest request(&client, &response);
        EXPECT_EQ(mensagem([&] { request.execute(); }),
                  QStringLiteral("A resposta do servidor %1 excede o limite de 1 MiB.").arg(server.base().chopped(1)))
            << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        EXPECT_TRUE(response.replyTooLarge()) << c.name;
        EXPECT_TRUE(response.rawBytes().isEmpty()) << c.name;
        EXPECT_LE(server.sent(), 16 * 1024 * 1024) << c.name;
    }
}

// Opening the connection has a bound of its own, shorter than the wait for the answer: a server that took the
// connection and answers slowly still gets the whole time-out.
TEST_F(HttpTest, TempoParaConectarSeparadoDoTempoDeResposta)
{
    RestRequest padrao;
    EXPECT_EQ(padrao.connectTimeout(), 15000);

    setTestSettings({5000, {}, 0, 300});
    RouteScript lento = RouteScript::withBody("respondeu", "text/plain");
    lento.delay = std::chrono::milliseconds(1500);
    erp.script("/lento", lento);
    RestClient client(base());
    EXPECT_EQ(get(client, QStringLiteral("lento")).content(), QStringLiteral("respondeu"));

    // The connection bound never passes the whole exchange's.
    setTestSettings({300, {}, 0, 0});
    erp.script("/lento", lento);
    EXPECT_TRUE(mensagem([&] { get(client, QStringLiteral("lento")); }).startsWith(QStringLiteral("Tempo limite da conexão")));
}

// The excerpt of a 5xx reply in the message is read from the reply's first bytes only, cut between whole
// characters.
TEST_F(HttpTest, TrechoDeErroDoServidorLidoDoInicio)
{
    const std::string corpo = "\xc3\xa7" + std::string(1197, 'a') + "\xc3\xa7" + std::string(5000, 'b');
    erp.script("/erro", RouteScript::withStatus(500, corpo));
    RestClient client(base());
    const QString m = mensagem([&] { get(client, QStringLiteral("erro")); });
    EXPECT_TRUE(m.endsWith(QStringLiteral(": ç") + QString(299, u'a'))) << m.right(310).toStdString();
    erp.script("/erro", RouteScript::withStatus(500, std::string(10, 'a') + "\xc3\xa7"));
    EXPECT_TRUE(mensagem([&] { get(client, QStringLiteral("erro")); }).endsWith(QStringLiteral("aaaaç")));
}

TEST_F(HttpTest, NaoRodaOLacoDeEventos)
{
    bool disparou = false;
    QTimer::singleShot(0, [&] { disparou = true; });
    RouteScript s = RouteScript::withBody("ok", "text/plain");
    s.delay = std::chrono::milliseconds(100);
    erp.script("/espera", s);
    RestClient client(base());
    get(client, QStringLiteral("espera"));
    EXPECT_FALSE(disparou);
    QCoreApplication::processEvents();
    EXPECT_TRUE(disparou);
}

TEST_F(HttpTest, RequisicaoEncadeada)
{
    const RestResponse r = Request::create()
                               .baseUrl(base())
                               .resource(QStringLiteral("/cad/b/Produtos/CargaBalancaTxt"))
                               .addHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer t"))
                               .addHeader(QStringLiteral("X-Vazio"), QStringLiteral("   "))
                               .fallbackCharset(QStringLiteral("raw"))
                               .timeout(180000)
                               .accept(QStringLiteral("application/txt"))
                               .get();
    EXPECT_EQ(r.statusCode(), 200);
    EXPECT_EQ(r.header(QStringLiteral("FILE-NAME")), "ITENSMGV.TXT");
    EXPECT_TRUE(r.headerList().contains(QStringLiteral("file-name=ITENSMGV.TXT")));
    EXPECT_EQ(r.rawBytes(), QByteArray("000005000350P                        \r\n"));
    const auto req = erp.requests().back();
    EXPECT_EQ(req.path, "/cad/b/Produtos/CargaBalancaTxt");
    EXPECT_EQ(req.header("Authorization"), "Bearer t");
    EXPECT_EQ(req.header("Accept"), "application/txt");
    EXPECT_FALSE(req.hasHeader("X-Vazio"));
    EXPECT_FALSE(req.hasHeader("Accept-Encoding"));

    // A blank token sends no header at all; a 500 comes back as a status, not an exception.
    erp.script("/falha", RouteScript::withStatus(500, R"({"error":{"message":"x"}})"));
    const RestResponse f = Request::create().baseUrl(base()).resource(QStringLiteral("falha"))
                               .addHeader(QStringLiteral("Authorization"), QStringLiteral(" ")).get();
    EXPECT_EQ(f.statusCode(), 500);
    EXPECT_EQ(f.content(), R"({"error":{"message":"x"}})");
    EXPECT_FALSE(erp.requests().back().hasHeader("Authorization"));
}

TEST(DataHttp, FormasDeDataLidasEOutrasIgnoradas)
{
    const QDateTime novembro(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    const QDateTime dezembro(QDate(2026, 12, 13), QTime(19, 40, 0), Qt::UTC);
    struct Case { const char *text; std::optional<QDateTime> date; };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", novembro},          // IMF-fixdate, as servers send it
        {"  Sun, 13 Dec 2026 19:40:00 GMT ", dezembro},       // blanks around the value
        {"Sunday, 06-Nov-94 08:49:37 GMT", novembro},         // RFC 850: a year 50 or more ahead is a past one
        {"Sunday, 13-Dec-26 19:40:00 GMT", dezembro},
        {"Sun Nov  6 08:49:37 1994", novembro},               // asctime, the day padded with a blank
        {"Sun Dec 13 19:40:00 2026", dezembro},
        {"Wed, 31 Dec 2025 23:59:60 GMT", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC)}, // leap second
        {"", std::nullopt},
        {"amanhã", std::nullopt},
        {"13/12/2026 19:40:00", std::nullopt},
        {"2026-12-13T19:40:00Z", std::nullopt},
        {"Sun, 13 Dec 2026 19:40:00 UTC", std::nullopt},      // only GMT
        {"Sun, 13 Dec 2026 19:40:00 +0000", std::nullopt},
        {"Sun, 13 dec 2026 19:40:00 GMT", std::nullopt},      // names are case-sensitive
        {"Sun, 13 Dez 2026 19:40:00 GMT", std::nullopt},
        {"Sun 13 Dec 2026 19:40:00 GMT", std::nullopt},
        {"Sun, 3 Dec 2026 19:40:00 GMT", std::nullopt},       // two digits
        {"Sun, 31 Feb 2026 19:40:00 GMT", std::nullopt},      // no such day
        {"Sun, 13 Dec 2026 24:00:00 GMT", std::nullopt},
        {"Sun, 13 Dec 2026 19:61:00 GMT", std::nullopt},
        {"Fri, 31 Dec 9999 23:59:59 GMT", std::nullopt},      // no clock shows these today
        {"Wed, 01 Jan 3000 00:00:00 GMT", std::nullopt},
        {"Wed, 31 Dec 1969 23:59:59 GMT", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseHttpDate(c.text), c.date) << c.text;
}

// The Age a cache adds to the reply it hands on: whole seconds, the first of a list, at most 2^31; anything else is
// no age. The server's present a reply states is its Date on by its Age, unless that is past any clock of today.
TEST(DataHttp, IdadeDeUmaRespostaGuardada)
{
    struct Case { const char *text; std::optional<qint64> seconds; };
    const Case cases[] = {
        {"0", 0},
        {" 259200 ", 259200},
        {"60, 3600", 60},                     // two caches: the first counts
        {"2147483648", qint64(1) << 31},
        {"99999999999999999999999", qint64(1) << 31}, // past any integer: the greatest a cache keeps
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {"3 dias", std::nullopt},
        {"Sun, 13 Dec 2026 19:40:00 GMT", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseHttpAge(c.text), c.seconds) << c.text;

    const QDateTime dezembro(QDate(2026, 12, 13), QTime(19, 40, 0), Qt::UTC);
    EXPECT_EQ(statedPresent(dezembro, std::nullopt), dezembro);
    EXPECT_EQ(statedPresent(dezembro, 3 * 86400), dezembro.addDays(3));
    EXPECT_EQ(statedPresent(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), 0),
              QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(statedPresent(dezembro, qint64(1) << 31), dezembro.addSecs(qint64(1) << 31));
    EXPECT_EQ(statedPresent(QDateTime(QDate(2999, 12, 31), QTime(0, 0), Qt::UTC), 86400), std::nullopt);
}

// Every reply states the server's present in its Date header; the latest one that does is the server's clock,
// which then runs on with this PC's, whatever this PC's clock says or is set to.
TEST_F(HttpTest, CadaRespostaDizORelogioDoServidor)
{
    const auto volta = qScopeGuard([] {
        platform::setClockShiftForTests(0);
        platform::http::setSleepForTests(0);
    });
    forgetServerClockForTests();
    EXPECT_FALSE(serverNow());
    RestClient client(base());

    // The sample ERP sends its Date as web servers do: IMF-fixdate, in GMT, its clock (the machine's by default).
    const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString date = get(client, QStringLiteral("qualquer")).header(QStringLiteral("Date"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$)"))
                    .match(date).hasMatch())
        << date.toStdString();
    const auto dita = parseHttpDate(date.toLatin1());
    ASSERT_TRUE(dita);
    EXPECT_GE(*dita, antes);
    EXPECT_LE(*dita, QDateTime::currentDateTimeUtc());

    // The server's present: what its latest reply stated, plus the time since; whole seconds here, so that
    // `perto` is exact but for the time the test took, and a millisecond: the time since the reply is counted
    // between two readings in whole milliseconds, which can cross one more millisecond boundary than the test's
    // own count of the same time.
    const auto perto = [](const QDateTime &dito, std::chrono::steady_clock::time_point desde) {
        const auto agora = serverNow();
        const qint64 decorrido = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - desde).count();
        return agora && *agora >= dito && *agora <= dito.addMSecs(decorrido + 1);
    };
    const QDateTime noServidor(QDate(2029, 12, 16), QTime(19, 40, 0), Qt::UTC);
    erp.setClock([noServidor] { return noServidor; });
    platform::setClockShiftForTests(-3 * 365.0 - 3); // this PC's clock 3 years and 3 days behind
    auto desde = std::chrono::steady_clock::now();
    get(client, QStringLiteral("qualquer"));
    EXPECT_TRUE(perto(noServidor, desde));

    // Replies without a Date, or with one that is no date, leave the clock as it was.
    erp.setClock({});
    get(client, QStringLiteral("qualquer"));
    EXPECT_TRUE(perto(noServidor, desde));
    for (const char *ruim : {"amanhã", "Fri, 31 Dec 9999 23:59:59 GMT", ""}) {
        erp.script("/ruim", [ruim] { RouteScript s; s.headers = {{"Date", ruim}}; return s; }());
        get(client, QStringLiteral("ruim"));
        EXPECT_TRUE(perto(noServidor, desde)) << ruim;
    }

    // This PC's clock set back or forward since the reply (put right by years): the server's runs on as it
    // did. The PC slept a day: so did not the server.
    platform::setClockShiftForTests(-6 * 365.0);
    EXPECT_TRUE(perto(noServidor, desde));
    platform::setClockShiftForTests(0);
    EXPECT_TRUE(perto(noServidor, desde));
    platform::http::setSleepForTests(24 * 3600 * 1000LL);
    EXPECT_TRUE(perto(noServidor.addDays(1), desde));

    // A server error states it too; so does the last reply of a redirect, not the first.
    const QDateTime depois = noServidor.addSecs(3600);
    erp.script("/erro", [] {
        RouteScript s = RouteScript::withStatus(500, "quebrou");
        s.headers = {{"Date", "Sun, 16 Dec 2029 20:40:00 GMT"}};
        return s;
    }());
    desde = std::chrono::steady_clock::now();
    EXPECT_NE(mensagem([&] { get(client, QStringLiteral("erro")); }), QStringLiteral("sem erro"));
    EXPECT_TRUE(perto(depois, desde));
    erp.script("/desvio", [] {
        RouteScript s;
        s.redirectTo = "/fim";
        s.headers = {{"Date", "Mon, 17 Dec 2029 00:00:00 GMT"}};
        return s;
    }());
    erp.setClock([depois] { return depois.addSecs(60); });
    platform::setClockShiftForTests(-3 * 365.0 - 3);
    desde = std::chrono::steady_clock::now();
    get(client, QStringLiteral("desvio"));
    EXPECT_TRUE(perto(depois.addSecs(60), desde));

    // A reply a cache kept: its Date is of when the server wrote it, its Age how long ago that was. The Age of a
    // redirect is not the last reply's.
    erp.script("/guardada", [] {
        RouteScript s;
        s.headers = {{"Date", "Thu, 13 Dec 2029 19:40:00 GMT"}, {"Age", "259200"}};
        return s;
    }());
    desde = std::chrono::steady_clock::now();
    get(client, QStringLiteral("guardada"));
    EXPECT_TRUE(perto(noServidor, desde));
    erp.script("/desvio", [] {
        RouteScript s;
        s.redirectTo = "/fim";
        s.headers = {{"Age", "259200"}};
        return s;
    }());
    desde = std::chrono::steady_clock::now();
    get(client, QStringLiteral("desvio"));
    EXPECT_TRUE(perto(depois.addSecs(60), desde));
}

TEST(HttpTls, CertificadoVerificado)
{
    QTemporaryDir dir;
    const auto files = sampleerp::makeSelfSignedCertificate(dir.path().toStdString());
    sampleerp::SampleErp erp(sampleerp::Catalogue::fromJson(Catalogo));
    erp.startTls(files);
    erp.script("/ola", RouteScript::withBody("olá", "text/plain; charset=utf-8"));
    const QString base = QString::fromStdString(erp.baseUrl());
    ASSERT_TRUE(base.startsWith(QStringLiteral("https://127.0.0.1:")));

    // Not trusted: the exchange fails, nothing is read.
    // A sanitized TLS handshake on a loaded machine can take seconds: the refusal itself comes at once.
    setTestSettings({15000, {}, 0});
    const RestResponse recusada = Request::create().baseUrl(base).resource(QStringLiteral("ola")).get();
    EXPECT_EQ(recusada.statusCode(), 0);
    EXPECT_EQ(recusada.errorMessage(),
              QStringLiteral("Falha na conexão segura (TLS) com o servidor %1: o certificado do servidor não é confiável.")
                  .arg(base.chopped(1)));

    // Trusted through the test's extra CA file.
    setTestSettings({15000, QString::fromStdString(files.certificate), 0});
    const RestResponse aceita = Request::create().baseUrl(base).resource(QStringLiteral("ola")).get();
    EXPECT_EQ(aceita.statusCode(), 200);
    EXPECT_EQ(aceita.content(), QString::fromUtf8("olá"));
    setTestSettings({});
    erp.stop();
}

// What comes over TLS never goes on in the clear: from an https address a redirect to plain http is refused
// before anything is asked there, while one to another https address is followed.
TEST(HttpTls, RedirecionamentoNaoSaiDoHttps)
{
    QTemporaryDir dir;
    const auto files = sampleerp::makeSelfSignedCertificate(dir.path().toStdString());
    sampleerp::SampleErp seguro(sampleerp::Catalogue::fromJson(Catalogo));
    seguro.startTls(files);
    sampleerp::SampleErp aberto(sampleerp::Catalogue::fromJson(Catalogo));
    aberto.start();
    const QString baseSegura = QString::fromStdString(seguro.baseUrl());
    const QString baseAberta = QString::fromStdString(aberto.baseUrl());
    const auto redireciona = [](const std::string &para) {
        RouteScript s;
        s.redirectTo = para;
        return s;
    };
    seguro.script("/para-http", redireciona(aberto.baseUrl() + "destino"));
    seguro.script("/para-https", redireciona(seguro.baseUrl() + "chegou"));
    seguro.script("/chegou", RouteScript::withBody("chegou", "text/plain"));
    aberto.script("/destino", RouteScript::withBody("lido em claro", "text/plain"));
    setTestSettings({15000, QString::fromStdString(files.certificate), 0});
    const auto get = [](RestClient &client, const QString &path) {
        RestResponse response;
        RestRequest request(&client, &response);
        request.setResource(path);
        request.execute();
        return response;
    };

    const QString recusado = QStringLiteral("O servidor %1 redirecionou a requisição para um endereço sem conexão segura "
                                            "(%2); o redirecionamento foi recusado.")
                                 .arg(baseSegura.chopped(1), baseAberta.chopped(1));
    RestClient client(baseSegura);
    client.setKeepCookies(true);
    EXPECT_EQ(mensagem([&] { get(client, QStringLiteral("para-http")); }), recusado);
    const RestResponse encadeada = Request::create().baseUrl(baseSegura).resource(QStringLiteral("para-http")).get();
    EXPECT_EQ(encadeada.statusCode(), 0);
    EXPECT_EQ(encadeada.errorMessage(), recusado);
    EXPECT_TRUE(aberto.requests().empty());

    const RestResponse r = get(client, QStringLiteral("para-https"));
    EXPECT_EQ(r.statusCode(), 200);
    EXPECT_EQ(r.content(), QStringLiteral("chegou"));

    // An http address (the tests, the demo) still follows redirects to http.
    RestClient claro(baseAberta);
    aberto.script("/volta", redireciona(aberto.baseUrl() + "destino"));
    EXPECT_EQ(get(claro, QStringLiteral("volta")).content(), QStringLiteral("lido em claro"));
    setTestSettings({});
    seguro.stop();
    aberto.stop();
}
