#pragma once
// A one-connection HTTP server on loopback that answers with bytes of the test's choosing, for replies no real
// server library writes: a reply head followed by an endless body, or by nothing at all.
#include <QString>
#include <QtGlobal>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class RawHttpServer
{
public:
    enum class Body {
        Endless, // chunks of `chunk` sent until the client goes away (or 60 s pass)
        Held,    // nothing after the head until the client goes away (or 60 s pass)
    };

    // Answers the first request with `head` (status line and headers, blank line included), then the body.
    RawHttpServer(std::string head, Body body, std::string chunk = std::string(64 * 1024, 'x'))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_fd, 1) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, head = std::move(head), body, chunk = std::move(chunk)] {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return;
            const int c = ::accept(m_fd, nullptr, nullptr);
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                const ssize_t n = ::poll(&q, 1, 10000) == 1 ? ::read(c, buf, sizeof buf) : 0;
                if (n <= 0)
                    break;
                request.append(buf, size_t(n));
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool open = send(c, head);
            char size[32];
            const int sizeLength = std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            const std::string framed = std::string(size, size_t(sizeLength)) + chunk + "\r\n";
            while (open && std::chrono::steady_clock::now() < deadline) {
                if (body == Body::Endless) {
                    open = send(c, framed);
                    m_sent += qint64(chunk.size());
                } else {
                    pollfd q{c, POLLIN, 0};
                    open = ::poll(&q, 1, 100) == 0 || ::read(c, buf, sizeof buf) > 0;
                }
            }
            ::close(c);
        });
    }
    ~RawHttpServer()
    {
        m_thread.join();
        ::close(m_fd);
    }
    RawHttpServer(const RawHttpServer &) = delete;
    RawHttpServer &operator=(const RawHttpServer &) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Body bytes sent so far.
    qint64 sent() const { return m_sent; }

private:
    static bool send(int fd, const std::string &bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += size_t(n);
        }
        return true;
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};

} // namespace testsupport
