// A network printer's raw TCP port: one connection per print, done when the printer has acknowledged every byte
// and ended the connection (or kept it, having everything).
#include "platform/device/Deadline.h"
#include "platform/device/PortKinds.h"
#include "platform/device/TcpRules.h"
#include "platform/net/TcpLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::device {
namespace {

namespace net = platform::net;

// A raw TCP connection (port 9100 unless the text names another), one per print. It reads what the system
// tells of the connection and does what the rules (TcpRules.h) say.
class TcpPort : public Port
{
public:
    TcpPort(QString porta, QString host, QString service, int writeTimeOutMs)
        : m_porta(std::move(porta)), m_timeOut(writeTimeOutMs), m_host(std::move(host)), m_service(std::move(service))
    {
    }
    ~TcpPort() override { closeFd(); }
    void close() override { closeOrFail(m_fd, m_porta); }
    void beginPrint() override { m_accepted = 0; }
    // The first connection to the printer.
    void open() override
    {
        const Connection c = connectToPrinter();
        if (c.made)
            return;
        if (!c.resolved)
            fail(m_porta, QStringLiteral("Endereço não encontrado: ") + m_host);
        if (!c.nobodyAt.isEmpty())
            throw DeviceError(QStringLiteral("Não foi possível conectar à impressora (porta %1): ninguém respondeu pelo "
                                             "endereço %2 na rede (%3 consultas seguidas sem resposta)")
                                  .arg(m_porta, c.nobodyAt)
                                  .arg(c.unanswered));
        if (tcp::failedUnanswered(c.err, c.unanswered))
            throw DeviceError(QStringLiteral("Não foi possível conectar à impressora (porta %1): ").arg(m_porta) +
                              noAnswer(c.unanswered));
        fail(m_porta, QStringLiteral("Não foi possível conectar à impressora"), c.err ? c.err : ETIMEDOUT);
    }
    void write(std::string_view bytes) override
    {
        bool again = false;
        for (tcp::Step step; (step = tcp::nextStep(reading(tcp::Phase::Sending, again))) != tcp::Step::GoOn;) {
            if (step != tcp::Step::ConnectAgain) {
                if (step == tcp::Step::Closed)
                    closeFd(); // the connection is not the printer's any more
                failBy(step);
            }
            connectAgain();
            again = true;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
                m_accepted += std::uint64_t(n);
                continue;
            }
            const int err = n < 0 ? errno : EAGAIN;
            const tcp::Step step = tcp::afterSendError(err);
            if (step == tcp::Step::Wait)
                awaitStep(tcp::Phase::Room);
            else if (step != tcp::Step::GoOn)
                failBy(step, err);
        }
        m_sent = true;
        m_lastWrite = Clock::now();
    }
    // Bytes written are the printer's once it acknowledges them: its stack holds them for it to read.
    std::uint64_t taken(std::uint64_t) const override
    {
        const std::uint64_t queued = std::uint64_t(unacknowledgedBytes());
        return m_accepted - std::min(m_accepted, queued);
    }
    // Bytes that left for the printer: all written but those still in the system's queue, never sent. Once the
    // print is dropped, those that had left by then: the reset sends nothing more.
    std::uint64_t leftFor(std::uint64_t) const override
    {
        const std::uint64_t unsent = m_fd >= 0 ? std::uint64_t(std::max(notSent(), 0)) : m_unsentAtAbort.value_or(0);
        return m_accepted - std::min(m_accepted, unsent);
    }
    void endPrint() override
    {
        tcp::Step step = awaitStep(tcp::Phase::AllTaken);
        if (step == tcp::Step::EndOurSide) {
            ::shutdown(m_fd, SHUT_WR);
            m_shut = true;
            step = awaitStep(tcp::Phase::PeerEnd);
        }
        if (step != tcp::Step::Done)
            failBy(step);
    }
    // A reset, so that nothing the system still holds for the printer goes out later, when the link or the
    // printer comes back.
    void abortPrint() noexcept override
    {
        if (m_fd >= 0) {
            net::resetOnClose(m_fd);
            m_unsentAtAbort = std::uint64_t(std::max(notSent(), 0));
        }
        closeFd();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The outcome of connecting to the printer's addresses in turn.
    struct Connection
    {
        bool made = false;
        bool resolved = true; // the printer's name gave addresses
        int err = 0;          // why the last address failed
        int unanswered = 0;   // SYNs left unanswered in a row, the most of any address
        QString nobodyAt;     // an address whose lookups went unanswered to the bound
    };

    // Connects to the first of the printer's addresses that answers; the connection is then m_fd. The print's
    // watcher, told meanwhile, may stop it (it raises).
    Connection connectToPrinter()
    {
        m_sent = false;
        m_shut = false;
        m_unsentAtAbort.reset();
        Connection c;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const int rc = ::getaddrinfo(m_host.toUtf8().constData(), m_service.toUtf8().constData(), &hints, &list);
        if (rc != 0 || !list) {
            c.resolved = false;
            return c;
        }
        try {
            for (addrinfo *ai = list; ai && !c.made; ai = ai->ai_next)
                c.made = connectTo(ai, c);
        } catch (...) {
            closeFd();
            ::freeaddrinfo(list);
            throw;
        }
        ::freeaddrinfo(list);
        return c;
    }

    // A new connection for bytes whose kept connection the printer ended having taken everything; when none
    // can be made, the next step says so.
    void connectAgain()
    {
        closeFd();
        connectToPrinter();
    }

    // One address: waits as the rules say while its SYNs go unanswered, and connects again while nobody answers
    // the lookups of the address (see tcp::Attempt). Counts them into `c`; the connection is m_fd when made.
    bool connectTo(addrinfo *ai, Connection &c)
    {
        const Deadline deadline(m_timeOut);
        tcp::Attempt attempt;
        for (;;) {
            m_fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
            if (m_fd < 0) {
                c.err = errno;
                return false;
            }
            countTransmissions();
            if (::connect(m_fd, ai->ai_addr, ai->ai_addrlen) == 0)
                return true;
            if (errno != EINPROGRESS) {
                c.err = errno;
                closeFd();
                return false;
            }
            const tcp::AttemptStep step = awaitAttempt(ai, deadline, attempt);
            if (step.kind == tcp::AttemptStep::Connected)
                return true;
            closeFd();
            if (step.kind == tcp::AttemptStep::Again) {
                attempt = tcp::Attempt{};
                attempt.lookupsBefore = step.unanswered;
                continue;
            }
            c.err = step.err;
            c.unanswered = std::max(c.unanswered, step.unanswered);
            if (step.nobodyAtTheAddress)
                c.nobodyAt = numericAddress(ai->ai_addr);
            return false;
        }
    }

    // Waits for one attempt's end as the rules say, the print's watcher told meanwhile.
    tcp::AttemptStep awaitAttempt(addrinfo *ai, const Deadline &deadline, tcp::Attempt &attempt)
    {
        for (;;) {
            pollfd p{m_fd, POLLOUT, 0};
            const int r = pollRetrying(&p, 1, kLookMs);
            if (r < 0)
                return {tcp::AttemptStep::Failed, errno};
            // Read before the outcome: once the system gives up, the connection tells nothing more.
            const net::TcpReading info = connectionInfo();
            if (info.state != 0)
                attempt.syns = std::max<int>(attempt.syns, info.retransmits);
            attempt.ended = r > 0;
            attempt.err = r > 0 ? pendingError() : 0;
            attempt.timedOut = deadline.passed();
            attempt.lookups = 0;
            if (attempt.err == EHOSTUNREACH)
                if (const std::optional<net::NeighbourReading> n = net::readNeighbour(ai->ai_addr); n && n->lookupFailed)
                    attempt.lookups = n->lookupsPerResolution;
            const tcp::AttemptStep step = tcp::attemptStep(attempt);
            if (step.kind != tcp::AttemptStep::Wait)
                return step;
            if (onWait)
                onWait();
        }
    }

    static QString numericAddress(const sockaddr *address)
    {
        char text[INET6_ADDRSTRLEN] = {};
        const void *bytes = address->sa_family == AF_INET6
                                ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr)
                                : static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(address)->sin_addr);
        return ::inet_ntop(address->sa_family, bytes, text, sizeof text) ? QString::fromLatin1(text) : QString();
    }

    // What the system tells of the connection now, for the rules.
    tcp::Reading reading(tcp::Phase phase, bool connectedAgain = false)
    {
        tcp::Reading r;
        r.phase = phase;
        r.open = m_fd >= 0 && !m_shut;
        r.connectedAgain = connectedAgain;
        r.carried = m_sent;
        if (m_fd < 0 || (phase == tcp::Phase::Sending && m_shut))
            return r;
        r.peer = peerState();
        r.outstanding = outstanding();
        const net::TcpReading info = connectionInfo();
        r.unanswered = tcp::unanswered(info);
        r.quietMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastWrite).count();
        if (info.state != 0)
            r.quietMs = std::min<long long>(r.quietMs, info.lastAckRecvMs);
        if (phase == tcp::Phase::Room) {
            pollfd p{m_fd, POLLOUT, 0};
            r.room = pollRetrying(&p, 1, 0) > 0 && (p.revents & POLLOUT);
        }
        return r;
    }

    // Waits while the rules say so, for as long as the printer moves on (bytes acknowledged renew the write
    // time-out; after our end, the time-out runs from it); returns the step that ends the wait, a failure
    // raised.
    tcp::Step awaitStep(tcp::Phase phase)
    {
        int last = outstanding();
        Deadline deadline(m_timeOut);
        std::optional<Deadline> handedOver;
        for (;;) {
            tcp::Reading r = reading(phase);
            if (phase != tcp::Phase::PeerEnd && r.outstanding < last)
                deadline.renew();
            last = r.outstanding;
            r.timedOut = deadline.passed();
            if (phase == tcp::Phase::PeerEnd && r.outstanding <= 0) {
                if (!handedOver)
                    handedOver.emplace(tcp::kHandOverMs);
                r.handedOver = handedOver->passed();
            }
            const tcp::Step step = tcp::nextStep(r);
            if (step != tcp::Step::Wait) {
                if (step != tcp::Step::GoOn && step != tcp::Step::EndOurSide && step != tcp::Step::Done)
                    failBy(step);
                return step;
            }
            if (onWait)
                onWait();
            // No event tells of an acknowledgement: look again shortly, or as soon as the printer answers.
            pollfd p{m_fd, short(POLLIN | POLLRDHUP | (phase == tcp::Phase::Room ? POLLOUT : 0)), 0};
            pollRetrying(&p, 1, phase == tcp::Phase::PeerEnd ? kLookMs : deadline.nextLookMs(kLookMs));
        }
    }

    // Raises the failure a step names (`err`: the system's reason of a send it refused).
    [[noreturn]] void failBy(tcp::Step step, int err = 0)
    {
        switch (step) {
        case tcp::Step::Closed: fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        case tcp::Step::TimedOut: fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
        case tcp::Step::Vanished: {
            const int n = tcp::unansweredAtTheEnd(connectionInfo());
            throw DeviceError(QStringLiteral("A impressora não respondeu (porta %1)").arg(m_porta) +
                              (n > 0 ? QStringLiteral(": ") + noAnswer(n) : QString()));
        }
        default: fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), err);
        }
    }

    static QString noAnswer(int n)
    {
        return QStringLiteral("%1 envios seguidos sem resposta").arg(n);
    }

    // The connection's pending error, taken.
    int pendingError()
    {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        return soErr;
    }

    // Whether the printer still holds the connection, closed it, reset it, or is gone. Bytes it sent (status
    // replies) are read and dropped on the way.
    tcp::Peer peerState()
    {
        for (int round = 0; round < 64; ++round) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            const int r = pollRetrying(&p, 1, 0);
            if (r <= 0)
                return tcp::Peer::Open;
            if (p.revents & POLLERR)
                return tcp::peerByError(pendingError());
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0)
                return tcp::Peer::Closed;
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? tcp::Peer::Reset : tcp::peerByError(errno);
            if (n < 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLNVAL)))
                return tcp::Peer::Closed;
        }
        return tcp::Peer::Open;
    }

    // Bytes written that the printer has not acknowledged, and our end of the connection once sent and
    // unacknowledged (the system counts it as one more). The count outlives a close or reset of the
    // connection, so it still tells afterwards whether the printer got everything.
    int outstanding() const
    {
        int n = 0;
        return m_fd >= 0 && ::ioctl(m_fd, SIOCOUTQ, &n) == 0 ? n : 0;
    }
    // Of the bytes written, those the printer has not acknowledged, and of those the bytes that never left the
    // computer: our end of the connection left out.
    int unacknowledgedBytes() const { return std::max(0, outstanding() - (m_shut ? 1 : 0)); }
    int notSent() const
    {
        int n = 0;
        return std::max(0, m_fd >= 0 && ::ioctl(m_fd, SIOCOUTQNSD, &n) == 0 ? n - (m_shut ? 1 : 0) : 0);
    }

    net::TcpReading connectionInfo() const { return net::readTcp(m_fd).value_or(net::TcpReading{}); }

    // Retransmissions come at most kRetransmitAtMostEveryMs apart, SYNs too, and the system gives the
    // connection up no sooner than this port's own count would (the SYNs by their number; the rest by time,
    // which the write time-out and the count always reach first), so that the count decides.
    void countTransmissions()
    {
        net::capRetransmissions(m_fd, tcp::kRetransmitAtMostEveryMs);
        const int syns = tcp::kUnanswered;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_SYNCNT, &syns, sizeof syns);
        const unsigned userTimeOut = unsigned(m_timeOut) + unsigned(tcp::kUnanswered + 2) * tcp::kRetransmitAtMostEveryMs;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeOut, sizeof userTimeOut);
    }

    void closeFd() noexcept { closeQuietly(m_fd); }

    QString m_porta;
    int m_timeOut;
    int m_fd = -1;
    std::uint64_t m_accepted = 0; // bytes of the print the system took for the printer
    QString m_host, m_service;
    bool m_sent = false; // this connection carried bytes
    bool m_shut = false; // our end of the connection was sent: its print has ended
    Clock::time_point m_lastWrite{};
    std::optional<std::uint64_t> m_unsentAtAbort; // bytes that had not left when the print was dropped
};

} // namespace

std::unique_ptr<Port> tcpPort(const QString &porta, const QString &host, const QString &service, int writeTimeOutMs)
{
    return std::make_unique<TcpPort>(porta, host, service, writeTimeOutMs);
}

} // namespace platform::device
