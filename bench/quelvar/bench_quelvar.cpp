// Scan-to-answer latency: simulated terminals on their own loopback addresses scan at once; Quelvar's
// window (real timers, real terminal library, real login and ERP client) looks each code up in the sample
// ERP, which answers each product query after 20 ms, and replies. Reports the median and 99th percentile of the time from sending a scan to reading its answer,
// and the scans lost (never answered).
//
// Run from a release build: build/release/bench/quelvar/bench_quelvar
#include "QuelvarBench.h"
#include "sample-erp/SampleErp.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace quelvarbench;
using Clock = std::chrono::steady_clock;
constexpr int ErpDelayMs = 20;
constexpr int MaxTerminals = 20;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_ScanToAnswer(benchmark::State &state)
{
    const int terminals = int(state.range(0));
    TempProgramFolder folder;
    sampleerp::SampleErp erp(sampleerp::Catalogue::fromJson(catalogue(MaxTerminals)));
    erp.start();
    sampleerp::RouteScript slow;
    slow.delay = std::chrono::milliseconds(ErpDelayMs);
    erp.script("/cad/bench/produtos/ProdutoPorCodigo", slow);
    pointAtErp(erp.baseUrl());

    TVPLibrary library;
    TFConsulta window(programServices(library));
    std::string error;
    const auto clients = connectTerminals(terminals, error);
    if (clients.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::vector<double> latenciesMs;
    std::atomic<int> lost{0};
    std::atomic<int> pending{0};
    std::mutex resultsMutex;
    std::barrier startLine(terminals + 1);
    std::atomic<bool> finished{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < terminals; ++k) {
        threads.emplace_back([&, k] {
            std::mt19937 random(unsigned(k + 1));
            std::uniform_int_distribution<int> jitterUs(0, 100000);
            for (;;) {
                startLine.arrive_and_wait();
                if (finished)
                    return;
                // A random moment within one poll period, so the scans fall on every phase of the timer.
                std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(random)));
                const auto sent = Clock::now();
                clients[k]->scan("789100" + std::to_string(k));
                const auto reply = clients[k]->readLine(30000);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                if (!reply || reply->rfind("PRICE\t", 0) != 0) {
                    ++lost;
                } else {
                    std::lock_guard lock(resultsMutex);
                    latenciesMs.push_back(ms);
                }
                --pending;
            }
        });
    }

    for (auto _ : state) {
        pending = terminals;
        startLine.arrive_and_wait();
        while (pending > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    finished = true;
    startLine.arrive_and_wait();
    for (auto &t : threads)
        t.join();
    ::bTerminate();
    erp.stop();

    state.counters["median_ms"] = percentile(latenciesMs, 0.5);
    state.counters["p99_ms"] = percentile(latenciesMs, 0.99);
    state.counters["max_ms"] = percentile(latenciesMs, 1.0);
    state.counters["scans"] = double(latenciesMs.size() + std::size_t(lost.load()));
    state.counters["lost"] = lost.load();
}

BENCHMARK(BM_ScanToAnswer)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanToAnswer)->Arg(20)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
