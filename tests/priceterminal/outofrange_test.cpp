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

std::string scanAfterTheServerEndedTheConnection(Ending ending)
{
    // Every packet is lost while the link is losing; it is not from the start.
    const testsupport::RelayedLink::Way way{2, 100};
    const auto link = testsupport::RelayedLink::make(way, way, 20261214);
    if (!link)
        return NoNetwork;
    link->setLosing(false);
    vp::TerminalServer server;
    // The server's timings, scaled down: a silent terminal is found dead within a few seconds.
    server.setDeadPeerTimings({1, 1, 2, 3000});
    if (!server.start(ServerAddress, 0))
        return "o servidor não iniciou";
    const std::uint16_t port = server.port();
    simterm::SimulatedTerminal terminal;
    bool greeted = false;
    link->inPrinterNetwork([&] { greeted = terminal.connect(ServerAddress, port, testsupport::RelayedLink::kPrinterAddress, 3000); });
    if (!greeted)
        return "não saudado: " + terminal.error();

    // A first scan, in range: the port of the connection it came on.
    simterm::SimulatedTerminal::ScanOutcome first;
    std::thread scanning([&] { link->inPrinterNetwork([&] { first = terminal.scanAndAwait("7891000100103", ScanTimeoutMs); }); });
    std::uint16_t firstPort = 0;
    const std::string firstAnswered = answerNext(server, "7891000100103", firstPort);
    scanning.join();
    if (!firstAnswered.empty() || !first.answer || first.sent != 1)
        return "primeira leitura: " + (firstAnswered.empty() ? "enviada " + std::to_string(first.sent) + " vez(es)" : firstAnswered);

    link->setLosing(true);
    if (ending == Ending::Restarted) {
        server.stop();
        if (!server.start(ServerAddress, port))
            return "o servidor não reiniciou";
    } else if (!waitUntil([&] { return connections(server) == 0; }, 30000)) {
        return "o servidor não fechou a conexão do terminal fora de alcance";
    }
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

} // namespace
