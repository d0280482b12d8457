// A full table keeps the terminals in use: eight shops behind their own addresses scan, then one host with
// many addresses fills the server's table with connections that stay idle or send one scan each, connecting
// again as a terminal does whenever it is told BUSY or its connection ends. Whatever the table holds, one
// address holds at most its share. Each case runs in a child process with a network of its own and room for
// both ends of every connection.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "testsupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

using looptest::ipOf;
using looptest::numbersHeld;
namespace proto = vp::protocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *NoRepairMode = "sem modo de reparo do TCP";
constexpr const char *NoRoom = "<limite>";
// The terminals of each shop, all in use.
constexpr int ShopSizes[] = {1, 1, 2, 4, 8, 16, 24, 32};
// The host's connections being opened at once, within the server's listen backlog.
constexpr int HostOpeningAtOnce = 64;
constexpr int HostStaysAtMostS = 40;

std::string shopAddress(std::size_t shop)
{
    return "127.0.3." + std::to_string(shop + 1);
}

int connectionsAt(const vp::TerminalServer &server, const std::string &dotted)
{
    TTABSOCK tab;
    server.table(tab);
    return int(std::count(tab.TabIP, tab.TabIP + TabSockSlots, ipOf(dotted)));
}

int connections(const vp::TerminalServer &server)
{
    TTABSOCK tab;
    server.table(tab);
    return int(std::count_if(tab.TabIP, tab.TabIP + TabSockSlots, [](std::uint32_t ip) { return ip != 0; }));
}

// A host with `addresses` x `perAddress` connections at addresses `net`0.1, `net`0.2, ... that stay idle or,
// with `scans`, send one scan (`SCAN` TAB 0) each once greeted (and, with `scansAgainWhenBusy`, again after a
// pause of 250 to 750 ms while it is told BUSY, as a clerk scans again). Each connection, told BUSY at connect
// or ended, connects again after such a pause. It stays until every connection of it has been greeted, or told BUSY
// twice since the table filled (at most HostStaysAtMostS), then holds what it has until it is destroyed.
class IdleHost
{
public:
    IdleHost(int addresses, int perAddress, bool scans = false, const std::string &net = "127.1.", bool scansAgainWhenBusy = false)
        : m_scans(scans), m_scansAgainWhenBusy(scansAgainWhenBusy)
    {
        for (int a = 0; a < addresses; ++a)
            for (int k = 0; k < perAddress; ++k)
                m_conns.push_back({ipOf(net + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1))});
    }
    ~IdleHost()
    {
        for (const Conn &c : m_conns)
            if (c.fd >= 0)
                ::close(c.fd);
    }
    IdleHost(const IdleHost &) = delete;
    IdleHost &operator=(const IdleHost &) = delete;

    // False when the host left at its time limit, before its connections had all had their tries. With
    // `until`, it goes on trying until that turns true (false when the time limit `staysS` came first).
    bool fill(const vp::TerminalServer &server, const std::function<bool()> &until = {}, int staysS = HostStaysAtMostS)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(staysS);
        std::optional<Clock::time_point> fullSince;
        std::vector<pollfd> fds;
        std::vector<std::size_t> of;
        while (Clock::now() < deadline) {
            const auto now = Clock::now();
            int opening = int(std::count_if(m_conns.begin(), m_conns.end(), [](const Conn &c) { return c.opening; }));
            for (Conn &c : m_conns)
                if (c.fd < 0 && now >= c.retryAt && opening < HostOpeningAtOnce && open(c, server.port()))
                    ++opening;
            for (Conn &c : m_conns)
                if (c.fd >= 0 && c.scanAgainAt && now >= *c.scanAgainAt) {
                    c.scanAgainAt.reset();
                    [[maybe_unused]] const ssize_t sent = ::send(c.fd, "SCAN\t0\n", 7, MSG_NOSIGNAL);
                }
            fds.clear();
            of.clear();
            for (std::size_t i = 0; i < m_conns.size(); ++i)
                if (m_conns[i].fd >= 0) {
                    fds.push_back({m_conns[i].fd, POLLIN, 0});
                    of.push_back(i);
                }
            ::poll(fds.data(), fds.size(), 10);
            for (std::size_t k = 0; k < fds.size(); ++k) {
                Conn &c = m_conns[of[k]];
                if (fds[k].revents) {
                    char buffer[64];
                    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0 && c.opening && std::string_view(buffer, std::size_t(n)).rfind("HELLO", 0) == 0) {
                        c.opening = false;
                        c.greeted = true;
                        if (m_scans) {
                            [[maybe_unused]] const ssize_t sent = ::send(c.fd, "SCAN\t0\n", 7, MSG_NOSIGNAL);
                            ++m_awaiting;
                            c.awaiting = true;
                        }
                    } else if (n > 0 && c.awaiting && std::string_view(buffer, std::size_t(n)).find("NOTFOUND") != std::string_view::npos) {
                        c.awaiting = false;
                        --m_awaiting;
                        ++m_answered;
                    } else if (n > 0 && c.awaiting && m_scansAgainWhenBusy) {
                        c.scanAgainAt = now + std::chrono::milliseconds(m_pause(m_random)); // BUSY
                    } else if (n > 0 && c.opening) {
                        again(c, fullSince.has_value()); // BUSY
                    } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        m_resets += c.greeted;
                        again(c, fullSince.has_value() && c.opening);
                    }
                } else if (c.opening && now - c.openedAt > std::chrono::seconds(5)) {
                    again(c, false);
                }
            }
            if (!fullSince && connections(server) == TabSockSlots)
                fullSince = now;
            if (until) {
                if (until())
                    return true;
                continue;
            }
            if (std::all_of(m_conns.begin(), m_conns.end(), [&](const Conn &c) { return c.greeted || (fullSince && c.refusedSinceFull >= 2); }))
                return true;
        }
        return false;
    }

    int greeted() const
    {
        return int(std::count_if(m_conns.begin(), m_conns.end(), [](const Conn &c) { return c.greeted; }));
    }
    // Its connections that were greeted and later ended: taken for a newcomer of another of its addresses.
    int resets() const { return m_resets; }
    // Its connections greeted and open whose scan has not been answered yet.
    int awaiting() const { return m_awaiting; }
    // Its scans answered so far.
    int answered() const { return m_answered; }

private:
    struct Conn
    {
        std::uint32_t from = 0;
        int fd = -1;
        bool opening = false;
        bool greeted = false;
        bool awaiting = false;
        std::optional<Clock::time_point> scanAgainAt;
        Clock::time_point openedAt{};
        Clock::time_point retryAt{};
        int refusedSinceFull = 0;
    };

    bool open(Conn &c, std::uint16_t port)
    {
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = c.from;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port);
        if (c.fd < 0 || ::bind(c.fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            (::connect(c.fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
            again(c, false);
            return false;
        }
        c.opening = true;
        c.openedAt = Clock::now();
        return true;
    }

    void again(Conn &c, bool refused)
    {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
        c.opening = c.greeted = false;
        m_awaiting -= c.awaiting;
        c.awaiting = false;
        c.scanAgainAt.reset();
        c.refusedSinceFull += refused;
        c.retryAt = Clock::now() + std::chrono::milliseconds(m_pause(m_random));
    }

    std::vector<Conn> m_conns;
    bool m_scans = false;
    bool m_scansAgainWhenBusy = false;
    std::atomic<int> m_resets{0};
    std::atomic<int> m_awaiting{0};
    std::atomic<int> m_answered{0};
    std::mt19937 m_random{20261213};
    std::uniform_int_distribution<int> m_pause{250, 750};
};

// Quelvar looking the scans up, each answered NOTFOUND, while it runs: one every `pollMs` (its poll's 100 ms
// by default), or, AsTheyCome, every scan queued at each turn, a turn every millisecond, as with an ERP that
// answers at once. So they are answered as they come on any machine: one scan a turn would be the machine's
// pace, as a pause of a millisecond lasts tens of them on a busy one (a host's 1,440 scans took a minute).
class Quelvar
{
public:
    static constexpr int AsTheyCome = 0;

    explicit Quelvar(vp::TerminalServer &server, int pollMs = 100) : m_server(server)
    {
        m_thread = std::thread([this, pollMs] {
            while (!m_stop) {
                while (const auto scan = m_server.receive()) {
                    m_server.sendNotFound(scan->ip);
                    if (pollMs != AsTheyCome)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max(pollMs, 1)));
            }
        });
    }
    ~Quelvar() { stop(); }
    Quelvar(const Quelvar &) = delete;
    Quelvar &operator=(const Quelvar &) = delete;

    // Stops polling and answers at once what is still queued.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
        while (const auto scan = m_server.receive())
            m_server.sendNotFound(scan->ip);
    }

private:
    vp::TerminalServer &m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Room for both ends of every connection in the child, beside the server's reserve for the program.
bool roomForEveryConnection()
{
    const rlim_t needed = 4096;
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_max < needed)
        return false;
    lim.rlim_cur = std::max(lim.rlim_cur, needed);
    return ::setrlimit(RLIMIT_NOFILE, &lim) == 0;
}

// The server started, with room for both ends of every connection, and shops of `sizes` terminals at their
// own addresses, each terminal connected and priced; "" when all were (NoRoom without the room).
std::string startWithShops(vp::TerminalServer &server, const std::vector<int> &sizes,
                           std::vector<std::vector<std::unique_ptr<simterm::SimulatedTerminal>>> &shops)
{
    if (!roomForEveryConnection())
        return NoRoom;
    if (!server.start("127.0.0.1", 0))
        return "o servidor não iniciou";
    shops.resize(sizes.size());
    for (std::size_t s = 0; s < shops.size(); ++s) {
        for (int i = 0; i < sizes[s]; ++i) {
            shops[s].push_back(std::make_unique<simterm::SimulatedTerminal>());
            if (!shops[s].back()->connect("127.0.0.1", server.port(), shopAddress(s), 3000))
                return "loja " + std::to_string(s) + ": " + shops[s].back()->error();
        }
        if (const std::string priced = looptest::everyOnePriced(server, shops[s], 100000 + 1000 * int(s)); !priced.empty())
            return "loja " + std::to_string(s) + ": " + priced;
    }
    return {};
}

// Shop terminals no longer on their own connection, seen from both ends, in all and per shop.
int shopTerminalsReset(const vp::TerminalServer &server, std::vector<std::vector<std::unique_ptr<simterm::SimulatedTerminal>>> &shops,
                       std::string &perShop)
{
    const std::vector<int> held = numbersHeld(server);
    int reset = 0;
    for (auto &shop : shops) {
        int here = 0;
        for (auto &t : shop) {
            t->readLine(0);
            here += !t->connected() || !std::binary_search(held.begin(), held.end(), int(t->connectionNumber()));
        }
        perShop += (perShop.empty() ? "" : ", ") + std::to_string(here) + " de " + std::to_string(shop.size());
        reset += here;
    }
    return reset;
}

struct HostCase
{
    const char *name;
    int addresses;
    int perAddress;
    // Each connection of the host sends one scan once greeted; Quelvar looks them up meanwhile.
    bool scans = false;
};

std::string hostBesideShops(const HostCase &c)
{
    vp::TerminalServer server;
    std::vector<std::vector<std::unique_ptr<simterm::SimulatedTerminal>>> shops;
    if (const std::string error = startWithShops(server, std::vector<int>(std::begin(ShopSizes), std::end(ShopSizes)), shops);
        !error.empty())
        return error;
    IdleHost host(c.addresses, c.perAddress, c.scans);
    Quelvar quelvar(server);
    const bool settled = host.fill(server);
    quelvar.stop();
    std::string perShop;
    const int reset = shopTerminalsReset(server, shops, perShop);
    std::fprintf(stderr, "%s: terminais das lojas fechados: %d (%s); o host foi saudado em %d conexões, %d delas tomadas "
                 "por outras suas%s\n",
                 c.name, reset, perShop.c_str(), host.greeted(), host.resets(), settled ? "" : " (limite de tempo)");
    std::string out = "terminais das lojas fechados: " + std::to_string(reset);
    if (connections(server) != TabSockSlots)
        out += " | tabela com " + std::to_string(connections(server)) + " conexões";
    for (std::size_t s = 0; s < shops.size() && reset == 0; ++s)
        if (const std::string priced = looptest::everyOnePriced(server, shops[s], 200000 + 1000 * int(s)); !priced.empty())
            out += " | loja " + std::to_string(s) + ": " + priced;
    // A terminal at a new address is greeted at once beside an idle host. (A host whose scans were answered
    // holds terminals in use as far as the server can tell, a few not in use scattered over its addresses:
    // a new address gets a place beside it only as PROTOCOL.md says, not at once.)
    simterm::SimulatedTerminal fresh;
    if (!c.scans)
        out += fresh.connect("127.0.0.1", server.port(), "127.0.9.9", 3000) ? " | novo endereço saudado"
                                                                            : " | novo endereço: " + fresh.error();
    // The terminal of the smallest shop loses its power and boots: beside an idle host it is greeted at once,
    // beside its old connection. A host whose scans were answered holds terminals in use as far as the server
    // can tell, and none of their places is taken: the terminal is told BUSY once, which has its old
    // connection probed and found dead, and its next try is greeted in that one's place.
    if (!shops[0][0]->vanish())
        return NoRepairMode;
    simterm::SimulatedTerminal &rebooted = *shops[0][0];
    const bool greeted = c.scans ? rebooted.connectRetryingBusy("127.0.0.1", server.port(), shopAddress(0), 5000)
                                 : rebooted.connect("127.0.0.1", server.port(), shopAddress(0), 3000);
    out += greeted ? " | terminal reiniciado saudado" : " | terminal reiniciado: " + rebooted.error();
    return out;
}

TEST(SharedTable, AHostFillingTheTableWithIdleConnectionsResetsNoTerminalInUse)
{
    const HostCase cases[] = {{"40 x 32", 40, 32}, {"120 x 12", 120, 12}, {"40 x 32, uma leitura cada", 40, 32, true},
                              {"120 x 12, uma leitura cada", 120, 12, true}};
    std::vector<std::function<std::string()>> bodies;
    for (const HostCase &c : cases)
        bodies.push_back([c] { return hostBesideShops(c); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies, 120);
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoRepairMode || *s == NoRoom; }))
        GTEST_SKIP() << "no private network namespace with TCP repair mode, or not enough open files, can be had here; "
                        "a host filling the table beside shops in use is not tested";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*seen[i], cases[i].scans ? "terminais das lojas fechados: 0 | terminal reiniciado saudado"
                                           : "terminais das lojas fechados: 0 | novo endereço saudado | terminal reiniciado saudado")
            << cases[i].name;
}

// A full table: a host at 62 addresses with 16 idle connections each, and shops of 24 and 4 terminals in use.
// One more address opens 200 connections, each sending one scan, which Quelvar looks up and answers as they
// come (at once: an ERP that answers fast, or a long run, makes them all terminals in use): however many of
// them are in use, that address holds at most its share, and no shop terminal is reset.
std::string oneAddressBesideAFullTable()
{
    vp::TerminalServer server;
    std::vector<std::vector<std::unique_ptr<simterm::SimulatedTerminal>>> shops;
    if (const std::string error = startWithShops(server, {24, 4}, shops); !error.empty())
        return error;
    IdleHost host(62, 16);
    if (!host.fill(server))
        return "o host não se conectou";
    IdleHost one(1, 200, true, "127.2.");
    Quelvar quelvar(server, Quelvar::AsTheyCome);
    const bool settled = one.fill(server);
    quelvar.stop();
    const int held = connectionsAt(server, "127.2.0.1");
    std::string perShop;
    const int reset = shopTerminalsReset(server, shops, perShop);
    std::fprintf(stderr, "um endereço com 200 conexões numa tabela cheia: fica com %d (saudado %d vezes%s); terminais das "
                 "lojas fechados: %d (%s)\n",
                 held, one.greeted() + one.resets(), settled ? "" : ", limite de tempo", reset, perShop.c_str());
    std::string out = held <= int(proto::MaxConnectionsPerAddress) ? "no máximo 32 conexões" : std::to_string(held) + " conexões";
    out += " | terminais das lojas fechados: " + std::to_string(reset);
    for (std::size_t s = 0; s < shops.size() && reset == 0; ++s)
        if (const std::string priced = looptest::everyOnePriced(server, shops[s], 200000 + 1000 * int(s)); !priced.empty())
            out += " | loja " + std::to_string(s) + ": " + priced;
    return out;
}

TEST(SharedTable, OneAddressHoldsNoMoreThanItsShareOfAFullTable)
{
    const std::optional<std::string> seen = testsupport::inPrivateNetwork(oneAddressBesideAFullTable);
    if (!seen || *seen == NoRoom)
        GTEST_SKIP() << "no private network namespace, or not enough open files, can be had here; one address in a "
                        "full table is not tested";
    EXPECT_EQ(*seen, "no máximo 32 conexões | terminais das lojas fechados: 0");
}

// Shops of 1, 1, 2, 4, 8, 16, 24 and 32 terminals whose terminals keep scanning, each every few seconds, beside
// a host whose connections each send one scan once greeted and connect again whenever told BUSY or ended, as
// terminals do. Quelvar answers every scan as it comes, so the host's connections are all in use as far as
// the server can tell, and the table, past its places, must refuse someone. Once every scan of the host has
// been answered, for SteadyWatchS: no shop terminal loses its connection, none of their scans goes
// unanswered. The connections idle since their one scan are those that give way.
constexpr int ShopScansEveryMs[] = {2000, 4000};
constexpr int ShopScanWithinMs = 10000;
constexpr int SteadyWatchS = 30;
// The host's scans are answered at the pace the machine allows: it is waited for while they are, until none
// has been answered for HostQuietS (a host that no longer gets in), or HostSettlesWithinS have passed.
constexpr int HostQuietS = 15;
constexpr int HostSettlesWithinS = 120;

struct ShopTally
{
    std::atomic<int> scans{0};
    std::atomic<int> lost{0};
    std::atomic<int> reconnected{0};
};

std::string scanningShopsBesideAnsweredHost(const HostCase &c)
{
    vp::TerminalServer server;
    std::vector<std::vector<std::unique_ptr<simterm::SimulatedTerminal>>> shops;
    if (const std::string error = startWithShops(server, std::vector<int>(std::begin(ShopSizes), std::end(ShopSizes)), shops);
        !error.empty())
        return error;
    Quelvar quelvar(server, Quelvar::AsTheyCome);
    std::atomic<bool> stop{false}, watching{false};
    std::atomic<int> scannedAgain{0};
    ShopTally before, steady;
    std::vector<std::thread> scanning;
    for (std::size_t s = 0; s < shops.size(); ++s)
        for (std::size_t i = 0; i < shops[s].size(); ++i)
            scanning.emplace_back([&, s, i] {
                simterm::SimulatedTerminal &t = *shops[s][i];
                std::mt19937 random(std::uint32_t(s * 100 + i));
                std::uniform_int_distribution<int> pause(ShopScansEveryMs[0], ShopScansEveryMs[1]);
                for (int k = 1; !stop; ++k) {
                    const auto next = Clock::now() + std::chrono::milliseconds(pause(random));
                    while (!stop && Clock::now() < next)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (stop)
                        return;
                    ShopTally &tally = watching ? steady : before;
                    simterm::SimulatedTerminal::ScanEvents events;
                    events.greeted = [&] { ++tally.reconnected; };
                    const std::string code = "78" + std::to_string(s * 100 + i) + "0" + std::to_string(k);
                    const auto outcome = t.scanAndAwait(code, ShopScanWithinMs, events);
                    ++tally.scans;
                    tally.lost += !outcome.answer || simterm::SimulatedTerminal::refuses(*outcome.answer);
                    scannedAgain += k == 1;
                }
            });
    // The shops' terminals have each scanned again before the host comes: they keep scanning.
    const int terminals = int(std::accumulate(std::begin(ShopSizes), std::end(ShopSizes), 0));
    looptest::waitUntil([&] { return scannedAgain == terminals; }, 2 * ShopScansEveryMs[1] + ShopScanWithinMs);
    IdleHost host(c.addresses, c.perAddress, true, "127.1.", true);
    std::thread hostThread([&] { host.fill(server, [&] { return stop.load(); }, 180); });
    // Every scan of the host answered, with the table full.
    const auto hostStart = Clock::now();
    auto answeredAt = hostStart;
    int answered = 0;
    bool settled = false;
    looptest::waitUntil([&] {
        if (connections(server) == TabSockSlots && host.awaiting() == 0)
            return settled = true;
        if (const int now = host.answered(); now != answered) {
            answered = now;
            answeredAt = Clock::now();
        }
        return Clock::now() - answeredAt > std::chrono::seconds(HostQuietS);
    }, HostSettlesWithinS * 1000);
    const double settledS = std::chrono::duration<double>(Clock::now() - hostStart).count();
    const int hostAnswered = host.answered();
    watching = true;
    const auto watchStart = Clock::now();
    looptest::waitUntil([&] { return steady.lost > 0 || steady.reconnected > 0; }, SteadyWatchS * 1000);
    const double watchedS = std::chrono::duration<double>(Clock::now() - watchStart).count();
    stop = true;
    for (auto &t : scanning)
        t.join();
    hostThread.join();
    quelvar.stop();
    std::fprintf(stderr,
                 "%s, lojas lendo a cada 2 a 4 s: %s em %.1f s (%d leituras do host respondidas); antes, %d leituras, %d "
                 "perdidas, %d reconexões; em %.1f s de regime, %d leituras, %d perdidas, %d reconexões; o host teve %d "
                 "conexões tomadas\n",
                 c.name, settled ? "todas as leituras do host respondidas" : "o host não assentou", settledS, hostAnswered,
                 before.scans.load(),
                 before.lost.load(), before.reconnected.load(), watchedS, steady.scans.load(), steady.lost.load(),
                 steady.reconnected.load(), host.resets());
    if (!settled)
        return "o host não assentou";
    return "terminais das lojas reconectados: " + std::to_string(steady.reconnected.load()) +
           ", leituras perdidas: " + std::to_string(steady.lost.load());
}

TEST(SharedTable, ShopTerminalsThatKeepScanningKeepTheirPlacesBesideAHostWhoseScansWereAnswered)
{
    const HostCase cases[] = {{"40 x 32, uma leitura cada", 40, 32, true}, {"120 x 12, uma leitura cada", 120, 12, true}};
    std::vector<std::function<std::string()>> bodies;
    for (const HostCase &c : cases)
        bodies.push_back([c] { return scanningShopsBesideAnsweredHost(c); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies,
        HostSettlesWithinS + 2 * SteadyWatchS + 60);
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoRoom; }))
        GTEST_SKIP() << "no private network namespace, or not enough open files, can be had here; shops scanning beside "
                        "a host whose scans were answered are not tested";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*seen[i], "terminais das lojas reconectados: 0, leituras perdidas: 0") << cases[i].name;
}

} // namespace
