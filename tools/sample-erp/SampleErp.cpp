/*
 * Runs an in-process HTTP or HTTPS server that answers like an ERP from a JSON catalogue, so
 * clients can be exercised without the real one. Each request is recorded, then either answered by
 * a script set for its path or routed to the login and /cad/ resources, and finally dated and
 * logged. Logins hand out per-account tokens that can expire or be revoked, and the /cad/
 * resources demand a current one. Server threads and the caller's thread share scripts, requests
 * and sessions under one mutex. Starting again first stops the running server, and the destructor
 * stops it too.
 */
#include "sample-erp/SampleErp.h"

#include <httplib.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace sampleerp {

// login() compares this with the decoded `sKey` parameter, byte for byte. It holds characters that
// have a meaning in URLs, so a client must percent-encode it.
const char *const ChaveApi = "Qm7pLwZc2&Tr@Vk8*Hn#Ys4gBxe!Dj";

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }
std::string ss(const QString &s) { return s.toStdString(); }

// Compares without regard to case, one byte at a time. The size test comes first because
// std::equal is given only the start of `b` and would read past a shorter one.
bool sameText(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns -1 for anything but a hex digit, which percentDecode uses to recognise a broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes to raw bytes: "%2F" gives 2 * 16 + 15 = 47, a slash, and a UTF-8 letter comes out of two
// or more escapes. A broken or cut-off escape such as "%zz" or a final "%4" is copied as it stands
// instead of failing.
std::string percentDecode(const std::string &s, bool plusIsBlank)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                // Skips the two digits; the loop's own increment passes the percent sign.
                i += 2;
                continue;
            }
        }
        out += (plusIsBlank && s[i] == '+') ? ' ' : s[i];
    }
    return out;
}

// Splits the raw target itself, so order and repeated names survive. "?a=1&&b" gives (a, 1) and
// (b, empty); "k=x=y" splits at the first equals sign and gives (k, "x=y").
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string &target)
{
    std::vector<std::pair<std::string, std::string>> out;
    const auto q = target.find('?');
    if (q == std::string::npos)
        return out;
    const std::string query = target.substr(q + 1);
    size_t start = 0;
    // `start` may equal the size after a trailing "&"; that round finds an empty pair, skips it
    // and moves `start` past the end.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            // Decoding comes after the split, so an encoded "&" or "=" inside a value does not cut
            // it.
            out.emplace_back(percentDecode(pair.substr(0, eq), true),
                             eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
        }
        start = end + 1;
    }
    return out;
}

// Fills in the fields a catalogue entry leaves out, so that a test catalogue can be as short as an
// Id and a name while replies still carry the full set of fields. A field that is present is kept
// even when it is null. Only "Id" is mandatory; the default "Uid" derives from it, so Id 7 gives
// "prod-7".
QJsonObject produtoComPadroes(QJsonObject p)
{
    if (!p.contains(QStringLiteral("Id")))
        throw std::runtime_error("produto sem \"Id\" no catálogo");
    const int id = p.value(QStringLiteral("Id")).toInt();
    const std::pair<const char *, QJsonValue> defaults[] = {
        {"Nome", QString()}, {"Codigo", QJsonValue::Null}, {"Gtin", QJsonValue::Null},
        {"ValorVenda", 0.0}, {"ValorVenda2", 0.0}, {"Unid", QStringLiteral("UN")},
        {"Referencia", QJsonValue::Null}, {"Localizacao", QJsonValue::Null},
        {"Uid", QStringLiteral("prod-%1").arg(id)}, {"UsaSerial", false}, {"CustoMedio", 0.0},
        {"Estoque", 0.0}, {"EstDisponivel", 0.0}, {"CodigoBalanca", 0}, {"QtdAtacado", 0.0},
        {"DescricaoPDV", QString()}, {"PodeFracionar", QStringLiteral("N")}, {"Validade", 0},
        {"IdEmpresa", 1}, {"DataAlteracao", QStringLiteral("2026-01-01T00:00:00")},
    };
    for (const auto &[key, value] : defaults)
        if (!p.contains(QLatin1String(key)))
            p.insert(QLatin1String(key), value);
    return p;
}

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The error body shared by all refusals: {"error":{"message":"..."}}.
QByteArray erro(const QString &mensagem)
{
    return json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), mensagem}}}});
}

// Lets codes be compared as text whether the catalogue holds them as strings or numbers: 789 and
// "789" both give "789". Null, missing and other kinds give an empty string, so callers must
// exclude empty search terms where null must not match.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

} // namespace

// ---------------------------------------------------------------- catalogue

Catalogue Catalogue::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível abrir o catálogo " + ss(path));
    return fromJson(f.readAll());
}

// Demands an object at the top level: valid JSON holding an array is refused as well.
Catalogue Catalogue::fromJson(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("catálogo inválido: " + ss(error.errorString()));
    return fromObject(doc.object());
}

// Both other factories end here, so the checks and product defaults apply however the catalogue is
// supplied. At least one account is required because token() and nomeBanco() read account 0.
Catalogue Catalogue::fromObject(const QJsonObject &root)
{
    Catalogue c;
    c.m_root = root;
    if (!root.value(QStringLiteral("contas")).isArray() || root.value(QStringLiteral("contas")).toArray().isEmpty())
        throw std::runtime_error("catálogo sem \"contas\"");
    QJsonArray produtos;
    // An entry that is not an object converts to an empty one and so fails on the missing "Id".
    for (const QJsonValue &p : root.value(QStringLiteral("produtos")).toArray())
        produtos.append(produtoComPadroes(p.toObject()));
    c.m_root.insert(QStringLiteral("produtos"), produtos);
    return c;
}

// ---------------------------------------------------------------- requests and scripts

std::string RecordedRequest::queryValue(const std::string &name) const
{
    // The first of several equal names wins, and names are case-sensitive. An absent parameter and
    // an empty one both give an empty string; hasQuery tells them apart.
    for (const auto &[k, v] : query)
        if (k == name)
            return v;
    return {};
}

bool RecordedRequest::hasQuery(const std::string &name) const
{
    return std::any_of(query.begin(), query.end(), [&](const auto &kv) { return kv.first == name; });
}

std::string RecordedRequest::header(const std::string &name) const
{
    // Header names are compared without regard to case, as HTTP defines them; the first match
    // wins.
    for (const auto &[k, v] : headers)
        if (sameText(k, name))
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const std::string &name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &kv) { return sameText(kv.first, name); });
}

// The body is set even when it is an empty string, so respond() sends this reply and does not run
// the normal route.
RouteScript RouteScript::withStatus(int status, std::string body)
{
    RouteScript s;
    s.status = status;
    s.body = std::move(body);
    return s;
}

// Leaves the status unset, which respond() turns into 200.
RouteScript RouteScript::withBody(std::string body, std::string contentType)
{
    RouteScript s;
    s.body = std::move(body);
    s.contentType = std::move(contentType);
    return s;
}

// An HTML page where the client expects JSON, like the error page of a proxy or web server in
// front of an API.
RouteScript RouteScript::html(int status)
{
    RouteScript s = withBody("<!DOCTYPE html><html><head><title>Erro</title></head><body><h1>Servi\xc3\xa7o indispon\xc3\xadvel</h1></body></html>",
                             "text/html; charset=utf-8");
    s.status = status;
    return s;
}

// JSON that stops before its brackets close. The status stays 200, so a client notices only when
// it parses the body.
RouteScript RouteScript::malformed()
{
    return withBody(R"({"value": [{"Id": 1, "Nome": "Quebrado")");
}

// ---------------------------------------------------------------- server

struct SampleErp::Impl
{
    // Filled by the constructor and only read afterwards, which is why the handlers use it without
    // the mutex.
    Catalogue catalogue;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::string host = "127.0.0.1";
    bool tls = false;

    // Guards `stopping`, `holdLimit`, the scripts, the requests, the callbacks and the token
    // state. It is not recursive: code that holds it must not call login(int), pause() or
    // contaDoToken(), which lock it themselves.
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Wakes handlers that are waiting in pause() or in a script that never replies; serve() clears
    // it for the next run.
    bool stopping = false;
    // The longest time a `neverReply` script keeps its request open.
    std::chrono::milliseconds holdLimit{30000};
    std::map<std::string, RouteScript> scripts;
    std::vector<RecordedRequest> requests;
    std::function<void(const RecordedRequest &, int)> logger;
    // Source of the Date header; an invalid time means no header is added.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    // The current token of each account (by its place in "contas"), guarded by `mutex`.
    struct Sessao
    {
        // Counts the tokens of the account. The first is the catalogue's "Authorization" text as
        // it stands, later ones get the number appended.
        int geracao = 1;
        bool revogado = false;
        // Start of the token's age. A steady clock keeps expiry independent of changes to the
        // system time and of the clock set for the Date header.
        std::chrono::steady_clock::time_point emitido = std::chrono::steady_clock::now();
    };
    // Keyed by account index and filled on first use. An absent entry counts as generation 1.
    std::map<int, Sessao> sessoes;
    // Zero means that tokens do not expire with age.
    std::chrono::milliseconds validade{0};
    TokenRefusal recusa = TokenRefusal::Status401;

    explicit Impl(Catalogue c) : catalogue(std::move(c)) {}

    // The account's current token text; callers hold `mutex`.
    std::string tokenAtual(int conta) const
    {
        // With "abc" in the catalogue, generation 1 is "abc" and generation 2 is "abc.2".
        const std::string base = ss(array("contas").at(conta).toObject().value(QStringLiteral("Authorization")).toString());
        const auto it = sessoes.find(conta);
        const int geracao = it == sessoes.end() ? 1 : it->second.geracao;
        return geracao == 1 ? base : base + "." + std::to_string(geracao);
    }
    // The current token is still accepted; callers hold `mutex`.
    bool tokenAceito(int conta)
    {
        // operator[] creates a missing session, so an account's token starts to age at its first
        // login or first check, not when the server is built.
        const Sessao &s = sessoes[conta];
        return !s.revogado && (validade.count() == 0 || std::chrono::steady_clock::now() - s.emitido < validade);
    }
    // A login: the current token while it is accepted, else the next one.
    std::string login(int conta)
    {
        // Renewal and reading happen under one lock, so two logins at once after an expiry get the
        // same new token instead of each raising the generation.
        std::lock_guard lock(mutex);
        if (!tokenAceito(conta)) {
            Sessao &s = sessoes[conta];
            ++s.geracao;
            s.revogado = false;
            s.emitido = std::chrono::steady_clock::now();
        }
        return tokenAtual(conta);
    }

    QJsonArray array(const char *key) const { return catalogue.root().value(QLatin1String(key)).toArray(); }

    // Waits up to `d`; returns early (false) when the server stops.
    bool pause(std::chrono::milliseconds d)
    {
        // wait_for gives the mutex up while it waits, so other requests go on during a delay. With
        // the predicate it returns `stopping`, hence true here means that the full time passed.
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, d, [this] { return stopping; });
    }

    void serve(int port);
    void handle(const httplib::Request &req, httplib::Response &res);
    void respond(const RecordedRequest &r, httplib::Response &res);
    void route(const RecordedRequest &r, httplib::Response &res);
    void login(const RecordedRequest &r, httplib::Response &res);
    void loginChain(const RecordedRequest &r, const std::string &step, httplib::Response &res);
    void cad(const RecordedRequest &r, const QJsonObject &conta, const std::string &resource, httplib::Response &res);
    // The account of a current, accepted token. `recusado` tells a token the ERP issued but no longer
    // accepts from one it never issued.
    std::optional<QJsonObject> contaDoToken(const std::string &authorization, bool *recusado = nullptr);
    void recusarToken(httplib::Response &res);
    static void reply(httplib::Response &res, int status, const QByteArray &body,
                      const char *contentType = "application/json; charset=utf-8");
    static void listReply(httplib::Response &res, const QJsonArray &items);
};

void SampleErp::Impl::reply(httplib::Response &res, int status, const QByteArray &body, const char *contentType)
{
    // Passing the size keeps binary content and empty bodies intact, without relying on a
    // terminator.
    res.status = status;
    res.set_content(body.constData(), size_t(body.size()), contentType);
}

// The list form of the replies: the items wrapped in an object under "value", also when there are
// none.
void SampleErp::Impl::listReply(httplib::Response &res, const QJsonArray &items)
{
    reply(res, 200, json(QJsonObject{{QStringLiteral("value"), items}}));
}

// Compares the whole header with "Bearer " plus each account's current token. A match returns the
// account or, when expired or revoked, nothing with `recusado` set. The flag is only ever set to
// true, so the caller must initialise it.
std::optional<QJsonObject> SampleErp::Impl::contaDoToken(const std::string &authorization, bool *recusado)
{
    const QJsonArray contas = array("contas");
    std::lock_guard lock(mutex);
    for (int i = 0; i < contas.size(); ++i) {
        const std::string base = ss(contas.at(i).toObject().value(QStringLiteral("Authorization")).toString());
        if (authorization == "Bearer " + tokenAtual(i)) {
            if (tokenAceito(i))
                return contas.at(i).toObject();
            if (recusado)
                *recusado = true;
            return std::nullopt;
        }
        // An earlier token of the account: issued once, replaced since.
        if (recusado && (authorization == "Bearer " + base || authorization.rfind("Bearer " + base + ".", 0) == 0))
            *recusado = true;
    }
    return std::nullopt;
}

void SampleErp::Impl::recusarToken(httplib::Response &res)
{
    TokenRefusal modo;
    {
        std::lock_guard lock(mutex);
        modo = recusa;
    }
    // Any mode other than the two named ones answers 200 with an error body, so a client that
    // looks only at the status misses the refusal.
    const int status = modo == TokenRefusal::Status401 ? 401 : modo == TokenRefusal::Status403 ? 403 : 200;
    reply(res, status, erro(QStringLiteral("Token inválido ou expirado.")));
}

// Entry point of every request, run on the server's threads. It copies the request into a form
// independent of httplib, lets respond() build the reply, then adds the date and logs the final
// status.
void SampleErp::Impl::handle(const httplib::Request &req, httplib::Response &res)
{
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    r.path = req.path;
    r.query = parseQuery(req.target);
    for (const auto &[k, v] : req.headers)
        r.headers.emplace_back(k, v);
    r.body = req.body;
    respond(r, res);
    // The callbacks are copied under the lock and called outside it, so a logger may itself call
    // requests() or script() without a deadlock.
    std::function<void(const RecordedRequest &, int)> log;
    std::function<QDateTime()> agora;
    {
        std::lock_guard lock(mutex);
        log = logger;
        agora = clock;
    }
    // As web servers do: the moment of the reply, in the IMF-fixdate form, always in GMT.
    if (const QDateTime quando = agora(); quando.isValid() && !res.has_header("Date"))
        res.set_header("Date", ss(QLocale::c().toString(quando.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))));
    if (log)
        log(r, res.status);
}

// Records the request before anything else, so even held or failing ones show up in requests(). A
// script then acts in a fixed order: hold, delay, headers, redirect, body. Without a redirect or
// body the normal route still runs, and the script changes only what it sets.
void SampleErp::Impl::respond(const RecordedRequest &r, httplib::Response &res)
{
    std::optional<RouteScript> script;
    {
        std::lock_guard lock(mutex);
        requests.push_back(r);
        if (auto it = scripts.find(r.path); it != scripts.end()) {
            // A copy, because the script may be erased just below or replaced by the test while
            // this request is still waiting.
            script = it->second;
            // A positive count is used up by each match: with 2, the second request removes the
            // script and the third is routed normally. A count of 0 keeps the script until it is
            // cleared or replaced.
            if (it->second.times > 0 && --it->second.times == 0)
                scripts.erase(it);
        }
    }
    if (!script) {
        route(r, res);
        return;
    }
    if (script->neverReply) {
        // The connection stays open until the limit passes or the server stops. The 503 is there
        // to end the handler; a client meant to time out should have a limit shorter than
        // `holdLimit`.
        std::unique_lock lock(mutex);
        wake.wait_for(lock, holdLimit, [this] { return stopping; });
        res.status = 503;
        return;
    }
    if (script->delay.count() > 0 && !pause(script->delay)) {
        res.status = 503;
        return;
    }
    for (const auto &[k, v] : script->headers)
        res.set_header(k.c_str(), v);
    if (!script->redirectTo.empty()) {
        res.set_redirect(script->redirectTo.c_str(), 302);
        return;
    }
    if (script->body) {
        res.status = script->status.value_or(200);
        res.set_content(*script->body, script->contentType.c_str());
        return;
    }
    // The real answer is built first and then only its status is replaced, so the client gets a
    // normal body under an unusual status.
    route(r, res);
    if (script->status)
        res.status = *script->status;
}

// Matches the fixed paths without regard to case, but the "/cad/" prefix and the database name
// exactly. Whatever matches nothing, including a known path with another method, ends in the 404
// at the bottom.
void SampleErp::Impl::route(const RecordedRequest &r, httplib::Response &res)
{
    const std::string &path = r.path;
    if (r.method == "GET" && sameText(path, "/auth/LoginService/LoginCnpj"))
        return login(r, res);
    if (r.method == "POST" && (sameText(path, "/auth/LoginService/Login/") || sameText(path, "/auth/LoginService/Login")))
        return loginChain(r, "Login", res);
    const std::string security = "/security/SecurityUserService/";
    // The longer size guarantees a non-empty step after the prefix.
    if (r.method == "POST" && path.size() > security.size() && sameText(path.substr(0, security.size()), security))
        return loginChain(r, path.substr(security.size()), res);
    // /cad/<NomeBanco>/<resource>
    if (r.method == "GET" && path.rfind("/cad/", 0) == 0) {
        // 5 is the length of "/cad/". "/cad/BASE/produtos/produtos" gives the database "BASE" and
        // the resource "produtos/produtos".
        const auto slash = path.find('/', 5);
        if (slash != std::string::npos) {
            const std::string banco = path.substr(5, slash - 5);
            bool recusado = false;
            const auto conta = contaDoToken(r.header("Authorization"), &recusado);
            // Must come before the test for a missing account: a refused token yields no account
            // either, and would otherwise always get 401 instead of the configured answer.
            if (recusado)
                return recusarToken(res);
            if (!conta)
                return reply(res, 401, erro(QStringLiteral("Token inválido ou ausente.")));
            // A valid token opens only its own account's database.
            if (ss(conta->value(QStringLiteral("NomeBanco")).toString()) != banco)
                return reply(res, 404, erro(QStringLiteral("Banco de dados não encontrado.")));
            return cad(r, *conta, path.substr(slash + 1), res);
        }
    }
    reply(res, 404, erro(QStringLiteral("Recurso não encontrado: %1").arg(qs(path))));
}

// The one-step login: API key and Cnpj in the query, the account's data with its current token in
// the reply.
void SampleErp::Impl::login(const RecordedRequest &r, httplib::Response &res)
{
    if (r.queryValue("sKey") != ChaveApi)
        return reply(res, 401, erro(QStringLiteral("Chave de acesso inválida.")));
    const std::string cnpj = r.queryValue("Cnpj");
    const QJsonArray contas = array("contas");
    for (int i = 0; i < contas.size(); ++i) {
        QJsonObject conta = contas.at(i).toObject();
        if (ss(conta.value(QStringLiteral("Cnpj")).toString()) != cnpj)
            continue;
        // `conta` is a copy, so taking out the credentials and user data leaves the catalogue
        // whole for later logins.
        conta.remove(QStringLiteral("Cnpj"));
        conta.remove(QStringLiteral("Senha"));
        conta.remove(QStringLiteral("Usuario"));
        // Replaces the catalogue's token with the current one, which differs after a renewal. The
        // int overload locks the mutex, which is free at this point.
        conta.insert(QStringLiteral("Authorization"), qs(login(i)));
        return reply(res, 200, json(conta));
    }
    reply(res, 401, erro(QStringLiteral("CNPJ não cadastrado.")));
}

// The login in steps. "Login" trades user and password for an intermediate token, "login-" plus
// the catalogue's Authorization text; the other steps identify the account by it, and
// "LoginUsuarioEmpresa" returns the token that /cad/ accepts. The intermediate one is built from
// the catalogue text alone, so expiry and revocation do not touch it.
void SampleErp::Impl::loginChain(const RecordedRequest &r, const std::string &step, httplib::Response &res)
{
    // A body that is not a JSON object becomes an empty object, so bad input ends as a failed
    // login and not as an exception.
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    const QJsonArray contas = array("contas");
    // Starts from the account's own "Usuario" object and derives only the missing fields from the
    // account, so a catalogue can override any single one.
    auto usuarioDe = [](const QJsonObject &conta) {
        QJsonObject u = conta.value(QStringLiteral("Usuario")).toObject();
        const std::pair<const char *, QJsonValue> defaults[] = {
            {"ID", conta.value(QStringLiteral("Id")).toInt()}, {"ID_PAPEL", conta.value(QStringLiteral("IdPapel")).toInt()},
            {"EMAIL", QString()}, {"NOME", conta.value(QStringLiteral("Usr")).toString()},
            {"LOGIN", conta.value(QStringLiteral("Cnpj")).toString()}, {"ACESSO", conta.value(QStringLiteral("Acesso")).toString()},
            {"CELULAR", QString()}, {"ATIVO", QStringLiteral("S")}, {"CPF_CNPJ", conta.value(QStringLiteral("Cnpj")).toString()},
            {"CHAVE_ATIVACAO", QString()}, {"DATA_CADASTRO", QStringLiteral("2026-01-01T00:00:00")}, {"SENHA", QString()},
        };
        for (const auto &[k, v] : defaults)
            if (!u.contains(QLatin1String(k)))
                u.insert(QLatin1String(k), v);
        return u;
    };
    if (step == "Login") {
        for (const QJsonValue &c : contas) {
            const QJsonObject conta = c.toObject();
            if (body.value(QStringLiteral("User")).toString() == conta.value(QStringLiteral("Cnpj")).toString()
                && body.value(QStringLiteral("Password")).toString() == conta.value(QStringLiteral("Senha")).toString()
                && conta.contains(QStringLiteral("Senha")))
                return reply(res, 200, json(QJsonObject{{QStringLiteral("value"),
                                                         QStringLiteral("login-") + conta.value(QStringLiteral("Authorization")).toString()}}));
        }
        return reply(res, 401, erro(QStringLiteral("Usuário ou senha inválidos.")));
    }
    std::optional<QJsonObject> conta;
    int indice = 0;
    for (int i = 0; i < contas.size(); ++i)
        if (r.header("Authorization") == "Bearer login-" + ss(contas.at(i).toObject().value(QStringLiteral("Authorization")).toString())) {
            conta = contas.at(i).toObject();
            indice = i;
        }
    if (!conta)
        return reply(res, 401, erro(QStringLiteral("Token inválido ou ausente.")));
    if (sameText(step, "LoginUser"))
        return reply(res, 200, json(usuarioDe(*conta)));
    if (sameText(step, "UsuarioEmpresas")) {
        const QJsonObject &k = *conta;
        QJsonObject cliente{
            {QStringLiteral("CPF_CNPJ"), k.value(QStringLiteral("Cnpj"))},
            {QStringLiteral("ID"), k.value(QStringLiteral("IdClienteDalvix"))},
            {QStringLiteral("ID_EMPRESA"), k.value(QStringLiteral("IdEmpresa"))},
            {QStringLiteral("ID_HOLDING"), k.value(QStringLiteral("IdHolding"))},
            {QStringLiteral("EMAIL"), QString()},
            {QStringLiteral("RAZAO_SOCIAL"), k.value(QStringLiteral("Empresa"))},
            {QStringLiteral("NOME_FANTASIA"), k.value(QStringLiteral("Dominio"))},
            {QStringLiteral("NOME_BANCO"), k.value(QStringLiteral("NomeBanco"))},
            {QStringLiteral("URI"), k.value(QStringLiteral("Uri"))},
            {QStringLiteral("VERSAO_SISTEMA"), QStringLiteral("1.0")},
            {QStringLiteral("ID_REVENDA"), 1},
        };
        return listReply(res, QJsonArray{cliente});
    }
    // Goes through login(int), so an expired or revoked token is renewed here just as in the
    // one-step login.
    if (sameText(step, "LoginUsuarioEmpresa"))
        return reply(res, 200, json(QJsonObject{{QStringLiteral("value"), qs(login(indice))}}));
    reply(res, 404, erro(QStringLiteral("Recurso não encontrado.")));
}

// Serves the resources of one account, already authenticated by route(). The product list is
// shared by all accounts, so most branches filter it by the account's IdEmpresa. Resource names
// ignore case, parameter names do not.
void SampleErp::Impl::cad(const RecordedRequest &r, const QJsonObject &conta, const std::string &resource,
                          httplib::Response &res)
{
    const QJsonArray produtos = array("produtos");
    const int idEmpresa = conta.value(QStringLiteral("IdEmpresa")).toInt();
    auto daEmpresa = [&](const QJsonObject &p) { return p.value(QStringLiteral("IdEmpresa")).toInt() == idEmpresa; };
    auto texto = [](const QJsonObject &p, const char *key) { return textOf(p.value(QLatin1String(key))); };

    if (sameText(resource, "produtos/ProdutoPorCodigo")) {
        const QString codigo = qs(r.queryValue("Codigo")).trimmed();
        for (const QJsonValue &v : produtos) {
            const QJsonObject p = v.toObject();
            // The empty test is needed because a null Codigo or Gtin reads as empty text and would
            // match an empty search.
            if (daEmpresa(p) && !codigo.isEmpty() && (texto(p, "Codigo") == codigo || texto(p, "Gtin") == codigo))
                return reply(res, 200, json(p));
        }
        // An unknown code is no error here: the reply is 200 with an empty body, which a client
        // must handle before parsing.
        return reply(res, 200, QByteArray(), "application/json");
    }
    if (sameText(resource, "produtos/produtos")) {
        const QString busca = qs(r.queryValue("Texto")).trimmed();
        std::vector<QJsonObject> achados;
        for (const QJsonValue &v : produtos) {
            const QJsonObject p = v.toObject();
            // Names match on any part, codes only as a whole. An empty search lists all products
            // of the company.
            if (daEmpresa(p)
                && (busca.isEmpty() || texto(p, "Nome").contains(busca, Qt::CaseInsensitive)
                    || texto(p, "DescricaoPDV").contains(busca, Qt::CaseInsensitive) || texto(p, "Codigo") == busca
                    || texto(p, "Gtin") == busca))
                achados.push_back(p);
        }
        // Sorting comes before paging, so that pages neither overlap nor leave gaps; the stable
        // sort keeps catalogue order among equal names.
        std::stable_sort(achados.begin(), achados.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            return texto(a, "Nome").compare(texto(b, "Nome"), Qt::CaseInsensitive) < 0;
        });
        // Missing, non-numeric, zero and negative limits all become 50.
        const int limite = std::max(1, qs(r.queryValue("Limite")).toInt() > 0 ? qs(r.queryValue("Limite")).toInt() : 50);
        const int pagina = std::max(1, qs(r.queryValue("Pagina")).toInt());
        QJsonArray pageItems;
        // Pages count from 1: page 3 with a limit of 20 starts at index 40. A page past the end
        // gives an empty list.
        for (size_t i = size_t(pagina - 1) * size_t(limite); i < achados.size() && pageItems.size() < limite; ++i)
            pageItems.append(achados[i]);
        return listReply(res, pageItems);
    }
    if (sameText(resource, "ViewProdutoEssencialVO")) {
        // Three fixed conditions are picked out of the filter text, in any order; the rest of the
        // expression is ignored. The patterns are built once and shared, as matching does not
        // alter them.
        static const QRegularExpression data(QStringLiteral(R"(Dataalteracao\s+ge\s+(\S+))"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression empresa(QStringLiteral(R"(IdEmpresa\s+eq\s+(-?\d+))"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression balanca(QStringLiteral(R"(CodigoBalanca\s+gt\s+(-?\d+))"), QRegularExpression::CaseInsensitiveOption);
        const QString filtro = qs(r.queryValue("$filter"));
        const auto md = data.match(filtro), me = empresa.match(filtro), mb = balanca.match(filtro);
        // Date and company are mandatory, the scale code condition is optional.
        if (!md.hasMatch() || !me.hasMatch())
            return reply(res, 400, erro(QStringLiteral("Filtro inválido: %1").arg(filtro)));
        QJsonArray items;
        for (const QJsonValue &v : produtos) {
            const QJsonObject p = v.toObject();
            // The company comes from the filter here, not from the token.
            if (p.value(QStringLiteral("IdEmpresa")).toInt() == me.captured(1).toInt()
                && texto(p, "DataAlteracao") >= md.captured(1)
                && (!mb.hasMatch() || p.value(QStringLiteral("CodigoBalanca")).toInteger() > mb.captured(1).toLongLong()))
                items.append(p);
        }
        return listReply(res, items);
    }
    if (sameText(resource, "produtos/ComPrecoAlterado")) {
        const QString ini = qs(r.queryValue("DataIni")), fim = qs(r.queryValue("DataFim"));
        if (ini.isEmpty() || fim.isEmpty())
            return reply(res, 400, erro(QStringLiteral("Informe DataIni e DataFim.")));
        // The ERP's database does date arithmetic on the end (a day added, a shift to UTC): an end that leaves
        // the range of its timestamps after that fails the whole query, as on the ERP.
        const QDateTime fimDoBanco = QDateTime::fromString(fim, Qt::ISODate);
        // An end of 9999-12-31 becomes year 10000 after the added day and fails; 9999-12-30 still
        // passes. Text that is not an ISO date fails in the same way.
        if (!fimDoBanco.isValid() || fimDoBanco.date().addDays(1).year() > 9999)
            return reply(res, 500, erro(QStringLiteral("value exceeds the range for valid timestamps")));
        QJsonArray items;
        for (const QJsonValue &v : produtos) {
            const QJsonObject p = v.toObject();
            const QString quando = texto(p, "DataAlteracao");
            // Both ends are included, again by text comparison.
            if (daEmpresa(p) && quando >= ini && quando <= fim)
                items.append(p);
        }
        return listReply(res, items);
    }
    if (sameText(resource, "produtos/EmPromocao")) {
        const QString id = qs(r.queryValue("IdPromocab")).trimmed();
        QJsonArray items;
        for (const QJsonValue &pv : array("promocoes")) {
            const QJsonObject promocao = pv.toObject();
            if (textOf(promocao.value(QStringLiteral("IdPromocab"))) != id)
                continue;
            // The result follows the order of the promotion's items, not that of the product list.
            // An item whose Id matches no product of the company is left out.
            for (const QJsonValue &iv : promocao.value(QStringLiteral("itens")).toArray()) {
                const QJsonObject item = iv.toObject();
                for (const QJsonValue &v : produtos) {
                    QJsonObject p = v.toObject();
                    if (!daEmpresa(p) || p.value(QStringLiteral("Id")).toInt() != item.value(QStringLiteral("Id")).toInt())
                        continue;
                    // The promotional price replaces the normal one in this copy only; an item
                    // without a price keeps the product's own.
                    if (item.contains(QStringLiteral("ValorVenda")))
                        p.insert(QStringLiteral("ValorVenda"), item.value(QStringLiteral("ValorVenda")));
                    items.append(p);
                }
            }
        }
        return listReply(res, items);
    }
    if (sameText(resource, "pessoas/Essencials")) {
        // Unlike the product search, the paging parameters are lower case here, the clients are
        // not filtered by company and they keep their catalogue order.
        const QString busca = qs(r.queryValue("Texto")).trimmed();
        const int limite = qs(r.queryValue("limite")).toInt() > 0 ? qs(r.queryValue("limite")).toInt() : 50;
        const int pagina = std::max(1, qs(r.queryValue("pagina")).toInt());
        QJsonArray todos, items;
        for (const QJsonValue &v : array("clientes"))
            if (busca.isEmpty() || v.toObject().value(QStringLiteral("nome")).toString().contains(busca, Qt::CaseInsensitive))
                todos.append(v);
        for (qsizetype i = qsizetype(pagina - 1) * limite; i < todos.size() && items.size() < limite; ++i)
            items.append(todos[i]);
        return listReply(res, items);
    }
    if (sameText(resource, "Produtos/CargaBalancaTxt")) {
        const QJsonObject carga = catalogue.root().value(QStringLiteral("cargaBalanca")).toObject();
        QString nome = carga.value(QStringLiteral("nomeArquivo")).toString();
        QByteArray conteudo;
        // A fixed content in the catalogue takes precedence over the generated lines, even when it
        // is empty, which leads to the 404 below.
        if (carga.contains(QStringLiteral("conteudo"))) {
            conteudo = carga.value(QStringLiteral("conteudo")).toString().toLatin1();
        } else {
            // One line per scale product: scale code (6), price in cents (6), name (25), CR LF.
            for (const QJsonValue &v : produtos) {
                const QJsonObject p = v.toObject();
                const qint64 codigo = p.value(QStringLiteral("CodigoBalanca")).toInteger();
                if (!daEmpresa(p) || codigo <= 0)
                    continue;
                // Rounding matters: 0.29 * 100 lies just under 29 in binary and would be cut to
                // 28.
                const qint64 centavos = qRound64(p.value(QStringLiteral("ValorVenda")).toDouble() * 100);
                // Code 42, price 12.90 and name "Banana" give "000042", "001290" and the name
                // padded on the right to 25 characters. Latin-1 uses one byte per character, so
                // accented letters do not shift the columns.
                conteudo += QStringLiteral("%1%2%3\r\n")
                                .arg(codigo, 6, 10, QLatin1Char('0'))
                                .arg(centavos, 6, 10, QLatin1Char('0'))
                                .arg(texto(p, "Nome").left(25), -25)
                                .toLatin1();
            }
        }
        if (nome.isEmpty())
            nome = QStringLiteral("ITENSMGV.TXT");
        if (conteudo.isEmpty())
            return reply(res, 404, erro(QStringLiteral("Não há produtos de balança para a carga.")));
        // The file name travels in a header because the body is the bare file.
        res.set_header("file-name", ss(nome));
        return reply(res, 200, conteudo, "application/txt");
    }
    reply(res, 404, erro(QStringLiteral("Recurso não encontrado: %1").arg(qs(resource))));
}

// ---------------------------------------------------------------- public side

SampleErp::SampleErp(Catalogue catalogue) : d(std::make_unique<Impl>(std::move(catalogue))) {}

// The server thread uses the Impl, so it must have ended before the Impl is destroyed.
SampleErp::~SampleErp() { stop(); }

// Common part of both starts; expects `server` and `host` to be set and no thread running. It
// binds on the caller's thread, so a port in use throws from start(), and the port is known before
// the first request.
void SampleErp::Impl::serve(int port)
{
    Impl *d = this;
    // One handler takes every path, which lets respond() record and script even paths that route()
    // does not know.
    auto handler = [d](const httplib::Request &req, httplib::Response &res) { d->handle(req, res); };
    d->server->Get(R"(.*)", handler);
    d->server->Post(R"(.*)", handler);
    d->server->Put(R"(.*)", handler);
    d->server->Delete(R"(.*)", handler);
    // Idle connections close after one second, so they do not hold up stop() for long.
    d->server->set_keep_alive_timeout(1);
    {
        std::lock_guard lock(d->mutex);
        // stop() leaves this true; without the reset, every delay and hold of a restarted server
        // would end at once.
        d->stopping = false;
    }
    // Port 0 lets the system choose a free one; port() and baseUrl() report it.
    if (port == 0) {
        d->port = d->server->bind_to_any_port(d->host);
        if (d->port <= 0)
            throw std::runtime_error("não foi possível abrir uma porta em " + d->host);
    } else {
        if (!d->server->bind_to_port(d->host, port))
            throw std::runtime_error("não foi possível abrir a porta " + std::to_string(port) + " em " + d->host);
        d->port = port;
    }
    d->thread = std::thread([d] { d->server->listen_after_bind(); });
    // stop() only reaches a server that already listens; wait (bounded) until it does.
    for (int i = 0; i < 5000 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Scripts, recorded requests and token state survive a restart; only the server and its address
// are new.
void SampleErp::start(int port, const std::string &host)
{
    stop();
    d->host = host;
    d->tls = false;
    d->server = std::make_unique<httplib::Server>();
    d->serve(port);
}

void SampleErp::startTls(const TlsFiles &files, int port)
{
    stop();
    auto server = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
    // Checked while the server is still a local, so bad files leave the object in its stopped
    // state.
    if (!server->is_valid())
        throw std::runtime_error("certificado ou chave TLS inválidos");
    // Fixed to an address that the certificate from makeSelfSignedCertificate names.
    d->host = "127.0.0.1";
    d->tls = true;
    d->server = std::move(server);
    d->serve(port);
}

// Does nothing without a server, so it may be called repeatedly.
void SampleErp::stop()
{
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex so that a handler between its test and its wait cannot miss the
        // wake-up.
        d->stopping = true;
    }
    // Waiting handlers must be released before the join, which otherwise lasts until their delay
    // or hold limit runs out.
    d->wake.notify_all();
    d->server->stop();
    // After a failed bind there is a server but no thread to join.
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
}

int SampleErp::port() const { return d->port; }

// Ends in a slash, so paths are appended without a leading one.
std::string SampleErp::baseUrl() const
{
    return std::string(d->tls ? "https" : "http") + "://" + d->host + ":" + std::to_string(d->port) + "/";
}

// Replaces an earlier script for the path. The path must match exactly, case and trailing slash
// included, although route() is more lenient with some paths.
void SampleErp::script(const std::string &path, RouteScript script)
{
    std::lock_guard lock(d->mutex);
    d->scripts[path] = std::move(script);
}

void SampleErp::clearScripts()
{
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
}

void SampleErp::setHoldLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(d->mutex);
    d->holdLimit = limit;
}

// An empty function is replaced by one that returns an invalid time, which turns the Date header
// off and keeps handle() from calling an empty function.
void SampleErp::setClock(std::function<QDateTime()> clock)
{
    std::lock_guard lock(d->mutex);
    d->clock = clock ? std::move(clock) : [] { return QDateTime(); };
}

// The logger runs on server threads, possibly several at once; an empty function turns logging
// off.
void SampleErp::setLogger(std::function<void(const RecordedRequest &, int)> logger)
{
    std::lock_guard lock(d->mutex);
    d->logger = std::move(logger);
}

// Returns a copy, so the caller can read it while new requests arrive.
std::vector<RecordedRequest> SampleErp::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

std::vector<RecordedRequest> SampleErp::requestsTo(const std::string &path) const
{
    std::lock_guard lock(d->mutex);
    std::vector<RecordedRequest> out;
    for (const auto &r : d->requests)
        if (r.path == path)
            out.push_back(r);
    return out;
}

void SampleErp::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

// Covers accounts that have not logged in yet, as operator[] creates their sessions. Each token is
// refused until the next login issues a new one.
void SampleErp::revokeTokens()
{
    std::lock_guard lock(d->mutex);
    for (int i = 0; i < d->array("contas").size(); ++i)
        d->sessoes[i].revogado = true;
}

// The age is compared at each check, so a new validity also applies to tokens already issued.
void SampleErp::setTokenValidity(std::chrono::milliseconds validity)
{
    std::lock_guard lock(d->mutex);
    d->validade = validity;
}

void SampleErp::setTokenRefusal(TokenRefusal refusal)
{
    std::lock_guard lock(d->mutex);
    d->recusa = refusal;
}

// The first account's current token, returned even when it is expired or revoked; only a login
// renews it.
std::string SampleErp::token() const
{
    std::lock_guard lock(d->mutex);
    return d->tokenAtual(0);
}

std::string SampleErp::nomeBanco() const
{
    return ss(d->array("contas").at(0).toObject().value(QStringLiteral("NomeBanco")).toString());
}

} // namespace sampleerp
