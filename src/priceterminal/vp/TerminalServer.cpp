#include "priceterminal/vp/TerminalServer.h"

#include "priceterminal/vp/Admission.h"
#include "priceterminal/vp/Protocol.h"
#include "platform/net/TcpLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace vp {
namespace {

namespace proto = vp::protocol;

// Bytes read from one terminal per turn of the loop, so a terminal that floods cannot starve the others.
constexpr std::size_t ReadChunk = 4096;
// Connections accepted per turn of the loop.
constexpr int AcceptsPerTurn = 64;
// An address whose newcomer was told BUSY has its idle connections probed at most this often, so a host
// that keeps connecting costs the server little.
constexpr auto ProbeEvery = std::chrono::seconds(1);
// How long an address's connections go on being probed, a probe a second, after its last newcomer told BUSY
// came, or after a connection last received a segment TCP did not take (a terminal's connection
// request meeting its own old connection): for as long as the terminals there keep trying, so that silence
// through many probes in a row can show a terminal gone behind a router that drops what it no longer knows.
// Longer than the longest pause a terminal makes between two tries, or the probing would start again from
// nothing at each try.
constexpr auto ProbingOutlastsBusy = std::chrono::seconds(10);
// How often every connection is looked at for segments TCP received but did not take.
constexpr auto StrayCheckEvery = std::chrono::seconds(1);

struct Connection
{
    int fd = -1;
    std::uint16_t number = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    proto::LineReader reader;
    std::string out;
    bool dead = false;                      // closed at the next turn of the loop
    // Its name in the scan ledger, never given twice; also its order of admission: lower is older.
    ScanLedger::ConnectionId admitted = 0;
    Probing probing;
    admission::Use use; // how much its terminal is in use
};

// The lowest descriptor number a connection may not keep: the program's open-file limit less the reserve
// left to the rest of the program (the ERP lookups, the window system, files). Descriptors are handed out
// lowest first, so a connection that lands at or above it means the program is close to its limit.
rlim_t descriptorCeiling()
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return RLIM_INFINITY;
    return lim.rlim_cur > proto::DescriptorReserve ? lim.rlim_cur - proto::DescriptorReserve : 0;
}

// A descriptor kept open only to be given up when accept() finds none left: closing it lets the server take
// the waiting connection and refuse it, instead of leaving the terminal without an answer.
int openSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Tells a connection the server will not keep that it is busy, then closes it.
void refuse(int fd)
{
    const std::string busy = proto::line(proto::Busy);
    [[maybe_unused]] ssize_t n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

} // namespace

std::uint16_t nextConnectionNumber(std::uint16_t &cursor, const std::function<bool(std::uint16_t)> &inUse)
{
    for (;;) {
        const std::uint16_t candidate = cursor == 0 ? 1 : cursor;
        cursor = candidate == 65535 ? 1 : std::uint16_t(candidate + 1);
        if (!inUse(candidate))
            return candidate;
    }
}

struct TerminalServer::State
{
    // Held through a whole start or stop, so two callers never both start or both join the network thread.
    std::mutex lifecycle;
    mutable std::mutex mutex;
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    bool running = false;
    int listenFd = -1;
    int wakeFd = -1;
    int spareFd = -1;
    std::uint16_t port = 0;
    std::array<std::unique_ptr<Connection>, TabSockSlots> slots;
    // The slots each IPv4 address holds, for the limits per address.
    admission::SlotsByAddress slotsAt;
    ScanLedger scans;
    std::uint16_t nextNumber = 1;
    std::uint64_t nextAdmission = 1;
    DeadPeerTimings deadPeer;
    std::chrono::steady_clock::time_point acceptPausedUntil{};
    ProbeSchedule probes;

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    std::uint16_t allocateNumber()
    {
        return nextConnectionNumber(nextNumber, [this](std::uint16_t n) {
            return std::any_of(slots.begin(), slots.end(), [n](const auto &c) { return c && c->number == n; });
        });
    }

    bool scanWaiting(const Connection &c) const { return scans.waiting(c.admitted); }

    // The connection has ended: it is closed at the end of this turn of the loop, and its scans are answered
    // no more.
    void end(Connection &c)
    {
        c.dead = true;
        scans.end(c.admitted);
    }

    // What TCP has seen of the connection's terminal now; the counts to remember are kept.
    static PeerLife lifeNow(Connection &c)
    {
        const PeerLife life = lifeOf(platform::net::readTcp(c.fd), c.probing.heard);
        c.probing.heard = life.heard;
        return life;
    }

    void append(Connection &c, const std::string &text)
    {
        if (c.dead)
            return;
        if (c.out.size() + text.size() > proto::MaxUnreadReplyBytes) {
            end(c); // a terminal that does not read its replies
            return;
        }
        c.out += text;
    }

    // What a terminal sent, read as requests: each scan queued or told BUSY, each line not understood ERR.
    void handleInput(Connection &c, std::string_view bytes)
    {
        for (proto::Request &request : c.reader.read(bytes)) {
            if (!request.isScan()) {
                append(c, proto::line(proto::Error, {request.error}));
                continue;
            }
            if (!scans.take(c.admitted, {std::move(request.barcode), c.ip, c.port, c.number}))
                append(c, proto::line(proto::Busy));
        }
    }

    void closeSlot(int slot)
    {
        Connection &c = *slots[slot];
        if (c.fd >= 0)
            ::close(c.fd);
        scans.close(c.admitted);
        if (const auto it = slotsAt.find(c.ip); it != slotsAt.end()) {
            std::erase(it->second, slot);
            if (it->second.empty()) {
                slotsAt.erase(it);
                probes.addressProbedAt.erase(c.ip);
            }
        }
        slots[slot].reset();
    }

    // The table as the admission rule reads it.
    admission::Table admissionTable()
    {
        return {slotsAt,
                [this](int slot) {
                    const Connection &c = *slots[slot];
                    return admission::Seat{c.dead, c.use, c.probing.timings.unansweredProbes};
                },
                [this](int slot) { return scanWaiting(*slots[slot]); },
                [this](int slot) { return lifeNow(*slots[slot]); }};
    }

    // Closes the connection in `slot` and moves the newcomer onto its descriptor number, which lies below the
    // ceiling and is never free for another thread to take in between. False when the move failed.
    bool takePlace(int slot, int &fd)
    {
        Connection &old = *slots[slot];
        platform::net::resetOnClose(old.fd);
        if (::dup3(fd, old.fd, O_CLOEXEC) < 0)
            return false;
        ::close(fd);
        fd = old.fd;
        old.fd = -1;
        closeSlot(slot);
        return true;
    }

    // A newcomer from `ip` was told BUSY: the address's connections with no scan waiting are probed, a probe a second (or their data in flight
    // retransmitted), for as long as newcomers keep coming from there. Those
    // of terminals that have rebooted end within moments (the terminal answers with a reset), and those whose
    // transmissions go unanswered behind a router that drops them are found gone after enough of them
    // (settleProbes, placeFor); either way a newcomer's next try finds room.
    void probeAddress(std::uint32_t ip)
    {
        const auto held = slotsAt.find(ip);
        if (held == slotsAt.end())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!ProbeSchedule::due(probes.addressProbedAt[ip], now, ProbeEvery))
            return;
        for (const int slot : held->second)
            probe(*slots[slot], now);
    }

    // Probes `c`, a probe a second from now on, until ProbingOutlastsBusy after `now`; not one with a scan
    // waiting, whose terminal has been heard from.
    void probe(Connection &c, std::chrono::steady_clock::time_point now)
    {
        if (c.dead || scanWaiting(c))
            return;
        // Set once: setting the idle time again would restart the keepalive timer.
        if (!c.probing.fast) {
            probeFast(c.fd);
            c.probing.fast = true;
        }
        c.probing.until = now + ProbingOutlastsBusy;
    }

    // A segment that TCP received on a connection and took neither as data nor as an acknowledgement is most
    // likely a connection request from the very port pair of this connection: its terminal, back from a power
    // flicker, connects from the port it had (some network stacks, or a router's address translation, start
    // again from the same port), and TCP answers such a request with an acknowledgement of the old connection,
    // which a router that booted again drops. Nothing else comes from that terminal: its tries never get past
    // the old connection, and its address may have all the room it needs, so no newcomer is ever told BUSY
    // there. So such a connection is probed, as an address whose newcomers are told BUSY is, and found gone (and
    // reset, freeing the port pair) once it has left UnansweredProbes transmissions unanswered; a terminal that
    // is on answers the probes, whatever sent the segment. Looked at once a second: a segment counted since the
    // last look while TCP took no data and no acknowledgement since then.
    void lookForStraySegments(std::chrono::steady_clock::time_point now)
    {
        for (auto &c : slots) {
            if (!c || c->dead)
                continue;
            const auto at = std::chrono::steady_clock::now();
            const std::optional<platform::net::TcpReading> in = platform::net::readTcp(c->fd);
            if (!in || !in->segmentsIn)
                continue;
            Probing &p = c->probing;
            const auto sinceLook = std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(at - p.segmentsSeenAt).count());
            if (strayArrived(*in, p.segmentsSeen, sinceLook))
                probe(*c, now);
            p.segmentsSeen = *in->segmentsIn;
            p.segmentsSeenAt = at;
        }
    }

    // Probed connections go back to their normal keepalive once newcomers have stopped coming from their
    // address for a while. Not as soon as the terminal is heard from: TCP counts that time in ticks of
    // several milliseconds, so something heard just before a probe was due can look heard after it, and
    // going back then would cancel a probe that never left; and the probing goes on anyway, as it is the
    // silence through it that shows a terminal gone.
    //
    // A probed connection found gone (UnansweredProbes transmissions unanswered, no scan waiting) is reset at
    // once, not only when a newcomer takes its place: it frees the place, and its pair of ports. A terminal
    // back from a flicker may connect from the very port pair its old connection had (its network stack, or
    // the router's address translation, starts again from the same port); its SYN then meets the old
    // connection here, whose answer the router drops as not fitting the connection it now knows, and the
    // terminal could wait on that old connection for minutes, its place not needed by any newcomer.
    void settleProbes()
    {
        const auto now = std::chrono::steady_clock::now();
        if (ProbeSchedule::due(probes.strayCheckedAt, now, StrayCheckEvery))
            lookForStraySegments(now);
        const bool lookForGone = ProbeSchedule::due(probes.goneCheckedAt, now, ProbeEvery);
        for (auto &c : slots) {
            if (!c || !c->probing.fast || c->dead)
                continue;
            // Its life is read only when no scan of it waits: such a connection is never taken.
            if (lookForGone && !scanWaiting(*c) && takenAsGone(lifeNow(*c), false, c->probing.timings.unansweredProbes)) {
                platform::net::resetOnClose(c->fd);
                end(*c);
                continue;
            }
            if (now < c->probing.until)
                continue;
            probeAsUsual(c->fd, c->probing);
            c->probing.fast = false;
        }
    }

    // `ceiling` 0: the program has no descriptor to spare, so the newcomer is kept only in the place of
    // another connection.
    void acceptOne(int fd, const sockaddr_in &peer, rlim_t ceiling)
    {
        const std::uint32_t ip = peer.sin_addr.s_addr;
        auto free = std::find_if(slots.begin(), slots.end(), [](const auto &c) { return !c; });
        const admission::Decision decision = admission::admit(admissionTable(), ip, free != slots.end(), rlim_t(fd) >= ceiling);
        if (decision.kind != admission::Decision::Kind::FreePlace) {
            if (decision.kind == admission::Decision::Kind::Refuse || !takePlace(decision.slot, fd)) {
                refuse(fd);
                probeAddress(ip);
                return;
            }
            free = slots.begin() + decision.slot;
        }
        slotsAt[ip].push_back(int(free - slots.begin()));
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->ip = ip;
        c->port = ntohs(peer.sin_port);
        c->number = allocateNumber();
        c->admitted = nextAdmission++;
        scans.open(c->admitted, ip);
        const int flag = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
        c->probing = watchForDeadPeer(fd, deadPeer);
        append(*c, proto::line(proto::Hello, {std::to_string(c->number)}));
        *free = std::move(c);
    }

    // Out of descriptors with a terminal waiting: give up the spare one for a moment to take the terminal's
    // connection, then keep it in the place of a connection of its own address or refuse it. False when
    // there was none to take (or no spare), errno telling why.
    bool admitWithSpare()
    {
        if (spareFd < 0)
            return false;
        ::close(spareFd);
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const int acceptError = errno;
        if (fd >= 0)
            acceptOne(fd, peer, 0);
        spareFd = openSpareDescriptor();
        errno = acceptError;
        return fd >= 0;
    }

    void flush(Connection &c)
    {
        while (!c.out.empty() && !c.dead) {
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.out.erase(0, std::size_t(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                end(c);
            }
        }
    }

    void loop()
    {
        std::vector<pollfd> fds;
        std::vector<int> slotOf;
        char buffer[ReadChunk];
        for (;;) {
            fds.clear();
            slotOf.clear();
            {
                std::lock_guard lock(mutex);
                fds.push_back({wakeFd, POLLIN, 0});
                // Out of descriptors: leave waiting connections in the backlog for a moment instead of
                // spinning on a listener that stays readable.
                const bool acceptPaused = std::chrono::steady_clock::now() < acceptPausedUntil;
                fds.push_back({acceptPaused ? -1 : listenFd, POLLIN, 0});
                for (int i = 0; i < TabSockSlots; ++i) {
                    if (!slots[i])
                        continue;
                    short events = POLLIN;
                    if (!slots[i]->out.empty())
                        events |= POLLOUT;
                    fds.push_back({slots[i]->fd, events, 0});
                    slotOf.push_back(i);
                }
            }
            const int ready = ::poll(fds.data(), fds.size(), 100);
            if (stopRequested.load())
                return;
            if (ready < 0) {
                if (errno != EINTR)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::lock_guard lock(mutex);
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wakeFd, &count, sizeof count);
            }
            if (spareFd < 0)
                spareFd = openSpareDescriptor();
            // Connections admitted from here on were not in this turn's poll.
            const std::uint64_t polled = nextAdmission;
            if (fds[1].revents & POLLIN) {
                const rlim_t ceiling = descriptorCeiling();
                for (int k = 0; k < AcceptsPerTurn; ++k) {
                    sockaddr_in peer{};
                    socklen_t len = sizeof peer;
                    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd >= 0) {
                        acceptOne(fd, peer, ceiling);
                        continue;
                    }
                    if ((errno == EMFILE || errno == ENFILE) && admitWithSpare())
                        continue;
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        acceptPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
                    break;
                }
            }
            for (std::size_t k = 2; k < fds.size(); ++k) {
                const int slot = slotOf[k - 2];
                // A slot emptied or given to a newcomer in this turn: its events were the replaced connection's.
                if (!slots[slot] || slots[slot]->admitted >= polled)
                    continue;
                Connection &c = *slots[slot];
                if (c.dead || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    // The terminal's data has come: nothing sent before is left unanswered.
                    if (const auto info = platform::net::readTcp(c.fd))
                        c.probing.heard = heardFrom(*info);
                    handleInput(c, std::string_view(buffer, std::size_t(n)));
                }
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    end(c);
            }
            settleProbes();
            for (int i = 0; i < TabSockSlots; ++i) {
                if (!slots[i])
                    continue;
                flush(*slots[i]);
                if (slots[i]->dead)
                    closeSlot(i);
            }
        }
    }

    // The connection the caller's next answer for `ip` goes to (see ScanLedger::answer), and the code it
    // answers; none when that answer reaches nobody. An answer delivered marks its terminal in use.
    Connection *answerFor(std::uint32_t ip, std::string &barcode)
    {
        const std::optional<ScanLedger::Delivery> delivery = scans.answer(ip);
        if (!delivery)
            return nullptr;
        const auto held = slotsAt.find(ip);
        if (held == slotsAt.end())
            return nullptr;
        for (const int slot : held->second) {
            Connection &c = *slots[slot];
            if (c.admitted != delivery->connection)
                continue;
            barcode = std::move(delivery->barcode);
            c.use.answered(std::chrono::steady_clock::now());
            return &c;
        }
        return nullptr;
    }
};

TerminalServer::TerminalServer() : m_state(std::make_unique<State>()) {}

TerminalServer::~TerminalServer()
{
    stop();
}

bool TerminalServer::start(const std::string &address, std::uint16_t port)
{
    State &s = *m_state;
    std::lock_guard life(s.lifecycle);
    std::lock_guard lock(s.mutex);
    if (s.running)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        return false;
    }
    s.listenFd = fd;
    s.wakeFd = wake;
    s.spareFd = openSpareDescriptor();
    s.port = ntohs(addr.sin_port);
    s.stopRequested = false;
    s.running = true;
    s.thread = std::thread([&s] { s.loop(); });
    return true;
}

bool TerminalServer::stop()
{
    State &s = *m_state;
    std::lock_guard life(s.lifecycle);
    {
        std::lock_guard lock(s.mutex);
        if (!s.running)
            return true;
        s.stopRequested = true;
        s.wake();
    }
    s.thread.join();
    std::lock_guard lock(s.mutex);
    for (int i = 0; i < TabSockSlots; ++i)
        if (s.slots[i])
            s.closeSlot(i);
    s.scans.clear();
    ::close(s.listenFd);
    ::close(s.wakeFd);
    if (s.spareFd >= 0)
        ::close(s.spareFd);
    s.listenFd = s.wakeFd = s.spareFd = -1;
    s.port = 0;
    s.running = false;
    return true;
}

void TerminalServer::setDeadPeerTimings(const DeadPeerTimings &timings)
{
    std::lock_guard lock(m_state->mutex);
    m_state->deadPeer = timings;
}

bool TerminalServer::running() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

std::uint16_t TerminalServer::port() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->port;
}

std::optional<ScannedBarcode> TerminalServer::receive()
{
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    return s.scans.handOut();
}

void TerminalServer::sendPrice(std::uint32_t ip, std::string_view name, std::string_view price)
{
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!s.running)
        return;
    std::string barcode;
    if (Connection *c = s.answerFor(ip, barcode)) {
        s.append(*c, proto::line(proto::Price, {barcode, proto::field(name, proto::MaxNameBytes), proto::field(price, proto::MaxPriceBytes)}));
        s.wake();
    }
}

void TerminalServer::sendNotFound(std::uint32_t ip)
{
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!s.running)
        return;
    std::string barcode;
    if (Connection *c = s.answerFor(ip, barcode)) {
        s.append(*c, proto::line(proto::NotFound, {barcode}));
        s.wake();
    }
}

void TerminalServer::sendDisplay(std::uint16_t connection, std::string_view line1, std::string_view line2, int seconds)
{
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!s.running)
        return;
    for (auto &c : s.slots) {
        if (!c || c->number != connection)
            continue;
        const std::string time = std::to_string(std::clamp(seconds, 0, proto::MaxDisplaySeconds));
        s.append(*c, proto::line(proto::Message, {time, proto::field(line1, proto::MaxDisplayLineBytes),
                                                  proto::field(line2, proto::MaxDisplayLineBytes)}));
        s.wake();
        return;
    }
}

void TerminalServer::table(TTABSOCK &out) const
{
    const State &s = *m_state;
    std::lock_guard lock(s.mutex);
    out = TTABSOCK{};
    for (int i = 0; i < TabSockSlots; ++i) {
        const Connection *c = s.slots[i].get();
        if (!c || c->dead)
            continue;
        out.TabSock[i] = c->number;
        out.TabIP[i] = c->ip;
        out.NumSockConec = i + 1;
    }
}

} // namespace vp
