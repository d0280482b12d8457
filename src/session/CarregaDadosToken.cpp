/*
 * Logs in to the Velmor server and keeps the resulting session in the global VariaveisSessao.
 * VerificaToken reads the CNPJ again, decides whether a login is due, runs it through
 * entraNoLugarDaSessao and tells the observers. TLoginEmSegundoPlano follows the same path but
 * does the HTTP exchange on a worker thread and applies the reply from the event loop.
 * GetTokenRest is a longer login by user and password, and CapToken fills the session from the
 * claims of a service call. The session globals are used without a lock, so the worker must leave
 * them alone.
 */
#include "session/CarregaDadosToken.h"

#include "platform/error.h"
#include "platform/http/RestClient.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "session/Biblioteca.h"
#include "session/ConexaoIni.h"
#include "session/JsonReply.h"

#include <QJsonArray>
#include <QObject>
#include <map>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using platform::Exception;
using platform::http::HttpMethod;
using platform::http::RestClient;
using platform::http::RestRequest;
using platform::http::RestResponse;

namespace {

// The program's fixed key of the login by CNPJ.
const QString ChaveApi = QStringLiteral("Qm7pLwZc2&Tr@Vk8*Hn#Ys4gBxe!Dj");

const QString MensagemSemCnpj =
    QStringLiteral("Abra o arquivo Conexao.ini e coloque o CNPJ para o processo de login no servidor Velmor.");

// The message of a missing CNPJ, saying also which file was read when another beside it differs from it only
// in letter case (the CNPJ may be in that one).
QString mensagemSemCnpj()
{
    const QString aviso = platform::caseVariantsNotice({ConexaoIni::Arquivo});
    return aviso.isEmpty() ? MensagemSemCnpj : MensagemSemCnpj + u' ' + aviso;
}

// TDateTime counts days, so ten minutes are 600 / 86400, about 0.0069.
constexpr TDateTime SeiscentosSegundos = 600.0 / 86400.0;

// One REST client, request and response set up the shared way, for one call.
struct Conexao
{
    // The order of the members matters at the end: they are destroyed in reverse, so the request,
    // which was given the addresses of the other two, goes first. For the same reason a Conexao
    // has to stay where it was built.
    RestClient client;
    RestResponse response;
    RestRequest request;

    explicit Conexao(const QString &baseUrl) : client(baseUrl) { ConfiguraRest(client, request, response); }
};

QJsonObject objetoDaResposta(const QString &body, const QString &etapa)
{
    const auto doc = jsonreply::parse(body);
    if (!doc || !doc->isObject())
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor em %1: %2").arg(etapa, jsonreply::excerpt(body)));
    return doc->object();
}

Nullable<QString> textoNullable(const QJsonObject &object, QLatin1StringView key)
{
    // The key is read before the test for null, so whatever jsonreply::text demands of a key also
    // applies to one whose value is null. A JSON null then gives a Nullable without a value.
    const QString value = jsonreply::text(object, key);
    if (object.value(key).isNull())
        return {};
    return value;
}

// Text keys into Nullable members, in the order given.
template <class T>
void lerTextos(const QJsonObject &object, T &target,
               std::initializer_list<std::pair<const char *, Nullable<QString> T::*>> keys)
{
    // Members are assigned one by one: if a later key throws, the earlier ones are already filled.
    for (const auto &[key, member] : keys)
        target.*member = textoNullable(object, QLatin1StringView(key));
}

QByteArray corpoJson(const QJsonObject &object, QJsonDocument::JsonFormat format = QJsonDocument::Compact)
{
    return QJsonDocument(object).toJson(format);
}

// The ERP's own error text in a short reply ({"error": {"message": ...}}, {"error": "..."} or the bare text
// "Token expired"); nothing when the reply is not one of its errors. Replies beyond a few KiB are data.
std::optional<QString> mensagemDeErroDoErp(const platform::http::RestResponse &resposta)
{
    if (resposta.rawBytes().size() > 8192)
        return std::nullopt;
    const QString body = resposta.content().trimmed();
    if (body.compare(QLatin1String("Token expired"), Qt::CaseInsensitive) == 0)
        return body;
    const auto doc = jsonreply::parse(body);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const QJsonObject o = doc->object();
    const auto erro = o.constFind("error"_L1);
    // A reply that carries an "Id" is taken as data, even if it has an "error" key beside it.
    if (erro == o.constEnd() || o.contains("Id"_L1))
        return std::nullopt;
    const QJsonValue mensagem = erro->isObject() ? erro->toObject().value("message"_L1) : *erro;
    // An error whose message is not text gives an empty text rather than nothing: the reply still
    // counts as a refusal, and motivoDaRecusa falls back to the HTTP status.
    return platform::cutText(mensagem.isString() ? mensagem.toString() : QString(), 300, u"…");
}

// "HTTP 401 Unauthorized", or the ERP's own words when it sent them.
QString motivoDaRecusa(const platform::http::RestResponse &resposta)
{
    const auto mensagem = mensagemDeErroDoErp(resposta);
    if (mensagem && !mensagem->isEmpty())
        return *mensagem;
    // The trim removes the blank left at the end when the server sends no status text.
    return QStringLiteral("HTTP %1 %2").arg(resposta.statusCode()).arg(resposta.statusText()).trimmed();
}

// One reason is enough: no access token, no session object, a renewal asked for, or a validity
// about to end. The lead time makes the login happen before the token runs out; with a lead of ten
// minutes, say, a token valid until 10:00 would be replaced from 9:50 on.
bool precisaLogin()
{
    const TVariaveisSessao &s = VariaveisSessao;
    return s.TokenAcesso.isEmpty() || !s.TokenSessao || s.RenovarToken
           || platform::now() >= s.ValidadeToken - TCarregaDadosToken::AntecedenciaRenovacao;
}

// Reads the CNPJ of Conexao.ini into the session, as every login check does.
void leConexao()
{
    TVariaveisSessao &s = VariaveisSessao;
    s.IniConexao = std::make_unique<platform::IniFile>(platform::appPath(ConexaoIni::Arquivo));
    // Closes the settings file on the way out, also when a read throws, so IniConexao is set just
    // while this function runs.
    struct Fecha
    {
        ~Fecha() { VariaveisSessao.IniConexao.reset(); }
    } fecha;
    // An empty result is accepted here; pedidoLogin complains about it once a login is really
    // needed.
    s.CnpjConexao = SomenteNumeros(s.IniConexao->readString(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ).toUpper());
    (void)s.IniConexao->readString(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCodigoPdvVelmor);
}

// A new login through `login` in place of the session. Should it fail, a previous token that worked stays
// (the labels take the shop's name from it) and the next request tries again.
void entraNoLugarDaSessao(const std::function<void()> &login)
{
    TVariaveisSessao &s = VariaveisSessao;
    std::unique_ptr<TToken> anterior;
    QString acessoAnterior;
    // A session is worth keeping if it has both the object and the access token. The move leaves
    // TokenSessao null while the login runs.
    if (s.TokenSessao && !s.TokenAcesso.isEmpty()) {
        anterior = std::move(s.TokenSessao);
        acessoAnterior = s.TokenAcesso;
    }
    try {
        login();
        // 1.0 is one day: the new token counts as valid for 24 hours from now, whatever the reply
        // says. Both lines run after login() has returned, so a failed login changes neither the
        // validity nor a pending renewal.
        s.ValidadeToken = platform::now() + 1.0;
        s.RenovarToken = false;
    } catch (...) {
        if (anterior) {
            s.TokenSessao = std::move(anterior);
            s.TokenAcesso = acessoAnterior;
            // The old session is back but marked for renewal: precisaLogin stays true whatever the
            // validity says, and SessaoAtiva reports false until a login succeeds.
            s.RenovarToken = true;
        }
        throw;
    }
}

// Keyed by the observer's number. The numbers rise, so the map's order is the order in which the
// observers were created.
std::map<int, std::function<void(bool)>> &observadores()
{
    static std::map<int, std::function<void(bool)>> lista;
    return lista;
}

void avisaObservadores()
{
    // Worked out once per round, so all observers hear the same state even if one of them changes
    // the session.
    const bool ativa = TCarregaDadosToken::SessaoAtiva();
    // A copy: an observer may end (or start) observing while it is told.
    const auto lista = observadores();
    for (const auto &[id, aviso] : lista) {
        // An observer destroyed by an earlier one in this round is still in the copy; calling it
        // would reach into an object that is gone.
        if (!observadores().contains(id))
            continue;
        try {
            aviso(ativa);
        } catch (...) {
            // An observer's failure is its own; the login's outcome stands.
        }
    }
}

// Holds the function that may put a login off. While none is set, VerificaToken goes straight to
// the login.
std::function<QString()> &adiamentoLogin()
{
    static std::function<QString()> motivo;
    return motivo;
}

// The request of the login by CNPJ, built on the window thread (the address comes from Conexao.ini).
struct PedidoLogin
{
    QString url;
    QString cnpj;
};

PedidoLogin pedidoLogin()
{
    if (VariaveisSessao.CnpjConexao.isEmpty())
        throw Exception(mensagemSemCnpj());
    return {platform::http::joinUrl(UrlApiVelmor(), QStringLiteral("auth/LoginService/LoginCnpj")), VariaveisSessao.CnpjConexao};
}

// Sends the login request and fills `c.response`; runs on any thread (it touches no session global).
void enviaLogin(Conexao &c, const PedidoLogin &pedido)
{
    c.request.setMethod(HttpMethod::Get);
    c.request.addQueryParameter(QStringLiteral("Cnpj"), pedido.cnpj);
    c.request.addQueryParameter(QStringLiteral("sKey"), ChaveApi);
    c.request.execute();
}

// The login's reply into the session, on the window thread.
void aplicaRespostaLogin(const RestResponse &resposta, const QString &cnpj)
{
    // The ERP's "no" to this CNPJ (or key): its own words, not a complaint about a missing "Id".
    const int status = resposta.statusCode();
    // The third test catches an ERP error sent with some other status, a 200 for instance.
    if (status == 401 || status == 403 || mensagemDeErroDoErp(resposta)) {
        QString motivo = motivoDaRecusa(resposta);
        // The reason is followed by another sentence in the message, so it gets a full stop unless
        // it already ends in one or in an exclamation mark.
        if (!motivo.endsWith(u'.') && !motivo.endsWith(u'!'))
            motivo += u'.';
        throw Exception(QStringLiteral("O servidor Velmor recusou o login pelo CNPJ %1: %2 Verifique o CNPJ em Conexao.ini.")
                            .arg(cnpj, motivo));
    }
    TCarregaDadosToken::LerToken(resposta.content());
}
} // namespace

QString ServiceCallContext::header(const QString &name) const
{
    // HTTP header names do not depend on letter case but the map's keys do, hence the walk instead
    // of a lookup. An absent header gives an empty text.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}

// Works from IdClienteSessao, which CapToken sets, and leaves the company and holding that a later
// CapToken copies into its token.
bool TCarregaDadosToken::EmpresaHolding(const ServiceCallContext &context)
{
    if (!context.query)
        throw Exception(QStringLiteral("Chamada sem conexão com o banco de dados."));
    const QString sql = QStringLiteral("select ID, id_holding from EMPRESA where ID_CLIENTE_DALVIX= ")
                        + QString::number(VariaveisSessao.IdClienteSessao);
    // Each row overwrites the one before, so with several companies the last row stands. A null
    // holding is stored as 0.
    for (const QVariantList &row : context.query(sql)) {
        VariaveisSessao.IdEmpresaSessao = row.value(0).toInt();
        const QVariant holding = row.value(1);
        VariaveisSessao.IdHoldingSessao = holding.isNull() ? 0 : holding.toInt();
    }
    return true;
}

TDateTime TCarregaDadosToken::GetDate()
{
    return platform::dateOf(platform::now());
}

TDateTime TCarregaDadosToken::GetDateNow()
{
    return platform::now();
}

// Builds the token of an incoming service call from its claims and headers; no request is sent. A
// missing claim becomes 0 or an empty text. Besides returning the token, it overwrites the access
// token, validity and addresses of the session.
std::unique_ptr<TToken> TCarregaDadosToken::CapToken(const ServiceCallContext &context)
{
    auto token = std::make_unique<TToken>();
    const QVariantMap &claims = context.claims;
    token->IdClienteDalvix = claims.value(QStringLiteral("IdCli")).toLongLong();
    VariaveisSessao.IdClienteSessao = int(token->IdClienteDalvix);
    token->usr = claims.value(QStringLiteral("user")).toString();
    token->Idusr = claims.value(QStringLiteral("IdUsr")).toLongLong();
    token->NomeBanco = claims.value(QStringLiteral("Nome_Banco")).toString();
    token->Uri = claims.value(QStringLiteral("URI")).toString();

    token->authorization = context.header(QStringLiteral("Authorization"));
    // Characters 8 to 335: the text after "Bearer ".
    VariaveisSessao.TokenAcesso = token->authorization.mid(7, 328).trimmed();
    VariaveisSessao.TokenLogin = VariaveisSessao.TokenAcesso;

    VariaveisSessao.ValidadeTokenLogin = platform::now() + SeiscentosSegundos;
    VariaveisSessao.ValidadeToken = VariaveisSessao.ValidadeTokenLogin;

    // Company 0 means that none has been found yet, and 1 is used in its place.
    token->IdEmpresa = VariaveisSessao.IdEmpresaSessao != 0 ? VariaveisSessao.IdEmpresaSessao : 1;
    token->IdHolding = VariaveisSessao.IdHoldingSessao;

    const QString base = UrlApiVelmor();
    VariaveisSessao.UrlBase = platform::http::joinUrl(base, QStringLiteral("Base/"));
    VariaveisSessao.UrlMdfe = platform::http::joinUrl(base, QStringLiteral("MDfe/"));
    return token;
}

void TCarregaDadosToken::VerificaToken()
{
    try {
        leConexao();
        // With a valid session the observers are not told; they hear of login attempts, successful
        // or not, and of a failure to read the settings.
        if (!precisaLogin())
            return;
        // A reason that is not empty stops the login and is thrown as its failure. This happens
        // before entraNoLugarDaSessao, so the current session is not touched.
        if (adiamentoLogin()) {
            const QString motivo = adiamentoLogin()();
            if (!motivo.isEmpty())
                throw Exception(motivo);
        }
        entraNoLugarDaSessao([] { GetTokenRestCnpj(); });
    } catch (...) {
        avisaObservadores();
        throw;
    }
    avisaObservadores();
}

TToken TCarregaDadosToken::TokenParaRequisicao()
{
    // Conexao.ini is read for a login only: a request with a valid session (each scan of Quelvar) goes
    // out without touching the disk.
    if (precisaLogin())
        VerificaToken();
    if (!VariaveisSessao.TokenSessao)
        throw Exception(QStringLiteral("Não há sessão com o servidor Velmor: o login não foi feito."));
    // Returned as a copy, so a later login that replaces TokenSessao does not change a token
    // already in use by a request.
    return *VariaveisSessao.TokenSessao;
}

// The flag forces the login even if the validity has not run out. It is cleared after a successful
// login, so a failure here leaves the renewal pending for the next request.
void TCarregaDadosToken::RenovaToken()
{
    VariaveisSessao.RenovarToken = true;
    VerificaToken();
}

bool TCarregaDadosToken::SessaoAtiva()
{
    // A token merely past its validity is renewed at the next request; that is no lost session.
    const TVariaveisSessao &s = VariaveisSessao;
    return s.TokenSessao && !s.TokenAcesso.isEmpty() && !s.RenovarToken;
}

// Blocks the calling thread for the whole exchange. CnpjConexao has to be filled beforehand, which
// VerificaToken does through leConexao; the result lands in the session, not in the return value.
QString TCarregaDadosToken::GetTokenRestCnpj()
{
    const PedidoLogin pedido = pedidoLogin();
    Conexao c(pedido.url);
    enviaLogin(c, pedido);
    aplicaRespostaLogin(c.response, pedido.cnpj);
    return {};
}

void TCarregaDadosToken::DefineAdiamentoLogin(std::function<QString()> motivo)
{
    adiamentoLogin() = std::move(motivo);
}

TObservadorSessao::TObservadorSessao(std::function<void(bool ativa)> aviso)
{
    static int proximo = 0;
    // Numbers are not reused, so the check in avisaObservadores cannot take a new observer for one
    // that has been destroyed.
    m_id = ++proximo;
    observadores().emplace(m_id, std::move(aviso));
}

TObservadorSessao::~TObservadorSessao()
{
    observadores().erase(m_id);
}

// The QObject belongs to the thread that constructs it, and conclui is queued to that thread. The
// object therefore has to be created on the window thread, where an event loop runs.
TLoginEmSegundoPlano::TLoginEmSegundoPlano() : m_contexto(std::make_unique<QObject>())
{
}

TLoginEmSegundoPlano::~TLoginEmSegundoPlano()
{
    // The worker uses this object's members, and destroying a std::thread that has not been joined
    // ends the program.
    cancela();
}

void TLoginEmSegundoPlano::inicia(Fim fim)
{
    // A second call while a login is under way is dropped, and its fim is not called.
    if (emAndamento())
        return;
    PedidoLogin pedido;
    try {
        leConexao();
        if (!precisaLogin()) {
            // Here, and after a failure in the preparation below, fim runs before inicia returns.
            // Callers must be ready for that.
            fim(QString());
            return;
        }
        pedido = pedidoLogin();
    } catch (const Exception &e) {
        avisaObservadores();
        fim(e.message());
        return;
    }
    // All members the worker uses are set before the thread starts; from then until the join they
    // belong to the worker, except the cancel flag.
    m_fim = std::move(fim);
    m_falhaRede.reset();
    m_resposta = RestResponse();
    m_cancelar = false;
    // The number travels with the queued call, so conclui can tell this login from one that was
    // cancelled.
    const unsigned geracao = ++m_geracao;
    // pedido is captured by value because the worker may not read the session globals.
    m_thread = std::thread([this, pedido, geracao] {
        try {
            Conexao c(pedido.url);
            c.request.setCancelFlag(&m_cancelar);
            try {
                enviaLogin(c, pedido);
            } catch (const Exception &e) {
                // Caught inside, so that the response is still copied and the call to conclui is
                // still queued. An exception leaving the thread function would end the program.
                m_falhaRede = e.message();
            }
            m_resposta = c.response;
        } catch (...) {
            m_falhaRede = QStringLiteral("erro desconhecido");
        }
        // The worker's last step. It hands over to the thread of m_contexto instead of changing
        // the session here.
        QMetaObject::invokeMethod(m_contexto.get(), [this, geracao] { conclui(geracao); }, Qt::QueuedConnection);
    });
}

void TLoginEmSegundoPlano::conclui(unsigned geracao)
{
    // Runs from the event loop: nothing may escape.
    try {
        // A call queued before cancela arrives with an old number, or finds no thread left to
        // join, and does nothing.
        if (geracao != m_geracao || !m_thread.joinable())
            return;
        // The worker has queued this call as its last act, so the wait is short. After the join
        // its results can be read.
        m_thread.join();
        // Taken out of the member first, so that a fim that starts another login does not
        // overwrite itself while it runs.
        Fim fim = std::move(m_fim);
        m_fim = nullptr;
        QString falha;
        try {
            // A request of the window may have logged in meanwhile: that session stands.
            if (precisaLogin())
                entraNoLugarDaSessao([this] {
                    // The network failure is thrown inside the login step, not before it, so that
                    // entraNoLugarDaSessao puts the former session back and marks it for renewal.
                    if (m_falhaRede)
                        throw Exception(*m_falhaRede);
                    aplicaRespostaLogin(m_resposta, VariaveisSessao.CnpjConexao);
                });
        } catch (const Exception &e) {
            falha = e.message();
        } catch (...) {
            falha = QStringLiteral("erro desconhecido");
        }
        m_resposta = RestResponse();
        avisaObservadores();
        // Success is reported just when a session is really there after the observers have run.
        if (falha.isEmpty() && !TCarregaDadosToken::SessaoAtiva())
            falha = QStringLiteral("erro desconhecido");
        if (fim)
            fim(falha);
    } catch (...) {
    }
}

// The new number comes first and makes a conclui that is already queued do nothing. The flag then
// asks the running request to stop, and the join waits until it has. The fim of the cancelled
// login is dropped without being called.
void TLoginEmSegundoPlano::cancela()
{
    ++m_geracao;
    m_fim = nullptr;
    if (!m_thread.joinable())
        return;
    m_cancelar = true;
    m_thread.join();
}

bool TokenRecusado(const platform::http::RestResponse &Resposta)
{
    const int status = Resposta.statusCode();
    if (status == 401 || status == 403)
        return true;
    const auto mensagem = mensagemDeErroDoErp(Resposta);
    // Covers an expired token reported with another status: a 200 with {"error": "Token expired"}
    // counts as refused, while an ERP error that does not mention a token does not.
    return mensagem && mensagem->contains(QLatin1String("token"), Qt::CaseInsensitive);
}

QString MensagemTokenRecusado(const platform::http::RestResponse &Resposta)
{
    return QStringLiteral("O servidor Velmor recusou o acesso mesmo depois de um novo login: %1")
        .arg(motivoDaRecusa(Resposta));
}

void TCarregaDadosToken::LerToken(const QString &Json)
{
    // An empty or non-JSON reply (an HTML error page, say) is a failed login, not a quiet one.
    const auto doc = jsonreply::parse(Json);
    if (!doc) {
        if (Json.trimmed().isEmpty())
            throw Exception(QStringLiteral("O servidor Velmor não enviou resposta ao login."));
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor ao login: %1").arg(jsonreply::excerpt(Json)));
    }
    if (!doc->isObject())
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor ao login: %1").arg(jsonreply::excerpt(Json)));
    const QJsonObject o = doc->object();

    // The new object replaces the session's token before its fields are read. If a later step
    // throws, entraNoLugarDaSessao restores the former one, so a direct caller has to handle that
    // itself.
    VariaveisSessao.TokenSessao = std::make_unique<TToken>();
    TToken &t = *VariaveisSessao.TokenSessao;
    using namespace jsonreply;
    // Id goes through the strict reader; the other fields below have 0 or an empty text to fall
    // back on.
    t.Id = integer(o, "Id"_L1);
    t.IdPapel = integerOr(o, "IdPapel"_L1, 0);
    t.Acesso = textOrEmpty(o, "Acesso"_L1);
    t.IdEmpresa = integerOr(o, "IdEmpresa"_L1, 0);
    t.IdHolding = integerOr(o, "IdHolding"_L1, 0);
    t.IdClienteDalvix = integerOr(o, "IdClienteDalvix"_L1, 0);
    t.usr = textOrEmpty(o, "Usr"_L1);
    t.NomeBanco = textOrEmpty(o, "NomeBanco"_L1);
    t.Uri = textOrEmpty(o, "Uri"_L1);
    t.Dominio = textOrEmpty(o, "Dominio"_L1);
    t.IdContador = integerOr(o, "IdContador"_L1, 0);
    t.IdDivulgador = textOrEmpty(o, "IdDivulgador"_L1);
    t.Empresa = textOrEmpty(o, "Empresa"_L1);
    t.Fantasia = textOrEmpty(o, "Dominio"_L1);

    // A reply without a token is no login, whatever else it holds: taken as one, every request would go out
    // without a token, be refused, log in again the same way and be refused again.
    const QJsonValue acesso = o.value("Authorization"_L1);
    if (!acesso.isString() || acesso.toString().trimmed().isEmpty())
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor ao login: %1").arg(jsonreply::excerpt(Json)));
    // Set after the check above, so a refused reply leaves the previous access token as it was.
    VariaveisSessao.TokenAcesso = acesso.toString();
    t.authorization = QStringLiteral("Bearer ") + VariaveisSessao.TokenAcesso;
}

// Four POST requests that build on each other: the login gives a first token, LoginUser the user,
// UsuarioEmpresas the customer record for the CNPJ, and LoginUsuarioEmpresa the access token for
// that pair. CnpjConexao must have been read before.
QString TCarregaDadosToken::GetTokenRest()
{
    TVariaveisSessao &s = VariaveisSessao;
    const QString usuario = SomenteNumeros(s.CnpjConexao);
    if (usuario.isEmpty())
        throw Exception(mensagemSemCnpj());
    // The stored password is decoded exactly as stored.
    const QString senha = DecodificaSenha(ConexaoIni::Le(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveSenha));

    Conexao c(UrlApiVelmor());
    const QByteArray credenciais =
        corpoJson(QJsonObject{{QStringLiteral("User"), usuario}, {QStringLiteral("Password"), senha}});

    c.request.setMethod(HttpMethod::Post);
    c.request.setResource(QStringLiteral("auth/LoginService/Login/"));
    c.request.setBody(credenciais, QStringLiteral("application/json"));
    c.request.execute();
    // This token authorises the next three requests; TokenAcesso, set at the end, is the one the
    // session goes on with.
    s.TokenLogin = jsonreply::textOrEmpty(objetoDaResposta(c.response.content(), QStringLiteral("Login")), "value"_L1);

    const QString bearer = QStringLiteral("Bearer ") + s.TokenLogin;
    // One Conexao serves all the steps, so what the previous step left in the request is cleared
    // first and the bearer header is added again afterwards.
    auto proximo = [&](const QString &resource, const QByteArray &body) {
        c.request.clearBody();
        c.request.clearParameters();
        c.request.setResource(resource);
        c.request.setBody(body, QStringLiteral("application/json"));
        c.request.addHeader(QStringLiteral("Authorization"), bearer);
        c.request.execute();
        return c.response.content();
    };

    LerUsuario(proximo(QStringLiteral("security/SecurityUserService/LoginUser"), credenciais));
    // Refers to the object LerUsuario has just put into the session, so UsuarioSessao must not be
    // replaced before this function ends. The same holds for cliente and ClienteSessao.
    const TUSUARIO_WEB &usuarioWeb = *s.UsuarioSessao;

    LerEmpresas(proximo(QStringLiteral("security/SecurityUserService/UsuarioEmpresas"),
                        corpoJson(QJsonObject{{QStringLiteral("ID"), qint64(usuarioWeb.ID)},
                                              {QStringLiteral("NOME"), usuarioWeb.NOME},
                                              {QStringLiteral("SENHA"), usuarioWeb.NOME}})));
    const TCLIENTE_DALVIX &cliente = *s.ClienteSessao;

    const QJsonObject usuarioJson{{QStringLiteral("ID"), qint64(usuarioWeb.ID)},
                                  {QStringLiteral("NOME"), usuarioWeb.NOME},
                                  {QStringLiteral("CPF_CNPJ"), usuarioWeb.CPF_CNPJ.ValueOrDefault()}};
    const QString acesso = proximo(
        QStringLiteral("security/SecurityUserService/LoginUsuarioEmpresa"),
        corpoJson(QJsonObject{{QStringLiteral("Usuario"), usuarioJson}, {QStringLiteral("IdCli"), qint64(cliente.ID)}},
                  QJsonDocument::Indented));
    s.TokenAcesso = jsonreply::textOrEmpty(objetoDaResposta(acesso, QStringLiteral("LoginUsuarioEmpresa")), "value"_L1);

    // Assembled from the user and customer records, not from the last reply. Fields they do not
    // supply here, such as Dominio, keep their defaults, and TokenAcesso has to be set before the
    // header text is built.
    s.TokenSessao = std::make_unique<TToken>();
    TToken &t = *s.TokenSessao;
    t.Idusr = usuarioWeb.ID;
    t.IdEmpresa = cliente.ID_EMPRESA.ValueOrDefault();
    t.IdHolding = cliente.ID_HOLDING.ValueOrDefault();
    t.NomeBanco = cliente.NOME_BANCO.ValueOrDefault();
    t.Uri = cliente.URI.ValueOrDefault();
    t.IdClienteDalvix = cliente.ID;
    t.usr = usuarioWeb.NOME;
    t.Acesso = usuarioWeb.ACESSO.ValueOrDefault();
    t.authorization = QStringLiteral("Bearer ") + s.TokenAcesso;
    return {};
}

void TCarregaDadosToken::LerUsuario(const QString &Json)
{
    VariaveisSessao.UsuarioSessao = std::make_unique<TUSUARIO_WEB>();
    TUSUARIO_WEB &u = *VariaveisSessao.UsuarioSessao;
    const auto doc = jsonreply::parse(Json);
    // A reply that is not JSON leaves a user with default values; JSON that is not an object
    // throws.
    if (!doc)
        return;
    if (!doc->isObject())
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor em LoginUser: %1").arg(jsonreply::excerpt(Json)));
    const QJsonObject o = doc->object();
    u.ID = jsonreply::integer(o, "ID"_L1);
    u.ID_PAPEL = int64_t(jsonreply::integer(o, "ID_PAPEL"_L1));
    u.EMAIL = textoNullable(o, "EMAIL"_L1);
    u.NOME = jsonreply::textOrEmpty(o, "NOME"_L1);
    lerTextos(o, u, {{"LOGIN", &TUSUARIO_WEB::LOGIN}, {"ACESSO", &TUSUARIO_WEB::ACESSO}, {"CELULAR", &TUSUARIO_WEB::CELULAR},
                     {"ATIVO", &TUSUARIO_WEB::ATIVO}, {"CPF_CNPJ", &TUSUARIO_WEB::CPF_CNPJ},
                     {"CHAVE_ATIVACAO", &TUSUARIO_WEB::CHAVE_ATIVACAO}});
    u.DATA_CADASTRO = platform::now();
    // The reply's registration date is required but not kept: the record counts from this login.
    (void)jsonreply::text(o, "DATA_CADASTRO"_L1);
    u.SENHA = textoNullable(o, "SENHA"_L1);
}

void TCarregaDadosToken::LerEmpresas(const QString &Json)
{
    TVariaveisSessao &s = VariaveisSessao;
    s.EmpresaSessao = std::make_unique<TEmpresa>();
    // The company's CNPJ comes from the settings, not from the reply, and is the key for the
    // search below.
    s.EmpresaSessao->Cnpj = s.CnpjConexao;
    s.ClienteSessao = std::make_unique<TCLIENTE_DALVIX>();
    TCLIENTE_DALVIX &c = *s.ClienteSessao;

    const QJsonValue lista = objetoDaResposta(Json, QStringLiteral("UsuarioEmpresas")).value(QStringLiteral("value"));
    if (!lista.isArray())
        throw Exception(QStringLiteral("Resposta inesperada do servidor Velmor em UsuarioEmpresas: %1").arg(jsonreply::excerpt(Json)));
    for (const QJsonValue &item : lista.toArray()) {
        const QJsonObject o = item.toObject();
        // Compared as plain text against the digits from the settings, so a CPF_CNPJ with
        // punctuation would not match.
        if (jsonreply::text(o, "CPF_CNPJ"_L1) != s.EmpresaSessao->Cnpj.ValueOrDefault())
            continue;
        c.ID = jsonreply::integer(o, "ID"_L1);
        c.ID_EMPRESA = int64_t(jsonreply::integer(o, "ID_EMPRESA"_L1));
        lerTextos(o, c, {{"EMAIL", &TCLIENTE_DALVIX::EMAIL}, {"RAZAO_SOCIAL", &TCLIENTE_DALVIX::RAZAO_SOCIAL},
                         {"NOME_FANTASIA", &TCLIENTE_DALVIX::NOME_FANTASIA}, {"NOME_BANCO", &TCLIENTE_DALVIX::NOME_BANCO},
                         {"URI", &TCLIENTE_DALVIX::URI}, {"VERSAO_SISTEMA", &TCLIENTE_DALVIX::VERSAO_SISTEMA}});
        // A missing reseller becomes 1, whereas ID and ID_EMPRESA go through the strict reader.
        c.ID_REVENDA = int64_t(jsonreply::integerOr(o, "ID_REVENDA"_L1, 1));
        // The first match wins. Without a match the customer record keeps its defaults, with ID 0.
        break;
    }
}
