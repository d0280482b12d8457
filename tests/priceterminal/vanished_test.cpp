// Terminals that vanish without a word (a power cut, a pulled cable): their connections end with neither FIN
// nor RST, so only the server itself can find them dead. Each test runs in a child process with a network of
// its own, where it may close a connection in TCP repair mode and take its loopback link down.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "testsupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using looptest::ipOf;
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
std::string pricedOnce(vp::TerminalServer &server, simterm::SimulatedTerminal &terminal, const std::string &code)
{
    if (!terminal.scan(code))
        return "leitura não enviada";
    std::optional<vp::ScannedBarcode> scan;
    if (!waitUntil([&] { return (scan = server.receive()).has_value(); }))
        return "a leitura não chegou";
    server.sendPrice(scan->ip, "PRODUTO " + code, "R$ 1.00");
    const auto line = terminal.readLine(3000);
    const std::string expected = "PRICE\t" + code + "\tPRODUTO " + code + "\tR$ 1.00";
    return line == expected ? "" : "recebeu " + line.value_or("<nada>");
}

// A terminal at its own address scans, gets its price and loses its power, again and again: each boot is
// greeted and priced at once, also once the old connections left behind fill the address's share.
TEST(VanishedTerminal, ATerminalBackFromAPowerCutIsServedEveryTime)
{
    const std::optional<std::string> seen = inPrivateNetwork([] {
        vp::TerminalServer server;
        if (!server.start("127.0.0.1", 0))
            return std::string("o servidor não iniciou");
        std::string out;
        const int boots = int(proto::MaxConnectionsPerAddress) + 10;
        for (int boot = 1; boot <= boots; ++boot) {
            const std::string name = "boot " + std::to_string(boot) + ": ";
            simterm::SimulatedTerminal terminal;
            if (!terminal.connect("127.0.0.1", server.port(), "127.0.0.2", 3000)) {
                out += name + terminal.error() + "\n";
                continue;
            }
            // Nothing told the server of the earlier boots: their connections stay until it needs the place.
            const int held = connectionsAt(server, "127.0.0.2");
            if (held != std::min(boot, int(proto::MaxConnectionsPerAddress)))
                out += name + std::to_string(held) + " conexões\n";
            if (const std::string got = pricedOnce(server, terminal, "789" + std::to_string(100000 + boot)); !got.empty())
                out += name + got + "\n";
            if (!terminal.vanish())
                return std::string(NoRepairMode);
        }
        return out.empty() ? std::string("todos servidos") : out;
    });
    if (!seen || *seen == NoRepairMode)
        GTEST_SKIP() << "no private network namespace with TCP repair mode can be made here (unshare of the network "
                        "refused, or TCP_REPAIR not allowed); a terminal back from a power cut is not tested";
    EXPECT_EQ(*seen, "todos servidos");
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

} // namespace
