// Terminals that vanish without a word (a power cut, a pulled cable): their connections end with neither FIN
// nor RST, so only the server itself can find them dead. Each test runs in a child process with a network of
// its own, where it may close a connection in TCP repair mode and take its loopback link down.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "relayedlink.h"
#include "testsupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using looptest::ipOf;
using looptest::numbersHeld;
using looptest::numbersOf;
using looptest::waitUntil;
namespace proto = vp::protocol;

namespace {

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

using testsupport::inPrivateNetwork;
using testsupport::setLoopbackUp;

constexpr const char *NoRepairMode = "sem modo de reparo do TCP";

// One scan of `terminal` answered with a price: "" when its own answer came, else what it got.
// `port`, when given, receives the terminal's TCP port as the server saw it.
std::string pricedOnce(vp::TerminalServer &server, simterm::SimulatedTerminal &terminal, const std::string &code,
                       std::uint16_t *port = nullptr)
{
    if (!terminal.scan(code))
        return "leitura não enviada";
    std::optional<vp::ScannedBarcode> scan;
    if (!waitUntil([&] { return (scan = server.receive()).has_value(); }))
        return "a leitura não chegou";
    if (port)
        *port = scan->port;
    server.sendPrice(scan->ip, "PRODUTO " + code, "R$ 1.00");
    const auto line = terminal.readLine(3000);
    const std::string expected = "PRICE\t" + code + "\tPRODUTO " + code + "\tR$ 1.00";
    return line == expected ? "" : "recebeu " + line.value_or("<nada>");
}

// A terminal at its own address scans, gets its price and loses its power, again and again: each boot is
// greeted and priced, also once the old connections left behind fill the address's share. Told BUSY then,
// it connects again after a pause, as PROTOCOL.md says; meanwhile the server has found the old connections
// dead.
TEST(VanishedTerminal, ATerminalBackFromAPowerCutIsServedEveryTime)
{
    const std::optional<std::string> seen = inPrivateNetwork([] {
        vp::TerminalServer server;
        if (!server.start("127.0.0.1", 0))
            return std::string("o servidor não iniciou");
        std::string out;
        const int boots = int(proto::MaxConnectionsPerAddress) + 10;
        // The TCP ports of the connections earlier boots left behind.
        std::set<std::uint16_t> leftBehind;
        for (int boot = 1; boot <= boots; ++boot) {
            const std::string name = "boot " + std::to_string(boot) + ": ";
            simterm::SimulatedTerminal terminal;
            const bool full = leftBehind.size() >= proto::MaxConnectionsPerAddress;
            // Told BUSY while the probes find the old connections dead, it tries again after random pauses that
            // widen (up to 4 s): a few tries, not one, so the bound leaves room for them.
            if (!terminal.connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 10000)) {
                out += name + terminal.error() + "\n";
                continue;
            }
            std::uint16_t port = 0;
            if (const std::string got = pricedOnce(server, terminal, "789" + std::to_string(100000 + boot), &port); !got.empty())
                out += name + got + "\n";
            // Nothing told the server of the earlier boots: their connections stay until it needs the place.
            // Then the probes it sends find all of them dead within moments, and the count starts again. (A
            // boot that happens to connect from the port of one of them ends that one at once: its connection
            // request meets the old connection, which the terminal then resets.)
            if (full && leftBehind.count(port) == 0)
                leftBehind.clear();
            leftBehind.erase(port);
            const int expected = int(leftBehind.size()) + 1;
            int held = connectionsAt(server, "127.0.0.2");
            if (full)
                waitUntil([&] { return (held = connectionsAt(server, "127.0.0.2")) == expected; });
            if (held != expected)
                out += name + std::to_string(held) + " conexões\n";
            if (!terminal.vanish())
                return std::string(NoRepairMode);
            leftBehind.insert(port);
        }
        return out.empty() ? std::string("todos servidos") : out;
    });
    if (!seen || *seen == NoRepairMode)
        GTEST_SKIP() << "no private network namespace with TCP repair mode can be made here (unshare of the network "
                        "refused, or TCP_REPAIR not allowed); a terminal back from a power cut is not tested";
    EXPECT_EQ(*seen, "todos servidos");
}

// Terminals behind one address (a NAT router): the last ones to connect lose their power and boot again,
// beside the others that stay on, or all of them, several times in a row. Each connects again as PROTOCOL.md
// says (told BUSY, it tries again after a pause), as does any terminal whose connection ends; each boot must
// be greeted within a few seconds. After each boot every terminal scans and is priced, round after round
// until a round in which no connection was found gone: the server must have closed no live terminal's
// connection to make room, only connections the reboots left behind (those it needed the places of).
struct RebootCase
{
    int terminals;
    int rebooting;
    int times;
};

constexpr int BootServedWithinMs = 5000;

std::string rebootBesideLiveOnes(const RebootCase &c)
{
    vp::TerminalServer server;
    if (!server.start("127.0.0.1", 0))
        return "o servidor não iniciou";
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
    for (int i = 0; i < c.terminals; ++i) {
        shop.push_back(std::make_unique<simterm::SimulatedTerminal>());
        if (!shop.back()->connect("127.0.0.1", server.port(), "127.0.0.2", 3000))
            return "terminal " + std::to_string(i) + ": " + shop.back()->error();
    }
    const int live = c.terminals - c.rebooting;
    int reset = 0;
    long long slowest = 0;
    for (int time = 0; time < c.times; ++time) {
        for (int i = live; i < c.terminals; ++i)
            if (!shop[std::size_t(i)]->vanish())
                return NoRepairMode;
        const auto boot = std::chrono::steady_clock::now();
        for (int i = live; i < c.terminals; ++i)
            if (!shop[std::size_t(i)]->connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 10000))
                return "reinício do terminal " + std::to_string(i) + ": " + shop[std::size_t(i)]->error();
        slowest = std::max<long long>(
            slowest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - boot).count());
        bool quiet = false;
        for (int round = 0; round < 4 * c.terminals && !quiet; ++round) {
            quiet = true;
            for (int i = 0; i < c.terminals; ++i) {
                simterm::SimulatedTerminal &t = *shop[std::size_t(i)];
                const std::string code = "789" + std::to_string(1000000 + time * 100000 + round * 100 + i);
                if (pricedOnce(server, t, code).empty())
                    continue;
                // Its connection was gone: its scan is lost, and it connects again.
                quiet = false;
                ++reset;
                if (!t.connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 10000))
                    return "terminal " + std::to_string(i) + " não voltou: " + t.error();
            }
        }
        if (!quiet)
            return "sem fim: " + std::to_string(reset) + " conexões fechadas";
    }
    std::fprintf(stderr, "%d terminais, %d reiniciados %d vez(es): todos saudados em até %lld ms após o reinício\n",
                 c.terminals, c.rebooting, c.times, slowest);
    std::string out = "conexões de terminais vivos fechadas: " + std::to_string(reset);
    if (slowest > BootServedWithinMs)
        out += "; saudados só após " + std::to_string(slowest) + " ms";
    return out;
}

TEST(VanishedTerminal, TerminalsThatRebootBesideLiveOnesResetNoneOfThem)
{
    const RebootCase cases[] = {{32, 1, 1}, {24, 12, 1}, {20, 16, 1}, {16, 16, 3}, {32, 32, 3}};
    std::vector<std::function<std::string()>> bodies;
    for (const RebootCase &c : cases)
        bodies.push_back([c] { return rebootBesideLiveOnes(c); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && setLoopbackUp(true); }, bodies);
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoRepairMode; }))
        GTEST_SKIP() << "no private network namespace with TCP repair mode can be made here (unshare of the network "
                        "refused, or TCP_REPAIR not allowed); terminals rebooting beside live ones are not tested";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*seen[i], "conexões de terminais vivos fechadas: 0")
            << cases[i].terminals << " terminais, " << cases[i].rebooting << " reiniciados " << cases[i].times << " vez(es)";
}

// A full table, one terminal to an address. A terminal at a new address is told BUSY (it would only take the
// place of a terminal like itself), and so is a live terminal that connects again beside its own connection;
// neither closes any connection. A terminal back from a power cut is served in the place of its old
// connection, found dead.
TEST(VanishedTerminal, ATerminalBackFromAPowerCutFindsItsPlaceInAFullTable)
{
    const std::optional<std::string> seen = inPrivateNetwork([]() -> std::string {
        // Both ends of every connection live in the child, beside the server's reserve for the program.
        const rlim_t needed = 2 * TabSockSlots + 2 * proto::DescriptorReserve + 128;
        rlimit lim{};
        ::getrlimit(RLIMIT_NOFILE, &lim);
        if (lim.rlim_max < needed)
            return "<limite>";
        lim.rlim_cur = std::max(lim.rlim_cur, needed);
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
            return "<limite>";
        vp::TerminalServer server;
        if (!server.start("127.0.0.1", 0))
            return "o servidor não iniciou";
        auto from = [](int i) { return "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 2); };
        std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
        for (int i = 0; i <= TabSockSlots; ++i) {
            auto t = std::make_unique<simterm::SimulatedTerminal>();
            if (!t->connect("127.0.0.1", server.port(), from(i), 3000)) {
                if (!t->toldBusy())
                    return "terminal " + std::to_string(i) + ": " + t->error();
                break;
            }
            shop.push_back(std::move(t));
        }
        if (int(shop.size()) != TabSockSlots)
            return std::to_string(shop.size()) + " terminais admitidos";
        std::string out;
        simterm::SimulatedTerminal extra;
        if (extra.connect("127.0.0.1", server.port(), "127.0.9.9", 3000) || !extra.toldBusy())
            out += "novo endereço: " + (extra.connected() ? std::string("saudado") : extra.error()) + "\n";
        extra.close();
        simterm::SimulatedTerminal beside;
        if (beside.connect("127.0.0.1", server.port(), from(1), 3000) || !beside.toldBusy())
            out += "ao lado da própria conexão: " + (beside.connected() ? std::string("saudado") : beside.error()) + "\n";
        beside.close();
        if (numbersHeld(server) != numbersOf(shop))
            out += "conexões mudaram sem reinício\n";
        if (!shop.front()->vanish())
            return NoRepairMode;
        if (!shop.front()->connectRetryingBusy("127.0.0.1", server.port(), from(0), 10000))
            return out + "reinício: " + shop.front()->error();
        if (numbersHeld(server) != numbersOf(shop))
            out += "conexões de terminais vivos fechadas\n";
        for (const int i : {0, 1, int(shop.size()) - 1})
            if (const std::string got = pricedOnce(server, *shop[std::size_t(i)], "789" + std::to_string(100000 + i)); !got.empty())
                out += "terminal " + std::to_string(i) + ": " + got + "\n";
        return out.empty() ? std::string("servido no lugar da conexão morta") : out;
    });
    if (!seen || *seen == NoRepairMode || *seen == "<limite>")
        GTEST_SKIP() << "no private network namespace with TCP repair mode, or not enough open files, can be had here; "
                        "a power cut in a full table is not tested";
    EXPECT_EQ(*seen, "servido no lugar da conexão morta");
}

// Terminals at several addresses, one of them with an answer on its way, all vanish as the network goes
// down: the server finds every connection dead by itself and its table is empty again. While the network is
// up, idle terminals keep their connections however long they stay idle.
TEST(VanishedTerminal, AHalfOpenTableEmptiesByItself)
{
    constexpr int WithinSeconds = 30;
    const std::optional<std::string> seen = inPrivateNetwork([] {
        vp::TerminalServer server;
        server.setDeadPeerTimings({1, 1, 2, 3000});
        if (!server.start("127.0.0.1", 0))
            return std::string("o servidor não iniciou");
        std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
        for (int i = 0; i < 24; ++i) {
            // 16 behind one address, 8 at addresses of their own.
            const std::string from = i < 16 ? "127.0.0.2" : "127.0.0." + std::to_string(i - 16 + 3);
            terminals.push_back(std::make_unique<simterm::SimulatedTerminal>());
            if (!terminals.back()->connect("127.0.0.1", server.port(), from, 3000))
                return "terminal " + std::to_string(i) + ": " + terminals.back()->error();
        }
        // Idle well beyond the keepalive idle time and the time-out: live terminals answer the probes.
        const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < idleUntil) {
            if (connections(server) != 24)
                return "com a rede no ar, restaram " + std::to_string(connections(server)) + " conexões";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::string out;
        if (!terminals[20]->scan("7891000100103"))
            return std::string("leitura não enviada");
        std::optional<vp::ScannedBarcode> scan;
        if (!waitUntil([&] { return (scan = server.receive()).has_value(); }))
            return std::string("a leitura não chegou");
        if (!setLoopbackUp(false))
            return std::string("o link não caiu");
        // The answer goes out and is never acknowledged.
        server.sendPrice(scan->ip, "CAFE", "R$ 21.90");
        const auto down = std::chrono::steady_clock::now();
        const bool emptied = waitUntil([&] { return connections(server) == 0; }, WithinSeconds * 1000);
        std::fprintf(stderr, "tabela vazia %lld ms após a queda do link\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - down).count()));
        out += emptied ? "tabela vazia" : "restaram " + std::to_string(connections(server)) + " conexões";
        if (!setLoopbackUp(true))
            return std::string("o link não voltou");
        simterm::SimulatedTerminal back;
        if (!back.connect("127.0.0.1", server.port(), "127.0.0.2", 3000))
            return out + " | " + back.error();
        const std::string got = pricedOnce(server, back, "7891000200200");
        return out + " | " + (got.empty() ? "novo terminal servido" : got);
    });
    if (!seen)
        GTEST_SKIP() << "no private network namespace can be made here (unshare of the network refused); "
                        "a half-open table is not tested";
    EXPECT_EQ(*seen, "tabela vazia | novo terminal servido") << "within " << WithinSeconds << " s";
}

// Terminals that are on but idle behind a link that loses many of its packets, as a bad Wi-Fi link does: each
// keepalive probe, or its answer, is lost now and then, several in a row at times. Such terminals must keep
// their connections with the server's timings, scaled down tenfold (the idle time and the probe interval to
// 1 s, twelve probes, the time-out at idle + probes x interval), while the earlier three probes cut one of
// them. Linux ends a probed connection once nothing has come from it for the time-out, so a terminal is cut
// only when every probe round trip fails from its idle time to the time-out: 12 in a row here, 3 before.
//
// Each way loses 16 % of the packets, so a round trip fails with p = 1 - 0.84^2 = 0.294, and a cycle from the
// last packet received to the first answered probe lasts about 1.5 s. Over the 16 s window, for the 32
// terminals together:
// - twelve probes: a cut needs 12 failed round trips in a row (p^12 = 4.2e-7), and the 13 s they take must
//   fit in the window: a spurious failure with probability 3.3e-5;
// - three probes: a cycle cuts a terminal with p^3 = 0.0255, and none of them is cut with probability 5.2e-4;
//   in practice the first one goes within a few seconds.
// At 30 % each way (p = 0.51, p^12 = 3.1e-4) about 2 % of the runs would see a twelve-probe terminal cut, too
// many for a test. The window outlasts the twelve-probe time-out, so each terminal goes through at least one
// full time-out of idleness. The relay's seed is fixed; the packets' order still varies from run to run.
struct LossyLinkCase
{
    const char *name;
    vp::DeadPeerTimings timings;
};

constexpr int LossyLinkTerminals = 32;
constexpr int LossyLinkWindowS = 16;
constexpr unsigned LossyLinkSeed = 20261213;

// In a child with a network of its own: LossyLinkTerminals terminals at the far end of a relayed link connect
// (the link not losing anything yet, so the greetings cannot fail), then stay idle with the link losing its
// packets. "mantidas" when every connection lasts the window and then answers a scan; else which was cut.
std::string idleOverALossyLink(const vp::DeadPeerTimings &timings)
{
    const testsupport::RelayedLink::Way way{50, 16};
    const std::unique_ptr<testsupport::RelayedLink> link = testsupport::RelayedLink::make(way, way, LossyLinkSeed);
    if (!link)
        return "<sem rede>";
    link->setLosing(false);
    vp::TerminalServer server;
    server.setDeadPeerTimings(timings);
    if (!server.start("10.77.0.1", 0))
        return "o servidor não iniciou";
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> terminals;
    std::string error;
    link->inPrinterNetwork([&] {
        for (int i = 0; i < LossyLinkTerminals && error.empty(); ++i) {
            terminals.push_back(std::make_unique<simterm::SimulatedTerminal>());
            if (!terminals.back()->connect("10.77.0.1", server.port(), testsupport::RelayedLink::kPrinterAddress, 3000))
                error = "terminal " + std::to_string(i) + ": " + terminals.back()->error();
        }
    });
    if (!error.empty())
        return error;
    if (connections(server) != LossyLinkTerminals)
        return std::to_string(connections(server)) + " conexões antes da perda";
    link->setLosing(true);
    const auto lossy = std::chrono::steady_clock::now();
    // Watched all along, not counted once at the end: the first connection cut ends the wait.
    if (waitUntil([&] { return connections(server) < LossyLinkTerminals; }, LossyLinkWindowS * 1000)) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lossy).count();
        std::fprintf(stderr, "%d sondas: conexão cortada %lld ms após o início da perda\n", timings.probes,
                     static_cast<long long>(ms));
        return "cortada";
    }
    std::fprintf(stderr, "%d sondas: %d conexões mantidas por %d s\n", timings.probes, LossyLinkTerminals, LossyLinkWindowS);
    // The link clears up: every terminal is still served on its own connection. They scan as many at once as
    // one address may have waiting; each answer names its code, so each terminal knows its own.
    link->setLosing(false);
    const std::string out = looptest::everyOnePriced(server, terminals, 200000);
    return out.empty() ? std::string("mantidas") : out;
}

TEST(VanishedTerminal, ALiveTerminalOnALossyLinkKeepsItsConnection)
{
    const LossyLinkCase cases[] = {
        {"doze sondas, como o servidor", {1, 1, 12, 13000}},
        {"três sondas, como antes", {1, 1, 3, 4000}},
    };
    const char *expected[] = {"mantidas", "cortada"};
    // Both at once, each over a link of its own in a child of its own.
    std::vector<std::function<std::string()>> bodies;
    for (const LossyLinkCase &c : cases)
        bodies.push_back([timings = c.timings] { return idleOverALossyLink(timings); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && setLoopbackUp(true); }, bodies);
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == "<sem rede>"; }))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here (unshare of the network "
                        "or /dev/net/tun refused); idle terminals on a lossy link are not tested";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*seen[i], expected[i]) << cases[i].name;
}

} // namespace
