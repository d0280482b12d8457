#include "priceterminal/vp/TerminalServer.h"

#include "platform/net/TcpLink.h"
#include "priceterminal/vp/Admission.h"
#include "priceterminal/vp/PeerWatch.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/ScanLedger.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The rules this server keeps are stated in src/priceterminal/PROTOCOL.md; the measurements behind its
// numbers are in bench/quelvar/NOTES.md.
namespace vp {
namespace {

namespace proto = vp::protocol;
using Clock = std::chrono::steady_clock;

// Bytes read from one terminal per turn of the loop, so a terminal that floods cannot starve the others.
constexpr std::size_t ReadChunk = 4096;
// Connections accepted per turn of the loop.
constexpr int AcceptsPerTurn = 64;
// How long the loop waits for something to happen: also the step of its housekeeping.
constexpr int PollMs = 100;
// An address whose newcomer was told BUSY has its connections probed again at most this often, so a host
// that keeps connecting costs the server little.
constexpr auto ProbeEvery = std::chrono::seconds(1);
// How long probing lasts after its last cause (a newcomer told BUSY, a segment TCP did not take): longer
// than the longest pause a terminal makes between two tries, or it would start again from nothing each try.
constexpr auto ProbingOutlastsBusy = std::chrono::seconds(10);
// How often every connection is looked at, in one reading of what TCP tells of it: for segments TCP received
// but did not take, and, while it is probed, for its terminal gone.
constexpr auto LookEvery = std::chrono::seconds(1);

// One terminal's connection, by concern.
struct Connection
{
    // The link: its descriptor, the number Quelvar knows it by, the terminal's address and port, and its name
    // in the scan ledger (never given twice; also its order of admission, lower being older).
    int fd = -1;
    std::uint16_t number = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    ScanLedger::ConnectionId id = 0;
    bool ending = false;      // closed at the end of this turn of the loop
    proto::LineReader reader; // what the terminal sends
    std::string out;          // what the server sent that the terminal has not taken yet
    admission::Use use;       // how much its terminal is in use
    Probing probing;          // what TCP is asked, and has told, of its terminal
};

// The table of clients: a connection per slot (the slots are those of the library's connection table), the
// slots each address holds, and the numbers and ids given out.
struct ClientTable
{
    std::array<std::unique_ptr<Connection>, TabSockSlots> slots;
    admission::SlotsByAddress slotsAt;
    std::uint16_t nextNumber = 1;
    ScanLedger::ConnectionId nextId = 1;

    // The lowest free slot; -1 when the table is full.
    int freeSlot() const
    {
        const auto free = std::find_if(slots.begin(), slots.end(), [](const auto &c) { return !c; });
        return free == slots.end() ? -1 : int(free - slots.begin());
    }

    std::uint16_t allocateNumber()
    {
        return nextConnectionNumber(nextNumber, [this](std::uint16_t n) {
            return std::any_of(slots.begin(), slots.end(), [n](const auto &c) { return c && c->number == n; });
        });
    }

    // The connection of `ip` named `id` in the ledger; none when it has closed.
    Connection *find(std::uint32_t ip, ScanLedger::ConnectionId id)
    {
        const auto held = slotsAt.find(ip);
        if (held != slotsAt.end())
            for (const int slot : held->second)
                if (slots[slot]->id == id)
                    return slots[slot].get();
        return nullptr;
    }

    template<typename F>
    void forEach(F &&f)
    {
        for (auto &c : slots)
            if (c)
                f(*c);
    }
};

// The descriptors of the server itself.
struct Listener
{
    int listenFd = -1;
    int wakeFd = -1; // written by the public operations to wake the network thread
    // Kept open only to be given up when accept() finds no descriptor left: closing it lets the server take
    // the waiting connection and refuse it, instead of leaving the terminal without an answer.
    int spareFd = -1;
    std::uint16_t port = 0;
    // Out of descriptors: waiting connections are left in the backlog for a moment, instead of spinning on a
    // listener that stays readable.
    Clock::time_point pausedUntil{};
};

// The descriptors one turn of the loop waits on: the wake-up, the listener, then one per slot in use.
struct PollSet
{
    std::vector<pollfd> fds;
    std::vector<int> slotOf;
    // Connections admitted during the turn (an id from this one on) were not in its poll.
    ScanLedger::ConnectionId firstUnpolled = 0;

    bool woken() const { return fds[0].revents & POLLIN; }
    bool newcomersWaiting() const { return fds[1].revents & POLLIN; }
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

int openSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The one line a connection the server does not keep receives, before it is closed.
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

// One network thread does all the socket work; the public operations take the one lock and wake it.
struct TerminalServer::State
{
    // Held through a whole start or stop, so two callers never both start or both join the network thread.
    std::mutex lifecycle;
    mutable std::mutex mutex; // everything below
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    bool running = false;

    Listener listener;
    ClientTable table;
    ScanLedger scans;
    DeadPeerTimings deadPeer; // for the connections admitted from now on
    ProbeSchedule probes;

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(listener.wakeFd, &one, sizeof one);
    }

    // --- one connection ---

    bool scanWaiting(const Connection &c) const { return scans.waiting(c.id); }

    // Closed at the end of this turn of the loop; its scans are answered no more.
    void end(Connection &c)
    {
        c.ending = true;
        scans.end(c.id);
    }

    // What TCP has seen of the connection's terminal, by `reading`; the counts to remember are kept.
    static PeerLife lifeFrom(Connection &c, const std::optional<platform::net::TcpReading> &reading)
    {
        const PeerLife life = lifeOf(reading, c.probing.heard);
        c.probing.heard = life.heard;
        return life;
    }

    static PeerLife lifeNow(Connection &c) { return lifeFrom(c, platform::net::readTcp(c.fd)); }

    void send(Connection &c, const std::string &line)
    {
        if (c.ending)
            return;
        if (c.out.size() + line.size() > proto::MaxUnreadReplyBytes) {
            end(c); // a terminal that does not read its replies
            return;
        }
        c.out += line;
    }

    // What a terminal sent, read as requests: each scan queued or told BUSY, each line not understood ERR.
    void handleInput(Connection &c, std::string_view bytes)
    {
        for (proto::Request &request : c.reader.read(bytes)) {
            if (!request.isScan())
                send(c, proto::line(proto::Error, {request.error}));
            else if (!scans.take(c.id, {std::move(request.barcode), c.ip, c.port, c.number}))
                send(c, proto::line(proto::Busy));
        }
    }

    void flush(Connection &c)
    {
        while (!c.out.empty() && !c.ending) {
            const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                c.out.erase(0, std::size_t(n));
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            else if (!(n < 0 && errno == EINTR))
                end(c);
        }
    }

    // Forgets the connection in `slot` and closes its descriptor.
    void closeSlot(int slot)
    {
        Connection &c = *table.slots[slot];
        if (c.fd >= 0)
            ::close(c.fd);
        scans.close(c.id);
        if (const auto it = table.slotsAt.find(c.ip); it != table.slotsAt.end()) {
            std::erase(it->second, slot);
            if (it->second.empty()) {
                table.slotsAt.erase(it);
                probes.addressProbedAt.erase(c.ip);
            }
        }
        table.slots[slot].reset();
    }

    // --- admission ---

    admission::Table admissionTable()
    {
        return {table.slotsAt,
                [this](int slot) {
                    const Connection &c = *table.slots[slot];
                    return admission::Seat{c.ending, c.use, c.probing.timings.unansweredProbes};
                },
                [this](int slot) { return scanWaiting(*table.slots[slot]); },
                [this](int slot) { return lifeNow(*table.slots[slot]); }};
    }

    // Resets the connection in `slot` and moves the newcomer onto its descriptor number, which lies below the
    // ceiling and is never free for another thread to take in between. False when the move failed.
    bool takePlace(int slot, int &fd)
    {
        Connection &old = *table.slots[slot];
        platform::net::resetOnClose(old.fd);
        if (::dup3(fd, old.fd, O_CLOEXEC) < 0)
            return false;
        ::close(fd);
        fd = old.fd;
        old.fd = -1;
        closeSlot(slot);
        return true;
    }

    // `ceiling` 0: the program has no descriptor to spare, so the newcomer is kept only in another's place.
    void acceptOne(int fd, const sockaddr_in &peer, rlim_t ceiling)
    {
        const std::uint32_t ip = peer.sin_addr.s_addr;
        int slot = table.freeSlot();
        const admission::Decision decision = admission::admit(admissionTable(), ip, slot >= 0, rlim_t(fd) >= ceiling);
        if (decision.kind != admission::Decision::Kind::FreePlace) {
            if (decision.kind == admission::Decision::Kind::Refuse || !takePlace(decision.slot, fd)) {
                refuse(fd);
                probeAddress(ip);
                return;
            }
            slot = decision.slot;
        }
        table.slotsAt[ip].push_back(slot);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->ip = ip;
        c->port = ntohs(peer.sin_port);
        c->number = table.allocateNumber();
        c->id = table.nextId++;
        scans.open(c->id, ip);
        const int flag = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
        c->probing = watchForDeadPeer(fd, deadPeer);
        send(*c, proto::line(proto::Hello, {std::to_string(c->number)}));
        table.slots[slot] = std::move(c);
    }

    // Out of descriptors with a terminal waiting: give up the spare one for a moment to take the terminal's
    // connection, then keep it in the place of another or refuse it. False when there was none to take (or no
    // spare), errno telling why.
    bool admitWithSpare()
    {
        if (listener.spareFd < 0)
            return false;
        ::close(listener.spareFd);
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(listener.listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const int acceptError = errno;
        if (fd >= 0)
            acceptOne(fd, peer, 0);
        listener.spareFd = openSpareDescriptor();
        errno = acceptError;
        return fd >= 0;
    }

    // --- probing ---

    // A newcomer from `ip` was told BUSY: the address's connections are probed, for as long as newcomers keep
    // coming, so that a newcomer's next try finds the place of one found gone.
    void probeAddress(std::uint32_t ip)
    {
        const auto held = table.slotsAt.find(ip);
        if (held == table.slotsAt.end())
            return;
        const auto now = Clock::now();
        if (!ProbeSchedule::due(probes.addressProbedAt[ip], now, ProbeEvery))
            return;
        for (const int slot : held->second)
            probe(*table.slots[slot], now);
    }

    // Probes `c` a probe a second until ProbingOutlastsBusy after `now`; not one with a scan waiting, whose
    // terminal has been heard from.
    void probe(Connection &c, Clock::time_point now)
    {
        if (c.ending || scanWaiting(c))
            return;
        // Set once: setting the idle time again would restart the keepalive timer.
        if (!c.probing.fast) {
            probeFast(c.fd);
            c.probing.fast = true;
        }
        c.probing.until = now + ProbingOutlastsBusy;
    }

    // A connection that received a segment its TCP took as nothing is probed: most likely a terminal back from
    // a power flicker connecting again from the very port pair, which nothing else would show (PROTOCOL.md,
    // "Finding a terminal gone"). `in` was read at `at`.
    void lookForStraySegments(Connection &c, const std::optional<platform::net::TcpReading> &in, Clock::time_point at,
                              Clock::time_point now)
    {
        if (!in || !in->segmentsIn)
            return;
        Probing &p = c.probing;
        const auto sinceLook = std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(at - p.segmentsSeenAt).count());
        if (strayArrived(*in, p.segmentsSeen, sinceLook))
            probe(c, now);
        p.segmentsSeen = *in->segmentsIn;
        p.segmentsSeenAt = at;
    }

    // A probed connection taken as gone, by `reading`, is reset at once, not only when a newcomer needs its
    // place: that frees its pair of ports for a terminal connecting again from them. Its life is read only when
    // no scan of it waits: such a connection is never taken.
    bool resetIfGone(Connection &c, const std::optional<platform::net::TcpReading> &reading)
    {
        if (!c.probing.fast || scanWaiting(c) || !takenAsGone(lifeFrom(c, reading), false, c.probing.timings.unansweredProbes))
            return false;
        platform::net::resetOnClose(c.fd);
        end(c);
        return true;
    }

    // Probing ends only when its time is up, not when the terminal is heard from: TCP's clock ticks in
    // milliseconds, and going back early could cancel a probe that never left; it is the silence through the
    // probing that shows a terminal gone.
    static void endProbingWhenDue(Connection &c, Clock::time_point now)
    {
        if (!c.probing.fast || now < c.probing.until)
            return;
        probeAsUsual(c.fd, c.probing);
        c.probing.fast = false;
    }

    // --- the loop, step by step ---

    void buildPollSet(PollSet &set)
    {
        set.fds.clear();
        set.slotOf.clear();
        std::lock_guard lock(mutex);
        set.fds.push_back({listener.wakeFd, POLLIN, 0});
        const bool acceptPaused = Clock::now() < listener.pausedUntil;
        set.fds.push_back({acceptPaused ? -1 : listener.listenFd, POLLIN, 0});
        for (int i = 0; i < TabSockSlots; ++i) {
            const Connection *c = table.slots[i].get();
            if (!c)
                continue;
            set.fds.push_back({c->fd, short(c->out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
            set.slotOf.push_back(i);
        }
    }

    void takeWakeUps(const PollSet &set)
    {
        if (set.woken()) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(listener.wakeFd, &count, sizeof count);
        }
        if (listener.spareFd < 0)
            listener.spareFd = openSpareDescriptor();
    }

    void acceptNewcomers()
    {
        const rlim_t ceiling = descriptorCeiling();
        for (int k = 0; k < AcceptsPerTurn; ++k) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept4(listener.listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                acceptOne(fd, peer, ceiling);
                continue;
            }
            if ((errno == EMFILE || errno == ENFILE) && admitWithSpare())
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                listener.pausedUntil = Clock::now() + std::chrono::milliseconds(100);
            return;
        }
    }

    void readTerminals(const PollSet &set, char (&buffer)[ReadChunk])
    {
        for (std::size_t k = 2; k < set.fds.size(); ++k) {
            Connection *c = table.slots[set.slotOf[k - 2]].get();
            // A slot emptied or given to a newcomer in this turn: its events were the replaced connection's.
            if (!c || c->id >= set.firstUnpolled || c->ending || !(set.fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                // The terminal's data has come: nothing sent before is left unanswered.
                if (const auto info = platform::net::readTcp(c->fd))
                    c->probing.heard = heardFrom(*info);
                handleInput(*c, std::string_view(buffer, std::size_t(n)));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                end(*c);
            }
        }
    }

    // What runs at a fixed rate, whatever comes in: every connection looked at, once a second, in one reading
    // of TCP; and the probing whose time is up ended.
    void housekeeping()
    {
        const auto now = Clock::now();
        const bool look = ProbeSchedule::due(probes.lookedAt, now, LookEvery);
        table.forEach([&](Connection &c) {
            if (c.ending)
                return;
            if (look) {
                const auto at = Clock::now();
                const std::optional<platform::net::TcpReading> reading = platform::net::readTcp(c.fd);
                lookForStraySegments(c, reading, at, now);
                if (resetIfGone(c, reading))
                    return;
            }
            endProbingWhenDue(c, now);
        });
    }

    // Sends what waits, and closes the connections that ended: the one place where they close.
    void flushAndReap()
    {
        for (int i = 0; i < TabSockSlots; ++i) {
            if (!table.slots[i])
                continue;
            flush(*table.slots[i]);
            if (table.slots[i]->ending)
                closeSlot(i);
        }
    }

    void loop()
    {
        PollSet set;
        char buffer[ReadChunk];
        for (;;) {
            buildPollSet(set);
            const int ready = ::poll(set.fds.data(), set.fds.size(), PollMs);
            if (stopRequested.load())
                return;
            if (ready < 0) {
                if (errno != EINTR)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::lock_guard lock(mutex);
            takeWakeUps(set);
            set.firstUnpolled = table.nextId;
            if (set.newcomersWaiting())
                acceptNewcomers();
            readTerminals(set, buffer);
            housekeeping();
            flushAndReap();
        }
    }

    // --- the operations' side ---

    // Answers the oldest scan handed out for `ip` with the line `lineFor` makes of that scan's code; nothing is
    // sent when that scan's terminal has left. An answer delivered marks its terminal in use.
    template<typename LineFor>
    void answer(std::uint32_t ip, const LineFor &lineFor)
    {
        std::lock_guard lock(mutex);
        if (!running)
            return;
        const std::optional<ScanLedger::Delivery> delivery = scans.answer(ip);
        Connection *c = delivery ? table.find(ip, delivery->connection) : nullptr;
        if (!c)
            return;
        c->use.answered(Clock::now());
        send(*c, lineFor(delivery->barcode));
        wake();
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
    s.listener.listenFd = fd;
    s.listener.wakeFd = wake;
    s.listener.spareFd = openSpareDescriptor();
    s.listener.port = ntohs(addr.sin_port);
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
        if (s.table.slots[i])
            s.closeSlot(i);
    s.scans.clear();
    ::close(s.listener.listenFd);
    ::close(s.listener.wakeFd);
    if (s.listener.spareFd >= 0)
        ::close(s.listener.spareFd);
    s.listener = Listener{};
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
    return m_state->listener.port;
}

std::optional<ScannedBarcode> TerminalServer::receive()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->scans.handOut();
}

void TerminalServer::sendPrice(std::uint32_t ip, std::string_view name, std::string_view price)
{
    m_state->answer(ip, [&](std::string_view code) {
        return proto::line(proto::Price, {code, proto::field(name, proto::MaxNameBytes), proto::field(price, proto::MaxPriceBytes)});
    });
}

void TerminalServer::sendNotFound(std::uint32_t ip)
{
    m_state->answer(ip, [](std::string_view code) { return proto::line(proto::NotFound, {code}); });
}

void TerminalServer::sendDisplay(std::uint16_t connection, std::string_view line1, std::string_view line2, int seconds)
{
    State &s = *m_state;
    std::lock_guard lock(s.mutex);
    if (!s.running)
        return;
    for (auto &c : s.table.slots) {
        if (!c || c->number != connection)
            continue;
        const std::string time = std::to_string(std::clamp(seconds, 0, proto::MaxDisplaySeconds));
        s.send(*c, proto::line(proto::Message, {time, proto::field(line1, proto::MaxDisplayLineBytes),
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
        const Connection *c = s.table.slots[i].get();
        if (!c || c->ending)
            continue;
        out.TabSock[i] = c->number;
        out.TabIP[i] = c->ip;
        out.NumSockConec = i + 1;
    }
}

} // namespace vp
