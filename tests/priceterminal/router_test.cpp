// Terminals behind a NAT router that drops, without an answer, the packets of connections it does not know:
// after a power flicker that takes the router down with them, the server's probes of their old connections
// get no reset back, and only silence through the probes shows those connections gone. Each test runs in a
// child process with a network of its own; the terminals sit at the far end of a relayed link that acts as
// the router.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "relayedlink.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/tcp.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using looptest::numbersHeld;
using looptest::waitUntil;
namespace proto = vp::protocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *NoRepairMode = "sem modo de reparo do TCP";
constexpr const char *NoNetwork = "<sem rede>";
constexpr const char *ServerAddress = "10.77.0.1";

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool unavailable(const std::vector<std::optional<std::string>> &seen)
{
    return std::any_of(seen.begin(), seen.end(), [](const auto &s) { return !s || *s == NoNetwork || *s == NoRepairMode; });
}

std::unique_ptr<testsupport::RelayedLink> routerLink(int delayMs, int lossPercent)
{
    const testsupport::RelayedLink::Way way{delayMs, lossPercent};
    return testsupport::RelayedLink::make(way, way, 20261213);
}

// `count` terminals behind the router connect, one after the other; "" when all were greeted.
std::string connectAll(testsupport::RelayedLink &link, const vp::TerminalServer &server, int count,
                       std::vector<std::unique_ptr<simterm::SimulatedTerminal>> &shop)
{
    std::string error;
    link.inPrinterNetwork([&] {
        for (int i = 0; i < count && error.empty(); ++i) {
            shop.push_back(std::make_unique<simterm::SimulatedTerminal>());
            if (!shop.back()->connect(ServerAddress, server.port(), testsupport::RelayedLink::kPrinterAddress, 3000))
                error = "terminal " + std::to_string(i) + ": " + shop.back()->error();
        }
    });
    return error;
}

// The server on the device's side of a router on a link that loses nothing, and `terminals` terminals
// behind the router, all connected.
struct ShopBehindARouter
{
    std::unique_ptr<testsupport::RelayedLink> link;
    vp::TerminalServer server;
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;

    // "" when every terminal was greeted, else why not.
    std::string open(int terminals)
    {
        link = routerLink(2, 0);
        if (!link)
            return NoNetwork;
        if (!server.start(ServerAddress, 0))
            return "o servidor não iniciou";
        return connectAll(*link, server, terminals, shop);
    }
};

// A device in a boot loop comes back at once, every time: a steadier stream of newcomers than terminals that
// spread their retries, so the probing never pauses.
constexpr int BootLoopPauseMs = 250;

// A device in a boot loop behind the router: it connects, closes at once what it is greeted on, and connects
// again BootLoopPauseMs later, until `stop`; `onTry` hears whether each try was greeted.
void bootLoop(testsupport::RelayedLink &link, const vp::TerminalServer &server, const std::atomic<bool> &stop,
              const std::function<void(const simterm::SimulatedTerminal &, bool)> &onTry)
{
    link.inPrinterNetwork([&] {
        simterm::SimulatedTerminal d;
        while (!stop) {
            const bool greeted = d.connect(ServerAddress, server.port(), testsupport::RelayedLink::kPrinterAddress, 2000);
            onTry(d, greeted);
            d.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(BootLoopPauseMs));
        }
    });
}

// The shop's power flickers: the router and every terminal behind it go down together and the terminals boot
// a second later, each connecting as PROTOCOL.md says (told BUSY, it tries again after a pause, its own or a
// steady 250 ms). The router has forgotten the old connections and drops the server's probes of them; a try
// that happens to come from the port of an old connection meets that connection at the server, whose answer
// the router drops too, until the server has found it gone and reset it, even when no newcomer needs its
// place. Each boot must be greeted within ServedWithinS seconds; then every terminal is priced. The next
// flicker comes FlickerGapS after the one before.
struct FlickerCase
{
    int terminals;
    int flickers;
    // The pause a terminal makes after each BUSY: 0 for the terminal's own (random, widening), otherwise
    // always this many milliseconds.
    int pauseMs = 0;
    // One of the terminals connects from the same port every time (see SamePortTerminal).
    bool samePort = false;
};

// A terminal whose network stack opens every connection from one fixed port, as some embedded stacks do (or
// as a router's address translation keeps it): after a flicker each of its tries has the very port pair of
// its connection from before, and meets that connection at the server until the server has found it gone
// and reset it; the router drops the server's answer to such a try. A try whose connection request is not
// answered within its bound is given up, the bound doubling each time, as PROTOCOL.md says.
class SamePortTerminal
{
public:
    static constexpr std::uint16_t Port = 45000;

    SamePortTerminal() = default;
    ~SamePortTerminal() { close(); }
    SamePortTerminal(const SamePortTerminal &) = delete;
    SamePortTerminal &operator=(const SamePortTerminal &) = delete;

    // One try, its connection request given up after the terminal's bound and the whole after `timeoutMs`:
    // true once greeted.
    bool tryOnce(std::uint16_t serverPort, int timeoutMs = 3000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in local = addressOf(testsupport::RelayedLink::kPrinterAddress, Port);
        const sockaddr_in server = addressOf(ServerAddress, serverPort);
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
            (::connect(m_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
            close();
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        const int requestMs = std::min(m_requestMs, timeoutMs);
        if (::poll(&p, 1, requestMs) != 1) {
            if (requestMs == m_requestMs)
                m_requestMs = std::min(2 * m_requestMs, simterm::SimulatedTerminal::LongestRequestBoundMs);
            close();
            return false;
        }
        const auto line = readLine(int(std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count())));
        if (!line || line->rfind("HELLO\t", 0) != 0) {
            close();
            return false;
        }
        m_requestMs = simterm::SimulatedTerminal::FirstRequestBoundMs;
        return true;
    }
    bool connected() const { return m_fd >= 0; }
    // As SimulatedTerminal::vanish.
    bool vanish()
    {
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        if (::setsockopt(m_fd, IPPROTO_TCP, TCP_REPAIR, &on, sizeof on) != 0)
            return false;
        close();
        return true;
    }
    // One scan priced: "" when its answer came.
    std::string priced(vp::TerminalServer &server, const std::string &code)
    {
        const std::string scan = "SCAN\t" + code + "\n";
        std::optional<vp::ScannedBarcode> got;
        if (::send(m_fd, scan.data(), scan.size(), MSG_NOSIGNAL) != ssize_t(scan.size()) ||
            !waitUntil([&] { return (got = server.receive()).has_value(); }))
            return "terminal de porta fixa: a leitura não chegou";
        server.sendPrice(got->ip, "CAFE", "R$ 21.90");
        const auto line = readLine(3000);
        return line == "PRICE\t" + code + "\tCAFE\tR$ 21.90" ? "" : "terminal de porta fixa: recebeu " + line.value_or("<nada>");
    }

private:
    static sockaddr_in addressOf(const char *dotted, std::uint16_t port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, dotted, &a.sin_addr);
        return a;
    }
    std::optional<std::string> readLine(int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string got;
        while (got.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{m_fd, POLLIN, 0};
            char buffer[512];
            if (left <= 0 || ::poll(&p, 1, int(left)) != 1)
                return std::nullopt;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            got.append(buffer, std::size_t(n));
        }
        return got.substr(0, got.find('\n'));
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    int m_requestMs = simterm::SimulatedTerminal::FirstRequestBoundMs;
};

constexpr int ServedWithinS = 30;
constexpr int FlickerGapS = 30;

// A terminal that boots connects until it is greeted or `deadline` passes, pausing `pauseMs` after each
// failed try (its own pauses when 0) and keeping a connection request that gets no answer within its bound
// open beside the next one, as PROTOCOL.md says.
bool bootConnect(simterm::SimulatedTerminal &t, std::uint16_t port, int pauseMs, Clock::time_point deadline)
{
    const auto left = [&] { return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()); };
    if (pauseMs == 0)
        return t.connectRetryingBusy(ServerAddress, port, testsupport::RelayedLink::kPrinterAddress, std::max(left(), 1));
    for (;;) {
        if (t.tryConnect(ServerAddress, port, testsupport::RelayedLink::kPrinterAddress, std::max(left(), 1)))
            return true;
        if (!t.mayTryAgain() || left() <= pauseMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

std::string flickersBehindADroppingRouter(const FlickerCase &c)
{
    ShopBehindARouter behind;
    if (const std::string error = behind.open(c.terminals - c.samePort); !error.empty())
        return error;
    const auto &link = behind.link;
    vp::TerminalServer &server = behind.server;
    auto &shop = behind.shop;
    SamePortTerminal samePort;
    if (c.samePort) {
        bool greeted = false;
        link->inPrinterNetwork([&] { greeted = samePort.tryOnce(server.port()); });
        if (!greeted)
            return "o terminal de porta fixa não foi saudado";
    }
    std::string out;
    Clock::time_point flickerAt = Clock::now();
    for (int flicker = 1; flicker <= c.flickers; ++flicker) {
        if (flicker > 1)
            std::this_thread::sleep_until(flickerAt + std::chrono::seconds(FlickerGapS));
        flickerAt = Clock::now();
        for (auto &t : shop)
            if (t->connected() && !t->vanish())
                return NoRepairMode;
        if (samePort.connected() && !samePort.vanish())
            return NoRepairMode;
        link->forgetConnections();
        // The terminals take a second to boot.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto boot = Clock::now();
        const auto deadline = boot + std::chrono::seconds(ServedWithinS);
        // The last one is the terminal of the same port, when there is one.
        std::vector<long long> greetedMs(std::size_t(c.terminals), -1);
        std::vector<std::thread> booting;
        for (std::size_t i = 0; i < shop.size(); ++i)
            booting.emplace_back([&, i] {
                link->inPrinterNetwork([&] {
                    if (bootConnect(*shop[i], server.port(), c.pauseMs, deadline))
                        greetedMs[i] = msSince(boot);
                });
            });
        if (c.samePort)
            booting.emplace_back([&] {
                link->inPrinterNetwork([&] {
                    const int pauseMs = c.pauseMs > 0 ? c.pauseMs : 250;
                    const auto left = [&] { return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()); };
                    while (!samePort.tryOnce(server.port(), std::max(left(), 1)) && left() > pauseMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                    if (samePort.connected())
                        greetedMs.back() = msSince(boot);
                });
            });
        for (auto &t : booting)
            t.join();
        const int late = int(std::count(greetedMs.begin(), greetedMs.end(), -1));
        for (std::size_t i = 0; i < greetedMs.size(); ++i)
            if (greetedMs[i] < 0)
                std::fprintf(stderr, "%d terminais, queda %d: terminal %zu sem saudação: %s\n", c.terminals, flicker, i,
                             i < shop.size() ? shop[i]->error().c_str() : "o de porta fixa");
        const long long slowest = *std::max_element(greetedMs.begin(), greetedMs.end());
        std::fprintf(stderr,
                     "%d terminais atrás de um roteador que descarta, queda %d: %d saudados, o último %.1f s após o boot; "
                     "%d sem saudação em %d s\n",
                     c.terminals, flicker, c.terminals - late, double(slowest) / 1000, late, ServedWithinS);
        out += "queda " + std::to_string(flicker) + ": ";
        if (late > 0) {
            out += std::to_string(late) + " sem saudação em " + std::to_string(ServedWithinS) + " s; ";
            continue;
        }
        std::string priced = looptest::everyOnePriced(server, shop, 100000 * flicker);
        if (c.samePort)
            priced += samePort.priced(server, std::to_string(900000 + flicker));
        out += priced.empty() ? "todos servidos; " : priced;
    }
    // What the router dropped never reached the terminals' side, so no reset answered it: the old connections
    // were freed by their silence alone.
    std::fprintf(stderr, "%d terminais: o roteador descartou %d pacotes do servidor\n", c.terminals, link->droppedToPrinter());
    return out;
}

TEST(BehindARouter, TerminalsBackFromAPowerFlickerAreServedWithinHalfAMinute)
{
    // With one of the same port: alone at its address (no newcomer ever comes from there, the address has
    // room), among 16 (room for all the newcomers beside the old connections), among 24 and 32 (the address
    // fills and newcomers are told BUSY).
    const FlickerCase cases[] = {{1, 3},       {16, 3},         {24, 3},          {32, 3},
                                 {16, 3, 250}, {24, 3, 250},    {32, 3, 250},     {1, 3, 0, true},
                                 {16, 3, 0, true}, {24, 3, 250, true}, {32, 3, 0, true}};
    std::vector<std::function<std::string()>> bodies;
    for (const FlickerCase &c : cases)
        bodies.push_back([c] { return flickersBehindADroppingRouter(c); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies, 150);
    if (unavailable(seen))
        GTEST_SKIP() << "no private network namespace with tunnel devices and TCP repair mode can be made here; "
                        "terminals behind a router that drops are not tested";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string expected;
        for (int flicker = 1; flicker <= cases[i].flickers; ++flicker)
            expected += "queda " + std::to_string(flicker) + ": todos servidos; ";
        EXPECT_EQ(*seen[i], expected) << cases[i].terminals << " terminais, " << cases[i].flickers << " queda(s), pausa de "
                                      << cases[i].pauseMs << " ms" << (cases[i].samePort ? ", um de porta fixa" : "");
    }
}

// Live terminals, idle behind a router on a link that loses 30 % of its packets each way, fill their
// address's share; beside them a device in a boot loop keeps connecting from the same address and is told
// BUSY each time, so the server probes the terminals' connections a probe a second all along. A terminal
// that is on answers some probe, however many are lost: none is taken with the server's bound (the odds,
// in Protocol.h, are about 1.4e-3 over the whole window for the 32 together). With a bound of three probes
// the same link gets live terminals taken within moments: the window would show a bound too short.
struct BootLoopCase
{
    const char *name;
    int unansweredProbes;
};

constexpr int BootLoopTerminals = 32;
constexpr int BootLoopWindowS = 60;
constexpr int BootLoopTries = 4;

std::string liveTerminalsBesideABootLoop(int unansweredProbes)
{
    const auto link = routerLink(20, 30);
    if (!link)
        return NoNetwork;
    link->setLosing(false);
    vp::TerminalServer server;
    vp::DeadPeerTimings timings;
    timings.unansweredProbes = unansweredProbes;
    server.setDeadPeerTimings(timings);
    if (!server.start(ServerAddress, 0))
        return "o servidor não iniciou";
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
    if (const std::string error = connectAll(*link, server, BootLoopTerminals, shop); !error.empty())
        return error;
    const std::vector<int> live = numbersHeld(server);
    if (int(live.size()) != BootLoopTerminals)
        return std::to_string(live.size()) + " conexões antes da perda";
    link->setLosing(true);
    std::atomic<bool> stop{false};
    std::atomic<int> busy{0};
    std::atomic<long long> lastBusyMs{0}, longestGapMs{0};
    const auto lossy = Clock::now();
    // Its tries overlap, as those of several devices would: a try that loses its packets takes seconds.
    std::vector<std::thread> device;
    for (int k = 0; k < BootLoopTries; ++k)
        device.emplace_back([&] {
            bootLoop(*link, server, stop, [&](const simterm::SimulatedTerminal &d, bool) {
                if (!d.toldBusy())
                    return;
                ++busy;
                const long long at = msSince(lossy);
                longestGapMs = std::max(longestGapMs.load(), at - lastBusyMs.exchange(at));
            });
        });
    auto taken = [&] {
        const std::vector<int> held = numbersHeld(server);
        return int(std::count_if(live.begin(), live.end(), [&](int n) { return !std::binary_search(held.begin(), held.end(), n); }));
    };
    const int acksBefore = link->bareAcksToPrinter();
    // Watched all along: the first terminal taken ends the wait.
    waitUntil([&] { return taken() > 0; }, BootLoopWindowS * 1000);
    const int seen = taken();
    const long long ms = msSince(lossy);
    stop = true;
    for (auto &t : device)
        t.join();
    std::fprintf(stderr,
                 "limite de %d sondas: %d de %d terminais vivos tomados em %.1f s de sondagem (%d sondas ou ACKs vazios, "
                 "%d BUSY ao aparelho, o maior intervalo entre dois %.1f s)\n",
                 unansweredProbes, seen, BootLoopTerminals, double(ms) / 1000, link->bareAcksToPrinter() - acksBefore,
                 busy.load(), double(longestGapMs) / 1000);
    // The probing went on all along only if newcomers kept coming: 10 s without one ends it.
    if (seen == 0 && longestGapMs >= 10000)
        return "a sondagem parou: " + std::to_string(longestGapMs / 1000) + " s sem BUSY";
    return "tomados: " + std::to_string(seen);
}

TEST(BehindARouter, LiveTerminalsOnALossyLinkBesideABootLoopAreNotTaken)
{
    const BootLoopCase cases[] = {{"o limite do servidor", proto::UnansweredProbes}, {"três sondas", 3}};
    std::vector<std::function<std::string()>> bodies;
    for (const BootLoopCase &c : cases)
        bodies.push_back([c] { return liveTerminalsBesideABootLoop(c.unansweredProbes); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies, 150);
    if (unavailable(seen))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here; live terminals beside a "
                        "boot loop on a lossy link are not tested";
    EXPECT_EQ(*seen[0], "tomados: 0") << cases[0].name;
    EXPECT_NE(*seen[1], "tomados: 0") << cases[1].name;
    EXPECT_EQ(seen[1]->rfind("tomados: ", 0), 0u) << cases[1].name << ": " << *seen[1];
}

} // namespace

namespace {

// 32 live terminals behind one address, beside a device in a boot loop there, so the server probes their
// connections all along. One terminal scans and goes out of range for a while (its packets lost both ways)
// just as its answer leaves: the answer goes unacknowledged, and TCP retransmits it with a back-off that
// doubles each time (0.2, 0.6, 1.4, 3.0, 6.2, 12.6, then 25.4 s after it left), sending no keepalive probe
// meanwhile. Some seven transmissions in 19 s: far from the twenty in a row that show a terminal gone, though
// its silence lasts longer than twenty probes a second apart would. Back in range, it is not reset, its
// price is shown and its connection keeps its place.
constexpr int AnswerInFlightTerminals = 32;

std::string answerUnacknowledgedFor(int outOfRangeS)
{
    ShopBehindARouter behind;
    if (const std::string error = behind.open(AnswerInFlightTerminals); !error.empty())
        return error;
    const auto &link = behind.link;
    vp::TerminalServer &server = behind.server;
    const std::vector<int> live = numbersHeld(server);
    std::atomic<bool> stop{false};
    std::atomic<int> busy{0}, greeted{0};
    std::thread device([&] {
        bootLoop(*link, server, stop, [&](const simterm::SimulatedTerminal &d, bool wasGreeted) {
            greeted += wasGreeted;
            busy += d.toldBusy();
        });
    });
    std::string out;
    simterm::SimulatedTerminal &t = *behind.shop.back();
    const std::string code = "7891000100103";
    std::optional<vp::ScannedBarcode> scan;
    if (!waitUntil([&] { return busy > 0; }) || !t.scan(code) || !waitUntil([&] { return (scan = server.receive()).has_value(); })) {
        out = "a leitura não chegou";
    } else {
        link->outOfRange(scan->port);
        server.sendPrice(scan->ip, "CAFE", "R$ 21.90");
        const auto cut = Clock::now();
        // Watched all along: the terminal's connection closed ends the wait.
        const auto held = [&] { return std::binary_search(live.begin(), live.end(), int(t.connectionNumber())) &&
                                       numbersHeld(server) == live; };
        waitUntil([&] { return !held(); }, outOfRangeS * 1000);
        link->outOfRange(0);
        // The next retransmission reaches it: at most twice the time it went out of range, and then some.
        const auto answer = t.awaitAnswer(code, (outOfRangeS * 2 + 15) * 1000);
        std::fprintf(stderr, "fora de alcance por %d s: %s %.1f s após a resposta sair; %d BUSY ao aparelho\n", outOfRangeS,
                     answer ? "preço mostrado" : "sem preço", double(msSince(cut)) / 1000, busy.load());
        out = answer && *answer == std::vector<std::string>{"PRICE", code, "CAFE", "R$ 21.90"} ? "preço mostrado" : "sem preço";
        out += numbersHeld(server) == live ? ", nenhum terminal tomado" : ", terminais tomados";
    }
    stop = true;
    device.join();
    if (greeted > 0)
        out += ", aparelho saudado " + std::to_string(greeted.load()) + " vez(es)";
    return out;
}

TEST(BehindARouter, ALiveTerminalWhoseAnswerGoesUnacknowledgedKeepsItsPlace)
{
    const int outOfRangeS[] = {16, 19};
    std::vector<std::function<std::string()>> bodies;
    for (const int s : outOfRangeS)
        bodies.push_back([s] { return answerUnacknowledgedFor(s); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies, 150);
    if (unavailable(seen))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here; an answer left "
                        "unacknowledged beside a boot loop is not tested";
    for (std::size_t i = 0; i < std::size(outOfRangeS); ++i)
        EXPECT_EQ(*seen[i], "preço mostrado, nenhum terminal tomado") << outOfRangeS[i] << " s fora de alcance";
}

} // namespace

namespace {

// A terminal on a slow link (a long Wi-Fi bridge, a radio hop): every packet takes `delayMs` each way. Its
// connection request is answered after one round trip and its greeting comes a round trip later, so a bound
// on the whole try shorter than two round trips would drop every try the server greeted; and a request given
// up just before its answer comes would cost a round trip more: the terminal keeps it open beside the next.
// It connects and scans as the simulated terminal's scanning mode does, within its default time-out of 10 s
// each: on a link that carries its scan well within that, it gets in and is priced, and the server holds its
// one connection only (a request beside it that came too late takes no place).
constexpr int SlowLinkTimeoutMs = 10000;

std::string slowLink(int delayMs)
{
    const auto link = routerLink(delayMs, 0);
    if (!link)
        return NoNetwork;
    vp::TerminalServer server;
    if (!server.start(ServerAddress, 0))
        return "o servidor não iniciou";
    simterm::SimulatedTerminal t;
    int failedTries = 0;
    bool in = false;
    const auto start = Clock::now();
    link->inPrinterNetwork([&] {
        in = t.connectRetryingBusy(ServerAddress, server.port(), testsupport::RelayedLink::kPrinterAddress, SlowLinkTimeoutMs,
                                   [&] { ++failedTries; });
    });
    const long long inMs = msSince(start);
    std::fprintf(stderr, "enlace de %d ms em cada sentido: %s em %.1f s, %d tentativa(s) falha(s)%s%s\n", delayMs,
                 in ? "saudado" : "não saudado", double(inMs) / 1000, failedTries, in ? "" : ": ", in ? "" : t.error().c_str());
    if (!in)
        return "não saudado: " + t.error();
    const std::string code = "7891000100103";
    std::thread quelvar([&] {
        std::optional<vp::ScannedBarcode> scan;
        if (waitUntil([&] { return (scan = server.receive()).has_value(); }, SlowLinkTimeoutMs))
            server.sendPrice(scan->ip, "CAFE", "R$ 21.90");
    });
    const auto outcome = t.scanAndAwait(code, SlowLinkTimeoutMs);
    quelvar.join();
    if (outcome.answer != std::vector<std::string>{"PRICE", code, "CAFE", "R$ 21.90"})
        return "sem preço";
    return numbersHeld(server) == std::vector<int>{t.connectionNumber()} ? "preço mostrado"
                                                                         : "preço mostrado, mas o servidor guarda outras conexões";
}

TEST(SlowLink, ATerminalOnASlowLinkGetsInAndIsPriced)
{
    const int delaysMs[] = {1000, 2000};
    std::vector<std::function<std::string()>> bodies;
    for (const int ms : delaysMs)
        bodies.push_back([ms] { return slowLink(ms); });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && testsupport::setLoopbackUp(true); }, bodies, 90);
    if (unavailable(seen))
        GTEST_SKIP() << "no private network namespace with tunnel devices can be made here; a slow link is not tested";
    for (std::size_t i = 0; i < std::size(delaysMs); ++i)
        EXPECT_EQ(*seen[i], "preço mostrado") << delaysMs[i] << " ms em cada sentido";
}

} // namespace
