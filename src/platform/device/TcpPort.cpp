// A network printer's raw TCP port: one connection per print, done when the printer has acknowledged every byte
// and ended the connection (or kept it, having everything).
#include "platform/device/Deadline.h"
#include "platform/device/PortKinds.h"
#include "platform/net/TcpLink.h"

#include <algorithm>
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

// A network printer is taken as vanished (switched off, unplugged, its link down) only once this many
// transmissions of ours in a row have gone unanswered, each given its time: retransmissions of the print's
// bytes, window probes while the printer's input is full, retransmissions of our end of the connection, and
// the connection's opening packets (SYN). Counted in transmissions, never in seconds: a delay spike or a few
// lost packets in a row make a long silence, not many unanswered transmissions, since the pause between two
// of them grows (0.2, 0.4, 0.8 s on a local network) up to kRetransmitAtMostEveryMs. A printer that is on
// answers each one it gets, even a paused one (its window probes).
// Fifteen is the bound Linux itself keeps for window probes (tcp_retries2, 15 unless the administrator set it
// otherwise), which no connection can raise: while the printer's window is shut the system gives the
// connection up at the fifteenth probe unanswered, and that end is reported as this count's.
// The odds for a live printer: on a link that loses 20 % of its packets each way a transmission's round trip
// fails with p = 1 - 0.8 x 0.8 = 0.36, fifteen in a row with p^15 = 2.2e-7; a print of 300 labels (some 50 KB)
// meets at most a few hundred transmissions that could start such a run (each retransmission time-out and
// window probe), so a live printer is stopped about once in 10,000 to 50,000 prints at 20 % loss each way. At
// 10 % each way p^15 = 1.5e-11; on a 5 % link, a printer pausing (its probes 1.2 s apart) has them go fifteen
// in a row unanswered with p^15 = 7e-16. At 30 % each way p = 0.51 and p^15 = 4.1e-5: about one print in 100
// stopped, which a bound no connection can raise does not let us better. A delay spike holds every
// transmission for its length: a 5 s spike holds six (at 0, 0.2, 0.6, 1.4, 2.6, 3.8 s), a spike must last
// some 16 s to hold fifteen. A printer switched off is reported some 16 s after its last answer on a local
// network (0.2 + 0.4 + 0.8 + 12 x 1.2 s, then the fifteenth's time), up to some 19 s on a slow link (1.2 s
// apart from the first), within the write time-out of 30 s. Measured: bench/print-ports/bench_print_links.
constexpr int kUnanswered = 15;
// The longest pause between two retransmissions (or window probes) of a connection to a printer, so that the
// transmissions above come about a second apart at most instead of backing off to two minutes. Linux 6.15 and
// later take it per connection (TCP_RTO_MAX_MS); an older kernel refuses it and keeps its own back-off (0.2 s
// doubling to two minutes, 1 s doubling for SYNs), so that there a printer switched off during a print is
// found by the write time-out ("Tempo esgotado", 30 s without progress) before fifteen transmissions go
// unanswered, and a connection to a printer switched off fails at the write time-out after the five SYNs
// sent by then.
constexpr int kRetransmitAtMostEveryMs = 1200;
// Once a network printer has acknowledged every byte of a print and our end of the connection, how long it is
// given to end the connection in turn. A printer that threw bytes away resets it instead; a printer that
// keeps the connection open has acknowledged everything: only the reset is an error. Not evidence of a
// printer that vanished (that is counted above): the printer has just answered.
constexpr int kHandOverMs = 2000;
// A printer that throws a job away does so as it takes the bytes in, so a reset this soon after the
// printer last acknowledged bytes (or after the last write) is that job's loss, whether it comes while the
// print is sent or at its end. Printers, firewalls and NAT drop idle connections only after seconds or
// minutes: a later reset of a connection whose every byte was acknowledged ended an idle connection, and the
// next job reconnects as after a close.
constexpr int kGiveUpMs = 1000;

// A raw TCP connection (port 9100 unless the text names another), one per print.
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
    void open() override
    {
        m_sent = false;
        m_shut = false;
        m_unsentAtAbort.reset();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const int rc = ::getaddrinfo(m_host.toUtf8().constData(), m_service.toUtf8().constData(), &hints, &list);
        if (rc != 0 || !list)
            fail(m_porta, QStringLiteral("Endereço não encontrado: ") + m_host);
        int lastErr = 0;
        int unanswered = 0;
        try {
            for (addrinfo *ai = list; ai; ai = ai->ai_next) {
                m_fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
                if (m_fd < 0) {
                    lastErr = errno;
                    continue;
                }
                if (connectCounting(ai, lastErr, unanswered))
                    break;
                closeFd();
            }
        } catch (...) {
            closeFd();
            ::freeaddrinfo(list);
            throw;
        }
        ::freeaddrinfo(list);
        if (m_fd >= 0)
            return;
        if (unanswered > 0 && (lastErr == ETIMEDOUT || lastErr == EHOSTUNREACH || lastErr == ENETUNREACH))
            throw DeviceError(QStringLiteral("Não foi possível conectar à impressora (porta %1): ").arg(m_porta) +
                              noAnswer(unanswered));
        fail(m_porta, QStringLiteral("Não foi possível conectar à impressora"), lastErr ? lastErr : ETIMEDOUT);
    }
    // Printers close connections that stay idle, and a write to a connection the printer already closed still
    // succeeds here: the bytes are lost and only the next job would fail. So a closed connection is found
    // before sending and opened again once; the job goes only to a connection the printer still holds. A
    // connection that ended with bytes not taken is not replaced: they were lost. A connection whose print
    // ended is not used again.
    void write(std::string_view bytes) override
    {
        PeerState state = m_fd < 0 || m_shut ? PeerState::Closed : peerState();
        if (state == PeerState::Gone && !m_shut)
            failUnanswered();
        if (state != PeerState::Open && !m_shut && m_sent && earlierJobLost(state)) {
            closeFd();
            fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        }
        if (state != PeerState::Open) {
            closeFd();
            try {
                open();
            } catch (const PrintError &) {
                throw; // stopped by the person watching the print
            } catch (const DeviceError &) {
                closeFd();
            }
            if (m_fd < 0 || peerState() != PeerState::Open) {
                closeFd();
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            }
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
                m_accepted += std::uint64_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == ETIMEDOUT)
                failUnanswered();
            if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
            awaitPrinter(Goal::Room);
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
    // The print is done when the printer has acknowledged every byte: however slowly it reads, the print
    // waits while it takes bytes. Then our side of the connection ends and the printer ends its own; a printer
    // that reads to the end closes cleanly, one that threw bytes away resets.
    void endPrint() override
    {
        if (m_fd < 0 || m_shut || !m_sent)
            return;
        awaitPrinter(Goal::AllTaken);
        const PeerState state = peerState();
        if (state == PeerState::Gone)
            failUnanswered();
        // A printer that cut the print off resets the connection as it takes the bytes in, its stack having
        // acknowledged every one: the print's end is no clean end then, whenever it looks.
        if (state != PeerState::Open && earlierJobLost(state))
            fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        if (state != PeerState::Open)
            return; // the printer ended the connection after taking everything
        awaitPeerEnd();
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
    // Gone: the system itself gave the connection up, its transmissions unanswered (see kUnanswered).
    enum class PeerState { Open, Closed, Reset, Gone };
    enum class Goal { Room, AllTaken };

    // Waits until the connection has room for more bytes, or until the printer has acknowledged every byte,
    // for as long as the printer keeps acknowledging. Fails when it takes nothing for the write time-out,
    // when it vanished (kUnanswered), or when it ends the connection with bytes unacknowledged.
    void awaitPrinter(Goal goal)
    {
        int last = outstanding();
        Deadline deadline(m_timeOut);
        for (;;) {
            const int queued = outstanding();
            if (goal == Goal::AllTaken && queued <= 0)
                return;
            const PeerState state = peerState();
            if (state == PeerState::Gone)
                failUnanswered();
            // A printer that ended the connection after acknowledging every byte (an idle connection dropped
            // well after) has them; otherwise it threw some away.
            if (state != PeerState::Open) {
                if (goal == Goal::AllTaken && !earlierJobLost(state))
                    return;
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            }
            if (queued < last)
                deadline.renew();
            last = queued;
            if (unanswered() >= kUnanswered)
                failUnanswered();
            if (deadline.passed())
                fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            if (onWait)
                onWait();
            // No event tells of an acknowledgement: look again shortly, or as soon as the printer answers.
            pollfd p{m_fd, short(POLLIN | POLLRDHUP | (goal == Goal::Room ? POLLOUT : 0)), 0};
            if (pollRetrying(&p, 1, deadline.nextLookMs(kLookMs)) > 0 && goal == Goal::Room && (p.revents & POLLOUT))
                return;
        }
    }

    // Ends our side and waits for the printer to acknowledge it: a printer whose stack took the whole print
    // and then vanished never does, while a live one does at once, or once it has room (its window probes
    // answered meanwhile). Unanswered, our end is retransmitted, and counted as every transmission is. Once
    // acknowledged, the printer is given kHandOverMs to end its own side; a reset is the print's loss.
    void awaitPeerEnd()
    {
        ::shutdown(m_fd, SHUT_WR);
        m_shut = true;
        const Deadline deadline(m_timeOut);
        std::optional<Deadline> handedOver;
        for (;;) {
            const PeerState state = peerState();
            if (state == PeerState::Gone)
                failUnanswered();
            if (state == PeerState::Reset)
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            if (state == PeerState::Closed)
                return;
            if (outstanding() <= 0) {
                if (!handedOver)
                    handedOver.emplace(kHandOverMs);
                if (handedOver->passed())
                    return; // the printer holds the connection, with everything
            } else {
                if (unanswered() >= kUnanswered)
                    failUnanswered();
                if (deadline.passed())
                    fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            }
            if (onWait)
                onWait();
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            pollRetrying(&p, 1, kLookMs);
        }
    }

    // Transmissions of ours in a row that the printer left unanswered, each given its time (the last counts
    // once the next has left): retransmissions of bytes or of our end in flight (the first transmission
    // unanswered, then each retransmission but the last), window probes while the printer's input is full
    // (all but the last, the first having no transmission before it awaiting an answer), SYNs while
    // connecting. Any answer that moves the connection on sets them back to 0; an answer to a window probe
    // (the printer still full) too. A SYN unanswered has its time too.
    int unanswered() const
    {
        const net::TcpReading info = connectionInfo();
        if (info.state == 0)
            return 0;
        return std::max<int>(info.retransmits, info.probes - 1);
    }

    // The printer vanished: by this port's count, or by the system's own, which gives the connection up after
    // so many window probes unanswered in a row (tcp_retries2, 15 unless the administrator set it otherwise;
    // by then every one of them had its time) before the count above reaches its bound.
    [[noreturn]] void failUnanswered()
    {
        const net::TcpReading info = connectionInfo();
        const int n = info.is(net::TcpState::Close) ? std::max<int>(info.retransmits, info.probes) : unanswered();
        throw DeviceError(QStringLiteral("A impressora não respondeu (porta %1)").arg(m_porta) +
                          (n > 0 ? QStringLiteral(": ") + noAnswer(n) : QString()));
    }

    static QString noAnswer(int n)
    {
        return QStringLiteral("%1 envios seguidos sem resposta").arg(n);
    }

    // Whether the connection ended, and how: the pending error of the socket, taken.
    PeerState endedBy()
    {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        return byError(soErr);
    }
    static PeerState byError(int err)
    {
        if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH)
            return PeerState::Gone;
        return err != 0 ? PeerState::Reset : PeerState::Closed;
    }

    // Whether the printer still holds the connection, closed it, reset it, or is gone. Bytes it sent (status
    // replies) are read and dropped on the way.
    PeerState peerState()
    {
        for (int round = 0; round < 64; ++round) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            const int r = pollRetrying(&p, 1, 0);
            if (r <= 0)
                return PeerState::Open;
            if (p.revents & POLLERR)
                return endedBy();
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0)
                return PeerState::Closed;
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? PeerState::Reset : byError(errno);
            if (n < 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLNVAL)))
                return PeerState::Closed;
        }
        return PeerState::Open;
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

    // Whether the connection the printer ended took bytes with it: bytes were left unacknowledged, or the
    // printer reset it while still taking them in.
    bool earlierJobLost(PeerState state) const
    {
        if (outstanding() > 0)
            return true;
        if (state != PeerState::Reset)
            return false;
        auto quietMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastWrite).count();
        const net::TcpReading info = connectionInfo();
        if (info.state != 0)
            quietMs = std::min<long long>(quietMs, info.lastAckRecvMs);
        return quietMs < kGiveUpMs;
    }

    net::TcpReading connectionInfo() const { return net::readTcp(m_fd).value_or(net::TcpReading{}); }

    // Retransmissions come at most kRetransmitAtMostEveryMs apart, SYNs too, and the system gives the
    // connection up no sooner than this port's own count would (the SYNs by their number; the rest by time,
    // which the write time-out and the count always reach first), so that the count decides.
    void countTransmissions()
    {
        net::capRetransmissions(m_fd, kRetransmitAtMostEveryMs);
        const int syns = kUnanswered;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_SYNCNT, &syns, sizeof syns);
        const unsigned userTimeOut = unsigned(m_timeOut) + unsigned(kUnanswered + 2) * kRetransmitAtMostEveryMs;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeOut, sizeof userTimeOut);
    }

    // Connects, waiting while the SYNs go unanswered fewer than kUnanswered in a row, and at most the write
    // time-out (a kernel that cannot shorten their back-off sends only five by then). `unanswered` tells how
    // many went unanswered when it fails.
    bool connectCounting(addrinfo *ai, int &err, int &unanswered)
    {
        countTransmissions();
        if (::connect(m_fd, ai->ai_addr, ai->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            err = errno;
            return false;
        }
        const Deadline deadline(m_timeOut);
        for (;;) {
            pollfd p{m_fd, POLLOUT, 0};
            const int r = pollRetrying(&p, 1, kLookMs);
            if (r < 0) {
                err = errno;
                return false;
            }
            // Read before the outcome: once the system gives up, the connection tells nothing more.
            const net::TcpReading info = connectionInfo();
            if (info.state != 0)
                unanswered = std::max<int>(unanswered, info.retransmits);
            if (r > 0) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                err = soErr;
                if (soErr == ETIMEDOUT)
                    unanswered = std::max(unanswered + 1, kUnanswered);
                return soErr == 0;
            }
            if (unanswered >= kUnanswered || deadline.passed()) {
                err = ETIMEDOUT;
                unanswered = std::max(unanswered, 1);
                return false;
            }
            if (onWait)
                onWait();
        }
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
