#pragma once
// A network printer on 127.0.0.1 as a print queue's backend meets it: it takes connections one after the other
// and keeps what each brought. It may start switched off (connections refused until it is switched on), take
// no connection while `paused` (busy with another job), and read slowly through a small input buffer, as a
// printer prints what it reads. Every wait is bounded.
#include "loopbacksocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class QueuePrinter
{
public:
    struct Settings
    {
        bool on = true;         // listening from the start
        int bytesPerSecond = 0; // how fast it reads; 0: at once
        int receiveBuffer = 0;  // its input buffer; 0: the system's
    };

    QueuePrinter() : QueuePrinter(Settings{}) {}
    explicit QueuePrinter(Settings settings) : m_settings(settings)
    {
        std::uint16_t free = 0;
        m_server = boundOnLoopback(free, 0);
        if (m_server < 0)
            return;
        if (m_settings.receiveBuffer > 0)
            ::setsockopt(m_server, SOL_SOCKET, SO_RCVBUF, &m_settings.receiveBuffer, sizeof m_settings.receiveBuffer);
        m_port = free;
        if (m_settings.on)
            switchOn();
    }
    ~QueuePrinter()
    {
        m_end = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_server >= 0)
            ::close(m_server);
    }
    QueuePrinter(const QueuePrinter &) = delete;
    QueuePrinter &operator=(const QueuePrinter &) = delete;

    int port() const { return m_port; }
    // The printer takes connections from now on.
    void switchOn()
    {
        if (m_thread.joinable() || m_server < 0 || ::listen(m_server, 16) != 0)
            return;
        m_thread = std::thread([this] { serve(); });
    }
    // While set, it takes no new connection.
    std::atomic<bool> paused{false};

    // What each connection that ended brought.
    std::vector<std::string> connections() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connections;
    }
    // Every byte read so far, the connection in progress included.
    size_t bytesRead() const { return m_read; }
    // Waits (at most 30 s) until `n` connections have ended.
    bool waitForConnections(size_t n) const
    {
        return waitUntil([&] { return connections().size() >= n; });
    }
    // Waits (at most 30 s) until it has read `n` bytes in all.
    bool waitForBytes(size_t n) const
    {
        return waitUntil([&] { return bytesRead() >= n; });
    }

private:
    template <typename Done>
    static bool waitUntil(Done done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit)
            ::poll(nullptr, 0, 10);
        return done();
    }

    void serve()
    {
        while (!m_end) {
            if (paused) {
                ::poll(nullptr, 0, 5);
                continue;
            }
            pollfd p{m_server, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            std::string got;
            const auto start = std::chrono::steady_clock::now();
            char buf[65536];
            const size_t piece = m_settings.bytesPerSecond > 0 ? 1024 : sizeof buf;
            for (;;) {
                if (m_settings.bytesPerSecond > 0) {
                    // Never ahead of what its speed allows by now.
                    const auto allowedAt = start + std::chrono::milliseconds(got.size() * 1000 / size_t(m_settings.bytesPerSecond));
                    if (std::chrono::steady_clock::now() < allowedAt) {
                        ::poll(nullptr, 0, 5);
                        continue;
                    }
                }
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 10000) <= 0)
                    break;
                const ssize_t n = ::read(c, buf, piece);
                if (n <= 0)
                    break;
                got.append(buf, size_t(n));
                m_read += size_t(n);
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.push_back(std::move(got));
        }
    }

    Settings m_settings;
    int m_server = -1;
    int m_port = 0;
    std::atomic<bool> m_end{false};
    std::atomic<size_t> m_read{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_connections;
};

} // namespace testsupport
