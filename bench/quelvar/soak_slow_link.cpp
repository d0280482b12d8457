// How a terminal fares on a slow link that loses packets (a long run, not a timed benchmark). Each run in a
// child process with a network of its own, the terminal at the far end of the tests' relayed link, all runs
// at once. Two questions:
// - Getting in: a terminal boots on a link that loses `loss` % of its packets each way and holds each `delay`
//   ms, connects as the simulated terminal does when it scans (connectRetryingBusy) and scans one code. Per
//   run: how long until it was greeted, and how long its scan took to be answered once greeted. The
//   command-line terminal gives each of the two its time-out (--timeout, 10 s by default): how many runs the
//   default lets in and answered, and the time-out that 19 of 20 runs, and all of them, needed.
// - A lost reset: a terminal that stays connected, idle, on a link of `delay` ms each way; the link loses
//   everything while the server finds the connection dead (its keepalive, scaled down) and resets it, so the
//   reset never arrives (a FIN would be sent again; a reset is not); then the link loses `loss` % each way. Per
//   run: how long after its greeting the terminal found out (its own keepalive) and was greeted again.
// Beside them, what the keepalive costs: the segments without data the server sends an idle terminal on a
// clean link in IdleWatchS (its own probes, a minute apart, and its answers to the terminal's probes, and the
// probes it makes of a connection that received a segment its system did not take: each of the terminal's).
//
// Run: build/release/bench/quelvar/soak_slow_link [runs=20] [loss%=30] [delayMs... = 1000 2000]
#include "OwnNetworks.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/TerminalServer.h"
#include "relayedlink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char *ServerAddress = "10.77.0.1";
// The command-line terminal's default time-out.
constexpr double DefaultTimeoutS = 10;
// What one run is given for each step: far more than any time-out a terminal would set.
constexpr int StepBudgetMs = 300000;
constexpr int IdleWatchS = 95;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct GettingIn
{
    bool ran = false;
    double greetedS = -1;  // from its first connection request; -1 not within the budget
    double answeredS = -1; // from its scan, once greeted
};

GettingIn getIn(int delayMs, int lossPercent, unsigned seed)
{
    GettingIn f;
    const testsupport::RelayedLink::Way way{delayMs, lossPercent};
    const auto link = testsupport::RelayedLink::make(way, way, seed);
    vp::TerminalServer server;
    if (!link || !server.start(ServerAddress, 0))
        return f;
    f.ran = true;
    std::atomic<bool> stop{false};
    std::thread quelvar([&] {
        while (!stop) {
            if (const auto scan = server.receive())
                server.sendPrice(scan->ip, "CAFE", "R$ 21.90");
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    link->inPrinterNetwork([&] {
        simterm::SimulatedTerminal t;
        const auto start = Clock::now();
        if (!t.connectRetryingBusy(ServerAddress, server.port(), testsupport::RelayedLink::kPrinterAddress, StepBudgetMs))
            return;
        f.greetedS = secondsSince(start);
        const auto scanned = Clock::now();
        if (t.scanAndAwait("7891000100103", StepBudgetMs).answer)
            f.answeredS = secondsSince(scanned);
    });
    stop = true;
    quelvar.join();
    return f;
}

struct LostReset
{
    bool ran = false;
    double resetS = -1;        // from its greeting, when the server had reset the connection unheard
    double foundOutS = -1;     // from its greeting, when it learnt that its connection had ended
    double greetedAgainS = -1; // from its greeting, when it was greeted on a new connection
    bool inSilence = false;    // it found out by its probes going unanswered, not by a reset
};

LostReset loseTheReset(int delayMs, int lossPercent, unsigned seed)
{
    LostReset f;
    const testsupport::RelayedLink::Way way{delayMs, lossPercent};
    const auto link = testsupport::RelayedLink::make(way, way, seed);
    vp::TerminalServer server;
    server.setDeadPeerTimings({1, 1, 2, 3000});
    if (!link || !server.start(ServerAddress, 0))
        return f;
    link->setLosing(false);
    const std::uint16_t port = server.port();
    simterm::SimulatedTerminal t;
    bool in = false;
    link->inPrinterNetwork([&] { in = t.connectRetryingBusy(ServerAddress, port, testsupport::RelayedLink::kPrinterAddress, 60000); });
    if (!in)
        return f;
    f.ran = true;
    const auto greeted = Clock::now();
    std::atomic<double> foundOut{-1}, greetedAgain{-1};
    std::atomic<bool> silent{false}, stop{false};
    simterm::SimulatedTerminal::ScanEvents events;
    events.ended = [&] {
        if (foundOut < 0) {
            foundOut = secondsSince(greeted);
            silent = t.endedInSilence();
        }
    };
    events.greeted = [&] {
        if (greetedAgain < 0)
            greetedAgain = secondsSince(greeted);
    };
    std::thread staying([&] { link->inPrinterNetwork([&] { t.stayConnected(10000, events, [&] { return stop || greetedAgain >= 0; }); }); });
    // The link carries nothing until the server has found the connection dead and reset it, and a moment more.
    link->cut();
    const auto connections = [&] {
        TTABSOCK tab;
        server.table(tab);
        return std::count_if(tab.TabIP, tab.TabIP + TabSockSlots, [](std::uint32_t ip) { return ip != 0; });
    };
    while (connections() > 0 && secondsSince(greeted) < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    f.resetS = secondsSince(greeted);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    link->restore();
    link->setLosing(true);
    while (greetedAgain < 0 && secondsSince(greeted) * 1000 < StepBudgetMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    staying.join();
    f.foundOutS = foundOut;
    f.greetedAgainS = greetedAgain;
    f.inSilence = silent;
    return f;
}

// Segments without data the server sent an idle terminal in IdleWatchS; -1 when the run could not be made.
int idleCost()
{
    const auto link = testsupport::RelayedLink::make({1, 0}, {1, 0}, 20261500u);
    vp::TerminalServer server;
    if (!link || !server.start(ServerAddress, 0))
        return -1;
    simterm::SimulatedTerminal t;
    bool in = false;
    link->inPrinterNetwork([&] { in = t.connect(ServerAddress, server.port(), testsupport::RelayedLink::kPrinterAddress, 3000); });
    if (!in)
        return -1;
    const int before = link->bareAcksToPrinter();
    std::this_thread::sleep_for(std::chrono::seconds(IdleWatchS));
    return link->bareAcksToPrinter() - before;
}

// The `k`-th smallest (from 1) of `values`, -1 standing for "more than the budget".
double kth(std::vector<double> values, std::size_t k)
{
    for (double &v : values)
        if (v < 0)
            v = 1e9;
    std::sort(values.begin(), values.end());
    return k == 0 || k > values.size() ? -1 : values[k - 1];
}

std::string seconds(double s)
{
    char text[32];
    if (s < 0 || s >= 1e9)
        return "nunca";
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// " a/b", as each run is listed.
std::string pair(double a, double b)
{
    std::string text = " ";
    text += seconds(a);
    text += '/';
    text += seconds(b);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int loss = argc > 2 ? std::atoi(argv[2]) : 30;
    std::vector<int> delays;
    for (int i = 3; i < argc; ++i)
        delays.push_back(std::atoi(argv[i]));
    if (delays.empty())
        delays = {1000, 2000};
    std::printf("%d execuções por enlace, %d %% de perda de cada lado; o simulado (tempo de espera padrão %.0f s)\n", runs,
                loss, DefaultTimeoutS);
    std::fflush(stdout);
    int status = 0;
    // Every run at once: getting in on each link, then the lost resets, then the idle terminal.
    struct Run
    {
        GettingIn in;
        LostReset lost;
        int idleSegments = -1;
    };
    const int gettingInRuns = int(delays.size()) * runs;
    const auto all = quelvarbench::inOwnNetworks<Run>(gettingInRuns + runs + 1, [&](int i) {
        Run r;
        if (i < gettingInRuns)
            r.in = getIn(delays[std::size_t(i / runs)], loss, 20261300u + unsigned(i));
        else if (i < gettingInRuns + runs)
            r.lost = loseTheReset(delays.back(), loss, 20261400u + unsigned(i));
        else
            r.idleSegments = idleCost();
        return r;
    });
    for (std::size_t d = 0; d < delays.size(); ++d) {
        std::vector<double> greeted, answered, needed;
        for (int r = 0; r < runs; ++r) {
            const auto &run = all[d * std::size_t(runs) + std::size_t(r)];
            if (!run || !run->in.ran) {
                status = 1;
                continue;
            }
            const GettingIn &f = run->in;
            greeted.push_back(f.greetedS);
            answered.push_back(f.answeredS);
            needed.push_back(f.greetedS < 0 || f.answeredS < 0 ? -1 : std::max(f.greetedS, f.answeredS));
        }
        if (greeted.empty()) {
            std::printf("%d ms: sem rede própria (é preciso poder criar namespaces de rede e dispositivos tun)\n", delays[d]);
            continue;
        }
        const auto within = [](const std::vector<double> &v, double s) {
            return std::count_if(v.begin(), v.end(), [s](double x) { return x >= 0 && x <= s; });
        };
        const std::size_t n = needed.size();
        std::printf("%d ms de cada lado: saudado em %.0f s em %ld de %zu, saudado e respondido em %.0f s cada em %ld de %zu; "
                    "saudado em (mediana, pior) %s, %s; resposta em %s, %s; tempo de espera para 19 de 20: %s, para todas: %s\n",
                    delays[d], DefaultTimeoutS, long(within(greeted, DefaultTimeoutS)), n, DefaultTimeoutS,
                    long(within(needed, DefaultTimeoutS)), n, seconds(kth(greeted, (n + 1) / 2)).c_str(),
                    seconds(kth(greeted, n)).c_str(), seconds(kth(answered, (n + 1) / 2)).c_str(),
                    seconds(kth(answered, n)).c_str(), seconds(kth(needed, (19 * n + 19) / 20)).c_str(),
                    seconds(kth(needed, n)).c_str());
        std::string byTimeout;
        for (const int s : {10, 20, 30, 45, 60, 90}) {
            char text[32];
            std::snprintf(text, sizeof text, " %d s: %ld;", s, long(within(needed, s)));
            byTimeout += text;
        }
        std::printf("  saudado e respondido, por tempo de espera:%s de %zu\n", byTimeout.c_str(), n);
        std::string each;
        for (std::size_t i = 0; i < n; ++i)
            each += pair(greeted[i], answered[i]);
        std::printf("  cada execução (saudado/resposta):%s\n", each.c_str());
    }
    std::vector<double> foundOut, again;
    int inSilence = 0;
    double reset = 0;
    for (int r = 0; r < runs; ++r) {
        const auto &run = all[std::size_t(gettingInRuns + r)];
        if (!run || !run->lost.ran) {
            status = 1;
            continue;
        }
        const LostReset &f = run->lost;
        foundOut.push_back(f.foundOutS);
        again.push_back(f.greetedAgainS);
        inSilence += f.inSilence;
        reset = std::max(reset, f.resetS);
    }
    const std::size_t n = again.size();
    std::printf("reset perdido (o servidor a achou morta e a encerrou até %.1f s após a saudação, o enlace então com %d ms e "
                "%d %% de perda de cada lado), contado da saudação: soube do fim em (mediana, pior) %s, %s (%d por sondas sem "
                "resposta); saudado de novo em %s, %s\n",
                reset, delays.back(), loss, seconds(kth(foundOut, (n + 1) / 2)).c_str(), seconds(kth(foundOut, n)).c_str(),
                inSilence, seconds(kth(again, (n + 1) / 2)).c_str(), seconds(kth(again, n)).c_str());
    std::string each;
    for (std::size_t i = 0; i < n; ++i)
        each += pair(foundOut[i], again[i]);
    std::printf("  cada execução (soube/saudado):%s\n", each.c_str());
    if (const auto &idle = all.back(); idle && idle->idleSegments >= 0)
        std::printf("um terminal parado %d s num enlace limpo: o servidor lhe mandou %d segmentos sem dados (o seu "
                    "próprio keepalive, um por minuto, daria 1)\n",
                    IdleWatchS, idle->idleSegments);
    return status;
}
