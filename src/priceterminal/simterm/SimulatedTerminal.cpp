#include "priceterminal/simterm/SimulatedTerminal.h"

#include "platform/net/TcpLink.h"
#include "priceterminal/vp/Protocol.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace simterm {
namespace {

namespace proto = vp::protocol;
using Clock = std::chrono::steady_clock;

// How long one try waits for its connection request to be answered (the server's SYN-ACK) before it makes
// another: at first TryMs. A request whose answer the network lost, or whose port pair still names the
// terminal's connection from before a power cut (the server's answer to it dropped by a router that booted
// again), would otherwise wait on its SYN's retransmissions, whose pauses double up to half a minute and more.
// Only the request: once the connection is made, the greeting is waited for as long as the caller's time-out
// allows, since on a slow link it comes a whole round trip later. A request unanswered within its bound is
// not given up: its answer may be on its way on a link slower than the bound, and a new request would cost a
// whole round trip more. So it stays open and the next request is made beside it; whichever is answered first
// is the connection, and the others are closed. Each bound passing doubles the next one's, up to
// LongestTryMs, and a greeting sets it from the handshake the terminal has just measured (twice that, at
// least TryMs). The terminal's requests come from ports the system picks, so several can be in flight; at
// most MostRequestsInFlight, the oldest closed to make room for a new one. (A terminal that opens every
// connection from one fixed port cannot do so: it gives its request up at the bound and makes it again.)
constexpr int TryMs = SimulatedTerminal::FirstRequestBoundMs;
constexpr int LongestTryMs = SimulatedTerminal::LongestRequestBoundMs;
constexpr std::size_t MostRequestsInFlight = 3;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool resolve(const std::string &host, std::uint16_t port, sockaddr_in &out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    out = *reinterpret_cast<sockaddr_in *>(result->ai_addr);
    out.sin_port = htons(port);
    ::freeaddrinfo(result);
    return true;
}

// A connection number as the greeting carries it: 1 to 65535 in decimal, nothing else.
bool parseNumber(const std::string &text, std::uint16_t &out)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

// A connection request to `server` from `localAddress` (any address when empty, a port the system picks):
// its socket, with the request on its way; -1 when none could be made, with the reason in `error` and
// `addressUnusable` set when the local address is at fault.
int requestConnection(const sockaddr_in &server, const std::string &localAddress, std::string &error, bool &addressUnusable)
{
    addressUnusable = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (!localAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            error = "não foi possível usar o endereço local " + localAddress;
            addressUnusable = true;
            ::close(fd);
            return -1;
        }
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 && errno != EINPROGRESS) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The terminal's keepalive (SimulatedTerminal::KeepaliveIdleSeconds). A terminal that stays connected and idle
// hears nothing of a connection the server ended while the reset or FIN was lost on the way (a lossy link, a
// cable out for a moment, the server restarted meanwhile): without a probe of its own it would wait for its
// next scan, hours away, out of the server's table and of Quelvar's list, and deaf to display messages.
// Idle not much less than 30 s, as each probe has the server probe that connection for the next 10 s; 20
// probes unanswered in a row, as the server counts 20 unanswered transmissions before it takes a terminal for
// gone (the rule: PROTOCOL.md, "What a terminal does"; its cost and odds: bench/quelvar/NOTES.md).
void keepAlive(int fd)
{
    const int on = 1;
    const int idle = SimulatedTerminal::KeepaliveIdleSeconds;
    const int interval = SimulatedTerminal::KeepaliveIntervalSeconds;
    const int probes = SimulatedTerminal::KeepaliveProbes;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// Closes a request that another beat: with a reset, so that a server that took it already frees its place at
// once (one still unanswered is just forgotten).
void dropRequest(int fd)
{
    platform::net::resetOnClose(fd);
    ::close(fd);
}

} // namespace

SimulatedTerminal::~SimulatedTerminal()
{
    close();
}

void SimulatedTerminal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_number = 0;
    m_buffer.clear();
}

bool SimulatedTerminal::vanish()
{
    if (m_fd < 0)
        return false;
    // What it has received is acknowledged first: a reply left unacknowledged would be sent again, and the
    // reset that answers it would end the server's connection at once, not when the server finds it dead.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    // In repair mode TCP closes the socket without a word to the other end.
    if (::setsockopt(m_fd, IPPROTO_TCP, TCP_REPAIR, &on, sizeof on) != 0)
        return false;
    close();
    return true;
}

bool SimulatedTerminal::connect(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs)
{
    return connect(host, port, localAddress, timeoutMs, timeoutMs);
}

bool SimulatedTerminal::tryConnect(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs)
{
    return connect(host, port, localAddress, timeoutMs, std::min(timeoutMs, m_requestMs));
}

bool SimulatedTerminal::connect(const std::string &host, std::uint16_t port, const std::string &localAddress, int timeoutMs,
                                int requestMs)
{
    close();
    m_busy = false;
    m_mayTryAgain = false;
    m_endedInSilence = false;
    m_host = host;
    m_port = port;
    m_localAddress = localAddress;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_in server{};
    if (!resolve(host, port, server)) {
        m_error = "endereço desconhecido: " + host;
        return false;
    }
    struct Request
    {
        int fd;
        Clock::time_point sent;
    };
    std::vector<Request> requests;
    const auto dropAllBut = [&](int kept) {
        for (const Request &r : requests)
            if (r.fd != kept)
                dropRequest(r.fd);
        requests.clear();
    };
    bool addressUnusable = false;
    if (const int fd = requestConnection(server, localAddress, m_error, addressUnusable); fd >= 0)
        requests.push_back({fd, Clock::now()});
    // From here on a failure is the server's or the network's (nothing listens yet, no room, no greeting),
    // and may pass.
    m_mayTryAgain = !addressUnusable;
    if (requests.empty())
        return false;
    // The bound of the newest request, and when it passes.
    int boundMs = requestMs;
    auto boundEnds = requests.back().sent + std::chrono::milliseconds(boundMs);
    std::optional<Request> made;
    while (!made) {
        std::vector<pollfd> polls;
        for (const Request &r : requests)
            polls.push_back({r.fd, POLLOUT, 0});
        const int ready = ::poll(polls.data(), polls.size(), std::min(remainingMs(boundEnds), remainingMs(deadline)));
        if (ready < 0 && errno != EINTR) {
            m_error = std::strerror(errno);
            dropAllBut(-1);
            return false;
        }
        if (ready > 0) {
            for (std::size_t i = 0; i < polls.size() && !made; ++i) {
                if (!polls[i].revents)
                    continue;
                int soError = 0;
                socklen_t len = sizeof soError;
                // A refusal or a reset is an answer too: nothing listens there now, whatever the other
                // requests meet.
                if (::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError) {
                    m_error = std::strerror(soError ? soError : errno);
                    dropAllBut(-1);
                    return false;
                }
                made = requests[i];
            }
            continue;
        }
        if (ready < 0)
            continue;
        const bool boundPassed = remainingMs(boundEnds) == 0;
        // Nothing answered the newest request within its whole bound: the next one waits longer, in case the
        // link is that slow.
        if (boundPassed && boundMs >= m_requestMs)
            m_requestMs = std::min(m_requestMs * 2, LongestTryMs);
        if (remainingMs(deadline) == 0) {
            m_error = "tempo esgotado ao conectar";
            dropAllBut(-1);
            return false;
        }
        if (!boundPassed)
            continue;
        if (requests.size() >= MostRequestsInFlight) {
            dropRequest(requests.front().fd);
            requests.erase(requests.begin());
        }
        // One that cannot be made now leaves those in flight to be answered.
        std::string notMade;
        if (const int fd = requestConnection(server, localAddress, notMade, addressUnusable); fd >= 0)
            requests.push_back({fd, Clock::now()});
        boundMs = std::min(m_requestMs, remainingMs(deadline));
        boundEnds = Clock::now() + std::chrono::milliseconds(boundMs);
    }
    dropAllBut(made->fd);
    m_fd = made->fd;
    const int handshakeMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - made->sent).count());
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    keepAlive(m_fd);
    const auto hello = readReply(remainingMs(deadline));
    std::uint16_t number = 0;
    if (!hello || hello->size() != 2 || (*hello)[0] != proto::Hello || !parseNumber((*hello)[1], number)) {
        m_busy = hello && !hello->empty() && (*hello)[0] == proto::Busy;
        m_error = m_busy ? "servidor ocupado (BUSY)" : "o servidor não saudou o terminal";
        close();
        return false;
    }
    m_number = number;
    m_pause.reset();
    m_requestMs = std::clamp(2 * handshakeMs, TryMs, LongestTryMs);
    return true;
}

bool SimulatedTerminal::connectRetryingBusy(const std::string &host, std::uint16_t port, const std::string &localAddress,
                                            int timeoutMs, const std::function<void()> &onFailedTry)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (tryConnect(host, port, localAddress, std::max(remainingMs(deadline), 1)))
            return true;
        if (!m_mayTryAgain)
            return false;
        if (onFailedTry)
            onFailedTry();
        const int pauseMs = m_pause.next();
        if (remainingMs(deadline) <= pauseMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

void SimulatedTerminal::stayConnected(int timeoutMs, const ScanEvents &events, const std::function<bool()> &stop)
{
    const auto stopped = [&] { return stop && stop(); };
    // Reads in short turns only when it may be stopped.
    const int turnMs = stop ? 100 : 60000;
    while (!stopped()) {
        if (connected()) {
            if (const auto reply = readReply(turnMs); reply && events.other)
                events.other(*reply);
            continue;
        }
        if (events.ended)
            events.ended();
        for (;;) {
            pauseBeforeConnectingAgain();
            if (stopped())
                return;
            if (tryConnect(m_host, m_port, m_localAddress, timeoutMs))
                break;
            if (events.failedTry)
                events.failedTry();
        }
        if (events.greeted)
            events.greeted();
    }
}

void SimulatedTerminal::pauseBeforeConnectingAgain()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(m_pause.next()));
}

bool SimulatedTerminal::sendRaw(std::string_view bytes)
{
    while (!bytes.empty() && m_fd >= 0) {
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(std::size_t(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 2000) != 1)
                return false;
        } else {
            return false;
        }
    }
    return bytes.empty();
}

bool SimulatedTerminal::scan(std::string_view barcode)
{
    return sendRaw(proto::line(proto::Scan, {barcode}));
}

std::optional<std::string> SimulatedTerminal::readLine(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t lf = m_buffer.find('\n');
        if (lf != std::string::npos) {
            std::string text = m_buffer.substr(0, lf);
            m_buffer.erase(0, lf + 1);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            return text;
        }
        if (m_fd < 0)
            return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) != 1)
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            m_buffer.append(chunk, std::size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            m_endedInSilence = n < 0 && errno == ETIMEDOUT;
            m_error = n == 0 ? "o servidor encerrou a conexão" : std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
        }
    }
}

std::optional<std::vector<std::string>> SimulatedTerminal::readReply(int timeoutMs)
{
    auto text = readLine(timeoutMs);
    if (!text)
        return std::nullopt;
    return proto::split(*text);
}

bool SimulatedTerminal::answers(const std::vector<std::string> &reply, std::string_view barcode)
{
    if (reply.empty())
        return false;
    const std::string &keyword = reply[0];
    if (keyword == proto::Price)
        return reply.size() == 4 && reply[1] == barcode;
    if (keyword == proto::NotFound)
        return reply.size() == 2 && reply[1] == barcode;
    return refuses(reply);
}

bool SimulatedTerminal::refuses(const std::vector<std::string> &reply)
{
    return !reply.empty() && (reply[0] == proto::Busy || reply[0] == proto::Error);
}

std::optional<std::vector<std::string>> SimulatedTerminal::awaitAnswer(std::string_view barcode, int timeoutMs,
                                                                       const std::function<void(const std::vector<std::string> &)> &onOther)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto reply = readReply(remainingMs(deadline));
        if (!reply)
            return std::nullopt;
        if (answers(*reply, barcode))
            return reply;
        const std::string &keyword = (*reply)[0];
        if (keyword != proto::Price && keyword != proto::NotFound && onOther)
            onOther(*reply);
    }
}

SimulatedTerminal::ScanOutcome SimulatedTerminal::scanAndAwait(std::string_view barcode, int timeoutMs, const ScanEvents &events)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ScanOutcome outcome;
    for (;;) {
        if (!connected()) {
            if (m_host.empty()) {
                m_error = "não conectado";
                return outcome;
            }
            if (events.ended)
                events.ended();
            const int pauseMs = m_pause.next();
            if (remainingMs(deadline) <= pauseMs) {
                m_error = "tempo esgotado ao conectar de novo";
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            if (!connectRetryingBusy(m_host, m_port, m_localAddress, remainingMs(deadline), events.failedTry))
                return outcome;
            if (events.greeted)
                events.greeted();
        }
        // A send that fails finds the connection ended before the scan left: it is sent on the next one.
        if (!scan(barcode)) {
            close();
            continue;
        }
        ++outcome.sent;
        outcome.answer = awaitAnswer(barcode, remainingMs(deadline), events.other);
        // Answered; or the time passed with the connection open, and the late answer, if any, will be dropped.
        if (outcome.answer || connected())
            return outcome;
        if (outcome.sent >= 2 || remainingMs(deadline) == 0) {
            m_error = "conexão encerrada sem resposta";
            return outcome;
        }
    }
}

} // namespace simterm
