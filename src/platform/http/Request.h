#pragma once
// A chained request in the style the scale load download is written in: a fresh request with its own client
// and reply, set up call by call and sent with get(). It never throws: a failed exchange gives a reply with
// status 0 whose errorMessage() says why, and statuses of 500 and above are handed back like any other.
//
//     const auto reply = platform::http::Request::create()
//                            .baseUrl(base).resource(path).addHeader("Authorization", token)
//                            .fallbackCharset("raw").timeout(180000).accept("application/txt").get();
#include "platform/http/RestClient.h"

namespace platform::http {

class Request
{
public:
    static Request create() { return Request(); }

    Request &baseUrl(const QString &url);
    Request &resource(const QString &resource);
    // Sent exactly as given; a name or value that is blank after trimming sends nothing.
    Request &addHeader(const QString &name, const QString &value);
    Request &addQueryParameter(const QString &name, const QString &value);
    Request &accept(const QString &accept);
    Request &fallbackCharset(const QString &charset);
    // Connect and read time-out, in milliseconds.
    Request &timeout(int ms);
    // The largest reply body accepted (see RestRequest::setMaxReplyBytes).
    Request &maxReplyBytes(qint64 bytes);

    RestResponse get();

private:
    Request();

    std::shared_ptr<RestClient> m_client;
    RestRequest m_request;
};

} // namespace platform::http
