// How often the terminal server takes a live terminal for a newcomer on a lossy link (a long run, not a timed
// benchmark): 32 terminals behind one address scan once every 20 s over a link that loses a share of its
// packets each way and holds each 100 ms, while a device behind the same address keeps connecting (a unit in
// a boot loop), so the server probes the terminals' connections a probe a second all along and takes any
// that leaves UnansweredProbes transmissions in a row unanswered. One run per loss rate (20, 30 and 40 % by
// default), all at once, each in a child process with a network of its own (needs the right to make network
// namespaces and tunnel devices: root, or a user namespace where the system allows one). Prints, per rate,
// the live terminals taken, the scans answered and lost, and the BUSY answers the device got.
//
// Run: build/release/bench/quelvar/soak_terminal_loss [minutes=6] [loss% ...]
#include "OwnNetworks.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "relayedlink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char *ServerAddress = "10.77.0.1";
constexpr int Terminals = 32;
constexpr int ScanEveryS = 20;
constexpr int DelayMs = 100;
constexpr int DeviceTries = 4;
constexpr int DevicePauseMs = 250;

struct Figures
{
    int taken = 0;
    int answered = 0;
    int lost = 0;
    int busy = 0;
};

std::set<int> numbersHeld(const vp::TerminalServer &server)
{
    TTABSOCK tab;
    server.table(tab);
    std::set<int> held;
    for (int i = 0; i < TabSockSlots; ++i)
        if (tab.TabIP[i] != 0)
            held.insert(tab.TabSock[i]);
    return held;
}

Figures run(int lossPercent, int minutes)
{
    Figures f;
    const testsupport::RelayedLink::Way way{DelayMs, lossPercent};
    const auto link = testsupport::RelayedLink::make(way, way, 20261214u + unsigned(lossPercent));
    if (!link) {
        f.taken = -1;
        return f;
    }
    link->setLosing(false);
    vp::TerminalServer server;
    if (!server.start(ServerAddress, 0)) {
        f.taken = -1;
        return f;
    }
    const std::uint16_t port = server.port();
    const char *from = testsupport::RelayedLink::kPrinterAddress;
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
    link->inPrinterNetwork([&] {
        for (int i = 0; i < Terminals; ++i) {
            shop.push_back(std::make_unique<simterm::SimulatedTerminal>());
            shop.back()->connect(ServerAddress, port, from, 5000);
        }
    });
    // The connection number each terminal holds now (0 while it has none).
    std::vector<std::atomic<int>> current(Terminals);
    for (int i = 0; i < Terminals; ++i)
        current[std::size_t(i)] = shop[std::size_t(i)]->connectionNumber();
    link->setLosing(true);
    const auto end = Clock::now() + std::chrono::minutes(minutes);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, lost{0}, busy{0}, taken{0};
    std::vector<std::thread> threads;
    // Quelvar: answers every scan at once.
    threads.emplace_back([&] {
        while (!stop) {
            if (const auto scan = server.receive())
                server.sendPrice(scan->ip, "PRODUTO " + scan->barcode, "R$ 1.00");
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int i = 0; i < Terminals; ++i)
        threads.emplace_back([&, i] {
            simterm::SimulatedTerminal &t = *shop[std::size_t(i)];
            link->inPrinterNetwork([&] {
                // Spread over the first 20 s.
                auto next = Clock::now() + std::chrono::milliseconds(ScanEveryS * 1000 * i / Terminals);
                for (int n = 0; !stop; ++n) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::seconds(ScanEveryS);
                    if (stop)
                        break;
                    if (!t.connected()) {
                        current[std::size_t(i)] = 0;
                        if (!t.connectRetryingBusy(ServerAddress, port, from, 15000))
                            continue;
                        current[std::size_t(i)] = t.connectionNumber();
                    }
                    const std::string code = std::to_string(1000000 + i * 10000 + n);
                    if (t.scan(code) && t.awaitAnswer(code, 15000))
                        ++answered;
                    else
                        ++lost;
                }
            });
        });
    for (int k = 0; k < DeviceTries; ++k)
        threads.emplace_back([&] {
            link->inPrinterNetwork([&] {
                simterm::SimulatedTerminal d;
                while (!stop) {
                    if (d.connect(ServerAddress, port, from, 2000))
                        d.close();
                    else if (d.toldBusy())
                        ++busy;
                    std::this_thread::sleep_for(std::chrono::milliseconds(DevicePauseMs));
                }
            });
        });
    // A terminal's connection that leaves the table while the terminal still counts it its own was taken:
    // the server reset it (or TCP gave up on it after its time-out, also a live terminal lost).
    while (Clock::now() < end) {
        const std::set<int> held = numbersHeld(server);
        for (int i = 0; i < Terminals; ++i) {
            int number = current[std::size_t(i)];
            if (number != 0 && held.count(number) == 0 && current[std::size_t(i)].compare_exchange_strong(number, 0)) {
                ++taken;
                std::fprintf(stderr, "%d %%: terminal %d taken at %.0f s\n", lossPercent, i,
                             double(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - (end - std::chrono::minutes(minutes))).count()));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop = true;
    for (auto &t : threads)
        t.join();
    f.taken = taken;
    f.answered = answered;
    f.lost = lost;
    f.busy = busy;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    std::vector<int> rates;
    for (int i = 2; i < argc; ++i)
        rates.push_back(std::atoi(argv[i]));
    if (rates.empty())
        rates = {20, 30, 40};
    std::printf("%d terminais atrás de um endereço, uma leitura a cada %d s, enlace com %d ms e perda de cada lado; "
                "um aparelho insiste ao lado; limite de %d transmissões sem resposta; %d min por taxa\n",
                Terminals, ScanEveryS, DelayMs, vp::protocol::UnansweredProbes, minutes);
    std::fflush(stdout);
    const auto figures = quelvarbench::inOwnNetworks<Figures>(int(rates.size()), [&](int i) { return run(rates[std::size_t(i)], minutes); });
    int status = 0;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (!figures[i] || figures[i]->taken < 0) {
            std::printf("%d %%: sem rede própria (é preciso poder criar namespaces de rede e dispositivos tun)\n", rates[i]);
            status = 1;
            continue;
        }
        const Figures &f = *figures[i];
        std::printf("%d %% de perda de cada lado: %d terminais vivos tomados em %d min (%.2f por hora); %d leituras "
                    "respondidas, %d sem resposta em 15 s; %d BUSY ao aparelho\n",
                    rates[i], f.taken, minutes, f.taken * 60.0 / minutes, f.answered, f.lost, f.busy);
    }
    return status;
}
