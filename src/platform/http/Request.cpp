/*
 * Forwards chained settings to a client and a request, each setter returning the same object, and
 * runs the exchange in get().
 */
#include "platform/http/Request.h"

#include "platform/error.h"

namespace platform::http {

// Server errors are not raised, so a status of 500 keeps its headers and body. The request refers
// to the client by pointer; shared ownership keeps that client alive and in place when a Request
// is copied, and copies share its settings.
Request::Request() : m_client(std::make_shared<RestClient>())
{
    m_client->setRaiseOnServerError(false);
    m_client->setAccept({});
    m_client->setAcceptCharset({});
    m_request.setClient(m_client.get());
}

Request &Request::baseUrl(const QString &url)
{
    m_client->setBaseUrl(url);
    return *this;
}

Request &Request::resource(const QString &resource)
{
    m_request.setResource(resource);
    return *this;
}

Request &Request::addHeader(const QString &name, const QString &value)
{
    if (!name.trimmed().isEmpty() && !value.trimmed().isEmpty())
        m_request.addHeader(name, value);
    return *this;
}

Request &Request::addQueryParameter(const QString &name, const QString &value)
{
    m_request.addQueryParameter(name, value);
    return *this;
}

Request &Request::accept(const QString &accept)
{
    m_client->setAccept(accept);
    return *this;
}

Request &Request::fallbackCharset(const QString &charset)
{
    m_client->setFallbackCharset(charset);
    return *this;
}

Request &Request::timeout(int ms)
{
    m_request.setTimeout(ms);
    return *this;
}

Request &Request::maxReplyBytes(qint64 bytes)
{
    m_request.setMaxReplyBytes(bytes);
    return *this;
}

RestResponse Request::get()
{
    RestResponse response;
    m_request.setResponse(&response);
    m_request.setMethod(HttpMethod::Get);
    try {
        m_request.execute();
    } catch (const Exception &) {
        // The reply says what happened: status 0 and the reason in errorMessage().
    }
    // The request outlives this local reply, so the pointer is cleared before returning; otherwise
    // it would dangle.
    m_request.setResponse(nullptr);
    return response;
}

} // namespace platform::http
