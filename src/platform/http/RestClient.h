#pragma once
// The REST client of the programs: a client (base address, accept headers, character set, cookies), a
// request bound to it and to a response, executed synchronously in the caller's thread over libcurl. Nothing
// here runs an event loop, so no timer of the calling window fires while a request waits for its reply.
// TLS peers are always verified.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace platform::http {

struct HttpHeader
{
    QString name;
    QString value;
};

// Replies larger than this are refused with a clear message instead of exhausting memory. Requests that know
// the size of their replies set a bound of their own instead (RestRequest::setMaxReplyBytes).
constexpr qint64 MaxReplyBytes = qint64(256) * 1024 * 1024;

// How long opening a connection may take, the name lookup included. A server that accepted the connection may
// then take the request's whole time-out to answer; an address that drops every packet, or a name that no name
// server answers for, fails after this instead.
constexpr int ConnectTimeoutMs = 15000;

// Settings that only tests change: a short time-out instead of the programs' long ones, an extra CA file to
// trust a test server's certificate (in addition to the system's), and a lower reply size limit.
struct TestSettings
{
    int timeoutMs = 0;     // 0: the requests' own time-outs
    QString extraCaFile;   // "": only the system's certificate authorities
    qint64 maxReplyBytes = 0; // 0: the requests' own limits; otherwise it lowers them
    int connectTimeoutMs = 0; // 0: the requests' own; never more than the time-out of the whole exchange
    // Above 1: the requests' own time-outs (the whole exchange and opening the connection) divided by this,
    // keeping the programs' proportions in a fraction of their time. The two settings above still win.
    int timeDivisor = 0;
};
void setTestSettings(const TestSettings &settings);
TestSettings testSettings();

class RestClient;

class RestResponse
{
public:
    // 0 when no HTTP reply came (refused connection, time-out, name not found, TLS failure, reply too large).
    int statusCode() const { return m_statusCode; }
    const QString &statusText() const { return m_statusText; }
    // The body bytes exactly as received.
    const QByteArray &rawBytes() const { return m_rawBytes; }
    // Lets the body go once it has been read: a large list reply need not stay in memory until the next request.
    void releaseBody() { m_rawBytes = QByteArray(); }
    // The body as text: UTF-8 when it is valid UTF-8 (a leading byte-order mark dropped), whatever the content
    // type or the character sets set below say; Windows-1252 otherwise.
    QString content() const;
    // The body as UTF-8 bytes, for readers that parse UTF-8: the bytes as received when they are valid UTF-8,
    // else content() encoded (so both give the same text).
    QByteArray utf8Content() const;
    const std::vector<HttpHeader> &headers() const { return m_headers; }
    // "name=value" lines, one per reply header.
    QStringList headerList() const;
    // Value of a reply header, looked up without regard to letter case; "" when absent.
    QString header(const QString &name) const;
    // The reply's content type, or the expected one set before the request.
    QString contentType() const;
    void setContentType(const QString &contentType) { m_expectedContentType = contentType; }
    const QString &contentEncoding() const { return m_contentEncoding; }
    void setContentEncoding(const QString &charset) { m_contentEncoding = charset; }
    // What went wrong when no reply came; "" otherwise.
    const QString &errorMessage() const { return m_errorMessage; }
    // The reply was refused for its size (status 0, errorMessage() says so).
    bool replyTooLarge() const { return m_replyTooLarge; }

private:
    friend class RestRequest;
    void reset();

    int m_statusCode = 0;
    QString m_statusText;
    QByteArray m_rawBytes;
    std::vector<HttpHeader> m_headers;
    QString m_expectedContentType;
    QString m_contentEncoding;
    QString m_errorMessage;
    bool m_replyTooLarge = false;
};

class RestClient
{
public:
    explicit RestClient(QString baseUrl = {});
    ~RestClient();
    RestClient(const RestClient &) = delete;
    RestClient &operator=(const RestClient &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }
    const QString &accept() const { return m_accept; }
    void setAccept(const QString &accept) { m_accept = accept; }
    const QString &acceptCharset() const { return m_acceptCharset; }
    void setAcceptCharset(const QString &charset) { m_acceptCharset = charset; }
    // Character set that the caller expects of reply bodies that declare none. Kept for the callers' record:
    // bodies are decoded as RestResponse::content() says.
    const QString &fallbackCharset() const { return m_fallbackCharset; }
    void setFallbackCharset(const QString &charset) { m_fallbackCharset = charset; }
    bool handleRedirects() const { return m_handleRedirects; }
    void setHandleRedirects(bool on) { m_handleRedirects = on; }
    // Cookies that replies set are kept for this client's later requests (never shared with other clients).
    bool keepCookies() const { return m_keepCookies; }
    void setKeepCookies(bool on) { m_keepCookies = on; }
    // A reply with status 500 or above raises an error (on by default); other statuses never do.
    bool raiseOnServerError() const { return m_raiseOnServerError; }
    void setRaiseOnServerError(bool on) { m_raiseOnServerError = on; }

private:
    friend class RestRequest;
    void *cookieShare(); // CURLSH*, created on first use

    QString m_baseUrl;
    QString m_accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
    QString m_acceptCharset = QStringLiteral("utf-8, *;q=0.8");
    QString m_fallbackCharset = QStringLiteral("utf-8");
    bool m_handleRedirects = true;
    bool m_keepCookies = false;
    bool m_raiseOnServerError = true;
    void *m_share = nullptr;
};

enum class HttpMethod { Get, Post, Put, Delete };

class RestRequest
{
public:
    RestRequest(RestClient *client = nullptr, RestResponse *response = nullptr);

    void setClient(RestClient *client) { m_client = client; }
    void setResponse(RestResponse *response) { m_response = response; }
    RestClient *client() const { return m_client; }
    RestResponse *response() const { return m_response; }

    void setMethod(HttpMethod method) { m_method = method; }
    HttpMethod method() const { return m_method; }
    // Path under the client's base address (one "/" between them whatever either side holds).
    void setResource(const QString &resource) { m_resource = resource; }
    const QString &resource() const { return m_resource; }
    // A query parameter; name and value are percent-encoded on the wire, so no value can cut or add
    // parameters.
    void addQueryParameter(const QString &name, const QString &value) { m_query.emplace_back(name, value); }
    // A header sent exactly as given (never URL-encoded); a second one of the same name replaces the first.
    void addHeader(const QString &name, const QString &value);
    void setBody(const QByteArray &body, const QString &contentType);
    void clearBody();
    void clearParameters();
    // Total time-out of one exchange, connection included, in milliseconds.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Time-out of opening the connection (name lookup and TLS hand-shake included), within the total one.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    int connectTimeout() const { return m_connectTimeoutMs; }
    // Override the client's accept headers for this request ("" keeps the client's).
    void setAccept(const QString &accept) { m_accept = accept; }
    void setAcceptCharset(const QString &charset) { m_acceptCharset = charset; }
    // Redirects are followed when both the client and the request say so. From an https address they are
    // followed to https addresses only: a redirect to plain http is refused with an error.
    void setHandleRedirects(bool on) { m_handleRedirects = on; }
    // The largest reply body this request accepts (0: MaxReplyBytes); a larger one is refused with an error
    // before it is all read (at once when the reply announces its size).
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    // A request waiting on a thread of its own ends within about a second once `*flag` turns true (the
    // exchange then fails as cancelled), instead of waiting out its time-out. Null: never cancelled.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    // The full address the request goes to, query included.
    QString url() const;
    // Sends the request and fills the response. Throws platform::Exception when no reply came, and, when the
    // client says so, for a reply with status 500 or above; the response is filled in both cases.
    void execute();

private:
    RestClient *m_client;
    RestResponse *m_response;
    HttpMethod m_method = HttpMethod::Get;
    QString m_resource;
    std::vector<std::pair<QString, QString>> m_query;
    std::vector<HttpHeader> m_headers;
    QByteArray m_body;
    QString m_bodyContentType;
    int m_timeoutMs = 30000;
    int m_connectTimeoutMs = ConnectTimeoutMs;
    QString m_accept;
    QString m_acceptCharset;
    bool m_handleRedirects = true;
    qint64 m_maxReplyBytes = 0;
    const std::atomic<bool> *m_cancel = nullptr;
};

// The message of an exchange that got no reply: the common failures (refused, time-out, name not resolved,
// certificate not trusted, connection reset, no route) in Portuguese words of their own, the others with the
// library's text; each names the server ("scheme://host:port"). `curlCode` is the transfer's result code,
// `osErrno` the system's error number behind it (0 when none).
QString transportFailureText(int curlCode, int osErrno, const QString &libraryText, const QString &server);

// The message of a reply refused for its size: the server and the limit, in MiB (KiB below one MiB).
QString replyTooLargeText(const QString &server, qint64 limit);

// Base address and resource joined with exactly one "/" between them.
QString joinUrl(const QString &base, const QString &resource);
// A query value as it goes on the wire: every byte except A-Z a-z 0-9 - . _ ~ percent-encoded (UTF-8).
QByteArray percentEncode(const QString &value);

} // namespace platform::http
