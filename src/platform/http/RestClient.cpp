#include "platform/http/RestClient.h"

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/http/ServerClock.h"
#include "platform/text.h"

#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>

// Older libcurl joins its resolver thread when a request times out or is cancelled: a request would wait for
// every silent name server, far past its connect limit.
#if LIBCURL_VERSION_NUM < 0x075700
#error "libcurl 7.87 or later is needed (CURLOPT_QUICK_EXIT)"
#endif

namespace platform::http {

namespace {

std::mutex g_settingsMutex;
TestSettings g_settings;

// libcurl's process-wide set-up, done once before the first handle.
void ensureCurlInitialized()
{
    static const bool initialized = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialized;
}

struct Transfer
{
    QByteArray body;
    std::vector<HttpHeader> headers;
    QString statusText;
    int status = 0; // of the reply whose headers are being read
    qint64 limit = MaxReplyBytes;
    bool tooLarge = false;
    // The Date and Age of the reply whose headers are being read, with how long this PC had run when it came.
    std::optional<QDateTime> serverDate;
    std::optional<qint64> age;
    qint64 runningAtReply = 0;
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const qint64 needed = qint64(t->body.size()) + qint64(n);
    if (needed > t->limit) {
        t->tooLarge = true;
        return 0; // makes libcurl stop with a write error
    }
    if (needed > t->body.capacity()) {
        // A reply of unannounced size: doubled while small, then grown by a quarter, so that a list of
        // hundreds of megabytes never takes room for twice its size (nor more than the limit).
        const qint64 capacity = t->body.capacity();
        const qint64 step = capacity < 64 * 1024 * 1024 ? capacity : capacity / 4;
        t->body.reserve(qsizetype(std::min(t->limit, std::max(needed, capacity + step))));
    }
    t->body.append(data, qsizetype(n));
    return n;
}

// Headers of every reply pass here, redirects included; only the last reply's are kept.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        t->headers.clear();
        t->body.clear();
        t->serverDate.reset();
        t->age.reset();
        const int first = line.indexOf(' ');
        const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        t->statusText = second < 0 ? QString() : QString::fromLatin1(line.mid(second + 1));
        t->status = first < 0 ? 0 : line.mid(first + 1, second < 0 ? -1 : second - first - 1).toInt();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        t->headers.push_back({QString::fromLatin1(line.left(colon).trimmed()),
                              QString::fromUtf8(line.mid(colon + 1).trimmed())});
        if (t->headers.back().name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
            t->serverDate = parseHttpDate(QByteArrayView(line).sliced(colon + 1));
            t->runningAtReply = runningMsecs();
        }
        // A cache in front (a proxy, a CDN) hands on the Date of when it stored the reply, and says in Age how
        // long ago that was.
        if (t->headers.back().name.compare(QLatin1String("Age"), Qt::CaseInsensitive) == 0)
            t->age = parseHttpAge(QByteArrayView(line).sliced(colon + 1));
        // The body's room taken at once when its size is announced (within the limit), instead of growing
        // it copy after copy; an announced size past the limit is refused before the body comes (the body
        // of a redirect is never kept, whatever its size).
        if (t->headers.back().name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 size = line.mid(colon + 1).trimmed().toLongLong(&ok);
            if (ok && size > t->limit && (t->status < 300 || t->status >= 400)) {
                t->tooLarge = true;
                return 0; // makes libcurl stop with a write error
            }
            if (ok && size > 0 && size <= t->limit)
                t->body.reserve(qsizetype(size));
        }
    }
    return n;
}

// "scheme://host:port" of an address, for messages (no path or query: a query may carry a key).
QString serverOf(const QString &url)
{
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty())
        return url.left(url.indexOf(u'?') < 0 ? url.size() : url.indexOf(u'?'));
    return u.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace

QString transportFailureText(int curlCode, int osErrno, const QString &libraryText, const QString &server)
{
    const auto code = CURLcode(curlCode);
    const bool reset = osErrno == ECONNRESET || libraryText.contains(QLatin1String("reset by peer"), Qt::CaseInsensitive);
    const bool noRoute = osErrno == EHOSTUNREACH || osErrno == ENETUNREACH;
    if (code == CURLE_OPERATION_TIMEDOUT || (code == CURLE_COULDNT_CONNECT && osErrno == ETIMEDOUT))
        return QStringLiteral("Tempo limite da conexão foi atingido (%1).").arg(server);
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ECONNREFUSED)
            return QStringLiteral("Não foi possível conectar ao servidor %1: conexão recusada.").arg(server);
        if (noRoute)
            return QStringLiteral("Não foi possível conectar ao servidor %1: não há rota até ele na rede.").arg(server);
        return QStringLiteral("Não foi possível conectar ao servidor %1: %2").arg(server, libraryText);
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor não encontrado: %1").arg(server);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Falha na conexão segura (TLS) com o servidor %1: o certificado do servidor não é "
                              "confiável.").arg(server);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("Falha na conexão segura (TLS) com o servidor %1: %2").arg(server, libraryText);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Endereço de servidor inválido: %1").arg(server);
    case CURLE_GOT_NOTHING:
        return QStringLiteral("O servidor %1 encerrou a conexão sem responder.").arg(server);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        if (reset)
            return QStringLiteral("A conexão com o servidor %1 foi interrompida pelo servidor.").arg(server);
        break;
    default:
        break;
    }
    return QStringLiteral("Falha na comunicação com o servidor %1: %2").arg(server, libraryText);
}

namespace {

QString transferError(CURLcode code, long osErrno, const char *detail, const QString &url, const Transfer &t,
                      const QString &refusedRedirect)
{
    const QString server = serverOf(url);
    if (t.tooLarge)
        return replyTooLargeText(server, t.limit);
    if (!refusedRedirect.isEmpty())
        return QStringLiteral("O servidor %1 redirecionou a requisição para um endereço sem conexão segura (%2); o "
                              "redirecionamento foi recusado.")
            .arg(server, serverOf(refusedRedirect));
    return transportFailureText(int(code), int(osErrno), QString::fromUtf8(*detail ? detail : curl_easy_strerror(code)),
                                server);
}

// The ERP writes UTF-8 whatever its content type says (and often says no character set at all); a body
// that is not valid UTF-8 comes from an older server writing the Windows page.
QString decode(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8()) {
        const QByteArrayView text = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
        return QString::fromUtf8(text);
    }
    return platform::fromCodePage(std::string_view(bytes.constData(), size_t(bytes.size())), CodePage::CP1252);
}

// The text of a body's first bytes (at most `max`), decoded as the whole body would be, without decoding the
// rest of a body that may be hundreds of megabytes long.
QString decodedStart(const QByteArray &bytes, qsizetype max)
{
    if (bytes.size() <= max)
        return decode(bytes);
    if (!QByteArrayView(bytes).isValidUtf8())
        return platform::fromCodePage(std::string_view(bytes.constData(), size_t(max)), CodePage::CP1252);
    qsizetype end = max;
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80) // never inside a character
        --end;
    return decode(bytes.left(end));
}

const char *methodName(HttpMethod m)
{
    switch (m) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
    }
    return "GET";
}

int onProgress(void *cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(cancel)->load() ? 1 : 0;
}

} // namespace

void setTestSettings(const TestSettings &settings)
{
    std::lock_guard lock(g_settingsMutex);
    g_settings = settings;
}

TestSettings testSettings()
{
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

QString replyTooLargeText(const QString &server, qint64 limit)
{
    constexpr qint64 MiB = 1024 * 1024;
    const QString size = limit >= MiB ? QStringLiteral("%1 MiB").arg(limit / MiB)
                                      : QStringLiteral("%1 KiB").arg(std::max<qint64>(limit / 1024, 1));
    return QStringLiteral("A resposta do servidor %1 excede o limite de %2.").arg(server, size);
}

QString joinUrl(const QString &base, const QString &resource)
{
    if (resource.isEmpty())
        return base;
    if (base.isEmpty())
        return resource;
    QString b = base;
    while (b.endsWith(u'/'))
        b.chop(1);
    qsizetype start = 0;
    while (start < resource.size() && resource[start] == u'/')
        ++start;
    return b + u'/' + resource.mid(start);
}

QByteArray percentEncode(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// --- RestResponse

QString RestResponse::content() const
{
    return decode(m_rawBytes);
}

QByteArray RestResponse::utf8Content() const
{
    if (QByteArrayView(m_rawBytes).isValidUtf8() && !m_rawBytes.startsWith("\xEF\xBB\xBF"))
        return m_rawBytes;
    return content().toUtf8();
}

QStringList RestResponse::headerList() const
{
    QStringList out;
    for (const auto &h : m_headers)
        out << h.name + u'=' + h.value;
    return out;
}

QString RestResponse::header(const QString &name) const
{
    for (const auto &h : m_headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    return {};
}

QString RestResponse::contentType() const
{
    const QString fromReply = header(QStringLiteral("Content-Type"));
    return fromReply.isEmpty() ? m_expectedContentType : fromReply;
}

void RestResponse::reset()
{
    m_statusCode = 0;
    m_statusText.clear();
    m_rawBytes.clear();
    m_headers.clear();
    m_errorMessage.clear();
    m_replyTooLarge = false;
}

// --- RestClient

RestClient::RestClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

RestClient::~RestClient()
{
    if (m_share)
        curl_share_cleanup(static_cast<CURLSH *>(m_share));
}

void *RestClient::cookieShare()
{
    if (!m_share) {
        ensureCurlInitialized();
        CURLSH *share = curl_share_init();
        if (!share)
            throw Exception(QStringLiteral("Não foi possível preparar o cliente HTTP."));
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        m_share = share;
    }
    return m_share;
}

// --- RestRequest

RestRequest::RestRequest(RestClient *client, RestResponse *response) : m_client(client), m_response(response) {}

void RestRequest::addHeader(const QString &name, const QString &value)
{
    for (auto &h : m_headers) {
        if (h.name.compare(name, Qt::CaseInsensitive) == 0) {
            h.value = value;
            return;
        }
    }
    m_headers.push_back({name, value});
}

void RestRequest::setBody(const QByteArray &body, const QString &contentType)
{
    m_body = body;
    m_bodyContentType = contentType;
}

void RestRequest::clearBody()
{
    m_body.clear();
    m_bodyContentType.clear();
}

void RestRequest::clearParameters()
{
    m_query.clear();
    m_headers.clear();
}

QString RestRequest::url() const
{
    QString url = joinUrl(m_client ? m_client->baseUrl() : QString(), m_resource);
    if (m_query.empty())
        return url;
    QByteArray query;
    for (const auto &[name, value] : m_query) {
        if (!query.isEmpty())
            query += '&';
        // "$" stays readable in names such as "$filter"; servers take it either way.
        query += QUrl::toPercentEncoding(name, "$") + '=' + percentEncode(value);
    }
    return url + (url.contains(u'?') ? u'&' : u'?') + QString::fromLatin1(query);
}

void RestRequest::execute()
{
    if (!m_client || !m_response)
        throw Exception(QStringLiteral("Requisição HTTP sem cliente ou sem resposta."));
    ensureCurlInitialized();
    RestResponse &response = *m_response;
    response.reset();

    const TestSettings settings = testSettings();
    Transfer t;
    t.limit = m_maxReplyBytes > 0 ? m_maxReplyBytes : MaxReplyBytes;
    if (settings.maxReplyBytes > 0)
        t.limit = std::min(t.limit, settings.maxReplyBytes);
    const QString address = url();
    // What came over TLS never goes on in the clear: an https address is redirected to https ones only.
    const bool secure = address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    const QByteArray urlBytes = address.toUtf8();

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw Exception(QStringLiteral("Não foi possível preparar o cliente HTTP."));
    CURL *h = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_slist *headerList = nullptr;
    auto addLine = [&headerList](const QString &name, const QString &value) {
        headerList = curl_slist_append(headerList, (name + QStringLiteral(": ") + value).toUtf8().constData());
    };
    const QString accept = m_accept.isEmpty() ? m_client->accept() : m_accept;
    const QString acceptCharset = m_acceptCharset.isEmpty() ? m_client->acceptCharset() : m_acceptCharset;
    bool ownAccept = false;
    for (const auto &hd : m_headers)
        ownAccept = ownAccept || hd.name.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0;
    if (!accept.isEmpty() && !ownAccept)
        addLine(QStringLiteral("Accept"), accept);
    if (!acceptCharset.isEmpty())
        addLine(QStringLiteral("Accept-Charset"), acceptCharset);
    for (const auto &hd : m_headers)
        addLine(hd.name, hd.value);
    if (!m_body.isEmpty() || m_method == HttpMethod::Post || m_method == HttpMethod::Put) {
        if (!m_bodyContentType.isEmpty())
            addLine(QStringLiteral("Content-Type"), m_bodyContentType);
        headerList = curl_slist_append(headerList, "Expect:");
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headersGuard(headerList, &curl_slist_free_all);

    const int divisor = std::max(settings.timeDivisor, 1);
    const int timeoutMs = settings.timeoutMs > 0 ? settings.timeoutMs : std::max(m_timeoutMs / divisor, 1);
    const int ownConnectTimeoutMs = m_connectTimeoutMs > 0 ? std::max(m_connectTimeoutMs / divisor, 1) : timeoutMs;
    const int connectTimeoutMs =
        std::min(timeoutMs, settings.connectTimeoutMs > 0 ? settings.connectTimeoutMs : ownConnectTimeoutMs);
    const QByteArray caFile = settings.extraCaFile.toLocal8Bit();

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The name lookup runs on a thread of libcurl's, within the connect limit. When that limit or a cancel
    // ends the request first, libcurl would still wait for the lookup to finish: 10 s for each name server
    // that never answers, again for each search domain (about a minute with three and one domain). The
    // request returns at once instead; the lookup's thread, left behind, ends by itself when getaddrinfo gives
    // up, so a program cut short every 15 s has only a few of them at any time.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);
    if (m_method == HttpMethod::Get)
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (m_method != HttpMethod::Get && (m_method != HttpMethod::Delete || !m_body.isEmpty())) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size()));
    }
    // GET and POST are libcurl's own; naming them as a custom method would also force them onto every
    // redirect, where a 303 must turn a POST into a GET.
    if (m_method == HttpMethod::Put || m_method == HttpMethod::Delete)
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, methodName(m_method));
    // The programs read no environment variable: no proxy taken from http_proxy and the like.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    const bool follow = m_handleRedirects && m_client->handleRedirects();
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (m_client->keepCookies()) {
        curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH *>(m_client->cookieShare()));
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing read from disk
    }
    // Large reads: a list reply of a few megabytes arrives in a few hundred calls instead of thousands.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    if (m_cancel) {
        // libcurl calls this about once a second even while nothing moves (a connection still being opened).
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(m_cancel));
    }

    const CURLcode code = curl_easy_perform(h);
    // Every reply states the server's clock, also one that fails (a server error, a body too large): the
    // last reply of the exchange (after any redirect) is the server's latest word.
    if (t.serverDate)
        if (const std::optional<QDateTime> present = statedPresent(*t.serverDate, t.age))
            noteServerDate(*present, t.runningAtReply);
    if (code != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        // The first address is https, which is allowed: a protocol refused on the way is a redirect's.
        QString refusedRedirect;
        if (secure && follow && code == CURLE_UNSUPPORTED_PROTOCOL) {
            char *where = nullptr;
            curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &where);
            refusedRedirect = QString::fromUtf8(where ? where : "http:");
        }
        response.m_errorMessage = transferError(code, osErrno, errorBuffer, address, t, refusedRedirect);
        response.m_replyTooLarge = t.tooLarge;
        throw Exception(response.m_errorMessage);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.m_statusCode = int(status);
    response.m_statusText = t.statusText;
    response.m_headers = std::move(t.headers);
    response.m_rawBytes = std::move(t.body);
    if (status >= 500 && m_client->raiseOnServerError()) {
        const QString excerpt = cutText(decodedStart(response.m_rawBytes, 1200).simplified(), 300);
        throw Exception(QStringLiteral("O servidor %1 respondeu com o erro HTTP %2 %3%4")
                            .arg(serverOf(address))
                            .arg(status)
                            .arg(response.m_statusText, excerpt.isEmpty() ? QString() : QStringLiteral(": ") + excerpt));
    }
}

} // namespace platform::http
