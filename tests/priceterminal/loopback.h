#pragma once
// Helpers for the loopback tests: bounded waits and simulated terminals from distinct loopback addresses.
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/TerminalServer.h"
#include "loopbacksocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace looptest {

// Polls `condition` until it holds or `timeoutMs` passes; the result says which.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using testsupport::boundOnLoopback;

// A loopback port nobody listens on (0 when none can be had): connects to it are refused.
inline std::uint16_t portNobodyListensOn()
{
    std::uint16_t port = 0;
    const int fd = boundOnLoopback(port, 0);
    if (fd < 0)
        return 0;
    ::close(fd);
    return port;
}

// A server of the test's own on a free loopback port: each connection it accepts is handed to `serve`, one
// after the other on the server's thread, until the server is destroyed. `serve` closes the connection.
class AcceptingServer
{
public:
    explicit AcceptingServer(std::function<void(int)> serve) : m_serve(std::move(serve))
    {
        m_listener = boundOnLoopback(m_port, 128);
        if (m_listener >= 0)
            m_worker = std::thread([this] { accepting(); });
    }
    ~AcceptingServer()
    {
        m_done = true;
        if (m_worker.joinable())
            m_worker.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    AcceptingServer(const AcceptingServer &) = delete;
    AcceptingServer &operator=(const AcceptingServer &) = delete;
    // 0 when no port could be had.
    std::uint16_t port() const { return m_port; }

private:
    void accepting()
    {
        while (!m_done) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            if (const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                m_serve(fd);
        }
    }

    std::function<void(int)> m_serve;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_done{false};
    std::thread m_worker;
};

// An IPv4 address as the library passes it (network order in memory).
inline std::uint32_t ipOf(const std::string &dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr;
}

// Terminal k connects from 127.0.0.(k+2).
inline std::string terminalAddress(int k)
{
    return "127.0.0." + std::to_string(k + 2);
}

inline std::unique_ptr<simterm::SimulatedTerminal> connectTerminal(std::uint16_t port, const std::string &from)
{
    auto t = std::make_unique<simterm::SimulatedTerminal>();
    if (!t->connect("127.0.0.1", port, from, 3000))
        return nullptr;
    return t;
}

// Numbers of the connections the server holds, sorted: which terminals hold a connection.
inline std::vector<int> numbersHeld(const vp::TerminalServer &server)
{
    TTABSOCK tab;
    server.table(tab);
    std::vector<int> numbers;
    for (int i = 0; i < TabSockSlots; ++i)
        if (tab.TabIP[i] != 0)
            numbers.push_back(tab.TabSock[i]);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The connection numbers the terminals were greeted with, sorted.
inline std::vector<int> numbersOf(const std::vector<std::unique_ptr<simterm::SimulatedTerminal>> &terminals)
{
    std::vector<int> numbers;
    for (const auto &t : terminals)
        numbers.push_back(t->connectionNumber());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Every one of `terminals` scans once and is priced, as many at once as one address may have waiting; each
// answer names its code, so each terminal knows its own. "" when each got its own price, else which did not.
inline std::string everyOnePriced(vp::TerminalServer &server,
                                  const std::vector<std::unique_ptr<simterm::SimulatedTerminal>> &terminals, int firstCode)
{
    auto codeOf = [firstCode](std::size_t i) { return "789" + std::to_string(firstCode + int(i)); };
    std::string out;
    const std::size_t batch = vp::protocol::MaxPendingPerAddress;
    for (std::size_t first = 0; first < terminals.size(); first += batch) {
        const std::size_t end = std::min(first + batch, terminals.size());
        for (std::size_t i = first; i < end; ++i)
            if (!terminals[i]->scan(codeOf(i)))
                return out + "terminal " + std::to_string(i) + ": leitura não enviada";
        for (std::size_t i = first; i < end; ++i) {
            std::optional<vp::ScannedBarcode> scan;
            if (!waitUntil([&] { return (scan = server.receive()).has_value(); }))
                return out + "a leitura do terminal " + std::to_string(i) + " não chegou";
            server.sendPrice(scan->ip, "PRODUTO " + scan->barcode, "R$ 1.00");
        }
        for (std::size_t i = first; i < end; ++i) {
            const auto line = terminals[i]->readLine(3000);
            if (line != "PRICE\t" + codeOf(i) + "\tPRODUTO " + codeOf(i) + "\tR$ 1.00")
                out += "terminal " + std::to_string(i) + ": recebeu " + line.value_or("<nada>") + "\n";
        }
    }
    return out;
}

} // namespace looptest
