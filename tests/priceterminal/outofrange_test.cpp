// A terminal out of range while the server ends its connection hears nothing of it: the server's reset (or
// its FIN) is lost on the way. Back in range the terminal believes itself connected, and its next scan meets
// a reset. That scan must not be lost: the terminal connects again and sends it once more, once only. Each
// test runs in a child process with a network of its own; the terminal sits at the far end of a relayed link
// that loses every packet while the terminal is out of range.
#include "loopback.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/TerminalServer.h"
#include "relayedlink.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using looptest::waitUntil;

namespace {

constexpr const char *NoNetwork = "<sem rede>";
constexpr const char *ServerAddress = "10.77.0.1";
constexpr int ScanTimeoutMs = 10000;

int connections(const vp::TerminalServer &server)
{
    return int(looptest::numbersHeld(server).size());
}

// One scan of `code`, answered with a price as Quelvar does; the port the server saw it come from goes to
// `from`. "" when the server had it within the time-out.
std::string answerNext(vp::TerminalServer &server, const std::string &code, std::uint16_t &from)
{
    std::optional<vp::ScannedBarcode> scan;
    if (!waitUntil([&] { return (scan = server.receive()).has_value(); }, ScanTimeoutMs))
        return "a leitura não chegou";
    if (scan->barcode != code)
        return "chegou " + scan->barcode;
    from = scan->port;
    server.sendPrice(scan->ip, "PRODUTO " + code, "R$ 1.00");
    return "";
}

// How the server ends the connection of the terminal out of range.
enum class Ending
{
    FoundDead,  // its keepalive finds the terminal silent and closes the connection
    Restarted,  // Quelvar stops its server and starts it again: every connection is closed
};

// The server on the device's side of a relayed link whose ways hold each packet `delayMs` and, while the link
// is losing (not from the start), lose every one; and a terminal at the far end, greeted.
struct TerminalOutOfRange
{
    std::unique_ptr<testsupport::RelayedLink> link;
    vp::TerminalServer server;
    simterm::SimulatedTerminal terminal;
    std::uint16_t port = 0;

    // "" once the terminal is greeted, else why not (NoNetwork without the link).
    std::string open(int delayMs, unsigned seed)
    {
        const testsupport::RelayedLink::Way way{delayMs, 100};
        link = testsupport::RelayedLink::make(way, way, seed);
        if (!link)
            return NoNetwork;
        link->setLosing(false);
        // The server's timings, scaled down: a silent terminal is found dead within a few seconds.
        server.setDeadPeerTimings({1, 1, 2, 3000});
        if (!server.start(ServerAddress, 0))
            return "o servidor não iniciou";
        port = server.port();
        bool greeted = false;
        link->inPrinterNetwork([&] { greeted = terminal.connect(ServerAddress, port, testsupport::RelayedLink::kPrinterAddress, 3000); });
        return greeted ? "" : "não saudado: " + terminal.error();
    }

    // The link loses everything from now on, and the server ends the terminal's connection as `ending` says,
    // within `withinMs`: "" once it has.
    std::string endOutOfRange(Ending ending, int withinMs)
    {
        link->setLosing(true);
        if (ending == Ending::Restarted) {
            server.stop();
            return server.start(ServerAddress, port) ? "" : "o servidor não reiniciou";
        }
        return waitUntil([&] { return connections(server) == 0; }, withinMs) ? "" : "o servidor não fechou a conexão do terminal fora de alcance";
    }
};

std::string scanAfterTheServerEndedTheConnection(Ending ending)
{
    TerminalOutOfRange range;
    if (const std::string error = range.open(2, 20261214); !error.empty())
        return error;
    const auto &link = range.link;
    vp::TerminalServer &server = range.server;
    simterm::SimulatedTerminal &terminal = range.terminal;

    // A first scan, in range: the port of the connection it came on.
    simterm::SimulatedTerminal::ScanOutcome first;
    std::thread scanning([&] { link->inPrinterNetwork([&] { first = terminal.scanAndAwait("7891000100103", ScanTimeoutMs); }); });
    std::uint16_t firstPort = 0;
    const std::string firstAnswered = answerNext(server, "7891000100103", firstPort);
    scanning.join();
    if (!firstAnswered.empty() || !first.answer || first.sent != 1)
        return "primeira leitura: " + (firstAnswered.empty() ? "enviada " + std::to_string(first.sent) + " vez(es)" : firstAnswered);

    if (const std::string error = range.endOutOfRange(ending, 30000); !error.empty())
        return error;
    link->setLosing(false);
    if (!terminal.connected())
        return "o terminal soube do fim da conexão fora de alcance";

    std::vector<std::string> events;
    std::mutex eventsLock;
    simterm::SimulatedTerminal::ScanEvents noted;
    noted.ended = [&] {
        std::lock_guard lock(eventsLock);
        events.push_back("fim");
    };
    noted.greeted = [&] {
        std::lock_guard lock(eventsLock);
        events.push_back("saudado");
    };
    simterm::SimulatedTerminal::ScanOutcome again;
    scanning = std::thread([&] { link->inPrinterNetwork([&] { again = terminal.scanAndAwait("7891000200200", ScanTimeoutMs, noted); }); });
    std::uint16_t againPort = 0;
    const std::string answered = answerNext(server, "7891000200200", againPort);
    scanning.join();
    if (!answered.empty())
        return answered;
    std::string out;
    if (!again.answer || (*again.answer)[0] != "PRICE")
        out += "sem o preço; ";
    if (againPort == firstPort)
        out += "na conexão antiga; ";
    // The next scan is the next the server receives: the one before it reached the server once.
    simterm::SimulatedTerminal::ScanOutcome next;
    scanning = std::thread([&] { link->inPrinterNetwork([&] { next = terminal.scanAndAwait("7891000300307", ScanTimeoutMs); }); });
    std::uint16_t nextPort = 0;
    const std::string nextAnswered = answerNext(server, "7891000300307", nextPort);
    scanning.join();
    if (!nextAnswered.empty() || !next.answer || next.sent != 1 || nextPort != againPort)
        out += "leitura seguinte: " + (nextAnswered.empty() ? "enviada " + std::to_string(next.sent) + " vez(es)" : nextAnswered) + "; ";
    std::lock_guard lock(eventsLock);
    for (const std::string &e : events)
        out += e + ", ";
    return out + "enviada " + std::to_string(again.sent) + " vez(es)";
}

// The scan that meets the reset is answered on a new connection: sent twice, once on each connection, and
// received by the server once (the first met the reset). That it is sent again once only, however its second
// connection ends, the command-line terminal's tests show.
TEST(OutOfRange, TheScanThatMeetsTheResetIsSentOnceMoreOnANewConnection)
{
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); },
        {[] { return scanAfterTheServerEndedTheConnection(Ending::FoundDead); },
         [] { return scanAfterTheServerEndedTheConnection(Ending::Restarted); }});
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoNetwork; }))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here; a terminal reset while "
                        "out of range is not tested";
    const char *names[] = {"o servidor a achou morta", "o servidor reiniciou"};
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(*seen[i], "fim, saudado, enviada 2 vez(es)") << names[i];
}

// A terminal that stays connected, idle (no scan to meet the reset), while the server ends its connection and
// the reset is lost: it finds out by its own keepalive, a probe KeepaliveIdleSeconds after the last it heard,
// which the server's system answers with a reset, and connects again. The link, which holds every packet 50 ms
// each way, loses everything from the greeting until LinkBackAfterS, well before that probe and long after the
// server's reset went. Counted from its greeting, a moment the test controls: greeted again within the
// keepalive's idle time and one interval (a probe lost, or a late turn of a busy machine), the server holding
// that one connection.
constexpr int StayingLinkDelayMs = 50;
constexpr int LinkBackAfterS = simterm::SimulatedTerminal::KeepaliveIdleSeconds - 10;

std::string stayingTerminalAfterALostReset(Ending ending)
{
    TerminalOutOfRange range;
    if (const std::string error = range.open(StayingLinkDelayMs, 20261215); !error.empty())
        return error;
    using Clock = std::chrono::steady_clock;
    const auto firstGreeting = Clock::now();
    const auto &link = range.link;
    vp::TerminalServer &server = range.server;
    simterm::SimulatedTerminal &terminal = range.terminal;
    std::vector<std::string> events;
    std::mutex eventsLock;
    std::atomic<long long> endedMs{-1}, greetedAgainMs{-1};
    const auto msSinceGreeting = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - firstGreeting).count(); };
    std::atomic<bool> stop{false};
    simterm::SimulatedTerminal::ScanEvents noted;
    noted.ended = [&] {
        std::lock_guard lock(eventsLock);
        events.push_back(terminal.endedInSilence() ? "fim em silêncio" : "fim");
        endedMs = msSinceGreeting();
    };
    noted.greeted = [&] {
        std::lock_guard lock(eventsLock);
        events.push_back("saudado");
        greetedAgainMs = msSinceGreeting();
    };
    std::thread staying([&] { link->inPrinterNetwork([&] { terminal.stayConnected(ScanTimeoutMs, noted, [&] { return stop.load(); }); }); });

    std::string result = range.endOutOfRange(ending, LinkBackAfterS * 1000);
    std::this_thread::sleep_until(firstGreeting + std::chrono::seconds(LinkBackAfterS));
    link->setLosing(false);
    {
        std::lock_guard lock(eventsLock);
        if (result.empty() && !events.empty())
            result = "o terminal soube do fim da conexão: o reset não se perdeu";
    }
    const int boundMs = (simterm::SimulatedTerminal::KeepaliveIdleSeconds + simterm::SimulatedTerminal::KeepaliveIntervalSeconds) * 1000;
    const auto bound = firstGreeting + std::chrono::milliseconds(boundMs);
    if (result.empty()) {
        waitUntil([&] { return greetedAgainMs >= 0; }, int(std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(bound - Clock::now()).count())));
        const std::vector<int> held = looptest::numbersHeld(server);
        const auto when = [](long long ms) {
            char text[32] = "nunca";
            if (ms >= 0)
                std::snprintf(text, sizeof text, "%.1f s", double(ms) / 1000);
            return std::string(text);
        };
        std::fprintf(stderr, "terminal parado, o reset perdido (%s), contado da primeira saudação: soube do fim: %s; saudado de "
                     "novo: %s\n",
                     ending == Ending::Restarted ? "o servidor reiniciou" : "o servidor a achou morta", when(endedMs).c_str(),
                     when(greetedAgainMs).c_str());
        if (greetedAgainMs < 0)
            result = "não saudado de novo em " + std::to_string(boundMs / 1000) + " s; ";
        else if (held != std::vector<int>{terminal.connectionNumber()})
            result = "o servidor guarda " + std::to_string(held.size()) + " conexões, não só a nova; ";
    }
    stop = true;
    staying.join();
    std::lock_guard lock(eventsLock);
    for (const std::string &e : events)
        result += e + ", ";
    return result;
}

TEST(OutOfRange, AStayingTerminalWhoseResetWasLostFindsOutByItsKeepaliveAndConnectsAgain)
{
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); },
        {[] { return stayingTerminalAfterALostReset(Ending::FoundDead); },
         [] { return stayingTerminalAfterALostReset(Ending::Restarted); }},
        90);
    if (std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoNetwork; }))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here; a staying terminal whose "
                        "reset was lost is not tested";
    const char *names[] = {"o servidor a achou morta", "o servidor reiniciou"};
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(*seen[i], "fim, saudado, ") << names[i];
}

} // namespace
