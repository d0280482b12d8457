#pragma once
// A small stand-in for the web ERP's REST API, served over loopback from a JSON catalogue: the login by CNPJ,
// the user-and-password chain, every product and client query and the scale load download. Tests of any
// subsystem run one in process (port chosen by the system), script single routes (statuses, delays, empty,
// HTML or malformed bodies, redirects, cookies, replies that never come) and read back every request it
// received. The catalogue format is described in tools/sample-erp/README.md.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sampleerp {

// The program's fixed key of the login by CNPJ, which the sample ERP expects as "sKey".
extern const char *const ChaveApi;

// The products, promotions, clients and accounts the sample ERP serves. Missing product members get
// defaults, so a catalogue in code can be short.
class Catalogue
{
public:
    static Catalogue fromFile(const QString &path);      // throws std::runtime_error
    static Catalogue fromJson(const QByteArray &json);   // throws std::runtime_error
    static Catalogue fromObject(const QJsonObject &root); // throws std::runtime_error

    const QJsonObject &root() const { return m_root; }

private:
    QJsonObject m_root;
};

struct RecordedRequest
{
    std::string method;
    std::string path;   // decoded path, as routed
    std::string target; // path and query exactly as they came on the wire
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers; // as received
    std::string body;

    // First value of a query parameter / header (header names without regard to letter case); "" if absent.
    std::string queryValue(const std::string &name) const;
    bool hasQuery(const std::string &name) const;
    std::string header(const std::string &name) const;
    bool hasHeader(const std::string &name) const;
};

// What to do instead of (or around) the normal reply of one route.
struct RouteScript
{
    std::optional<int> status;             // replaces the status (the normal body stays unless body is set)
    std::optional<std::string> body;       // replaces the body ("" gives an empty body)
    std::string contentType = "application/json; charset=utf-8";
    std::chrono::milliseconds delay{0};    // waits this long before replying
    bool neverReply = false;               // keeps the connection without reply until stop() or holdLimit
    std::string redirectTo;                // 302 to this location
    std::vector<std::pair<std::string, std::string>> headers; // added to the reply (Set-Cookie, ...)
    int times = -1;                        // applies to this many requests, then the route is normal again

    static RouteScript withStatus(int status, std::string body = {});
    static RouteScript withBody(std::string body, std::string contentType = "application/json; charset=utf-8");
    static RouteScript html(int status = 200);
    static RouteScript malformed();
};

// How the sample ERP answers a request whose token it no longer accepts (revoked or expired); the body is
// {"error": {"message": "Token inválido ou expirado."}} in every case.
enum class TokenRefusal { Status401, Status403, Status200WithError };

struct TlsFiles
{
    std::string certificate; // PEM
    std::string key;         // PEM
};

// A fresh self-signed certificate for 127.0.0.1 and localhost, written as two PEM files into `directory`.
TlsFiles makeSelfSignedCertificate(const std::string &directory);

class SampleErp
{
public:
    explicit SampleErp(Catalogue catalogue);
    ~SampleErp();
    SampleErp(const SampleErp &) = delete;
    SampleErp &operator=(const SampleErp &) = delete;

    // Listens on `host` (port 0: the system picks one) in a thread of its own. Throws std::runtime_error.
    void start(int port = 0, const std::string &host = "127.0.0.1");
    // The same over TLS with the given certificate and key files.
    void startTls(const TlsFiles &files, int port = 0);
    // Stops promptly, also while replies are held back or delayed.
    void stop();

    int port() const;
    // "http://<host>:<port>/" (https for TLS, always on 127.0.0.1).
    std::string baseUrl() const;

    // Scripts the route of this exact path (for instance "/auth/LoginService/LoginCnpj").
    void script(const std::string &path, RouteScript script);
    void clearScripts();
    // Upper bound of a held-back reply (default 30 s).
    void setHoldLimit(std::chrono::milliseconds limit);

    // The ERP's present, which every reply states in its Date header (GMT) as web servers do, unless a script
    // sets a Date of its own. By default the machine's clock; a clock that gives an invalid date-time sends no
    // Date at all.
    void setClock(std::function<QDateTime()> clock);

    // Called after each reply, from the server's threads (the program logs requests with it).
    void setLogger(std::function<void(const RecordedRequest &, int status)> logger);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &path) const;
    void clearRequests();

    // Tokens. Each account has one current token: the catalogue's "Authorization" until the first
    // revocation or expiry, then that text with ".2", ".3"... A login returns the current token while it is
    // accepted, or issues the next one. A token that is not current, revoked or expired is refused as
    // setTokenRefusal says; an unknown one gets 401.
    // Refuses every token issued so far; the next login of each account issues a new one.
    void revokeTokens();
    // Tokens expire this long after their login, by the ERP's own steady clock (0, the default: never).
    void setTokenValidity(std::chrono::milliseconds validity);
    void setTokenRefusal(TokenRefusal refusal);

    // The current access token and the database name of the catalogue's first account.
    std::string token() const;
    std::string nomeBanco() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sampleerp
