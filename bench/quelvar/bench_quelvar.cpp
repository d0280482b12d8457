// Scan-to-answer latency: simulated terminals on their own loopback addresses scan at once; Quelvar's
// window (real timers, real terminal library, real login and ERP client) looks each code up in the sample
// ERP, which answers each product query after 20 ms, and replies. Reports the median and 99th percentile of the time from sending a scan to reading its answer,
// and the scans lost (never answered).
//
// Run from a release build: build/release/bench/quelvar/bench_quelvar
#include "platform/paths.h"
#include "priceterminal/ConferidorDePrecoController.h"
#include "priceterminal/UConsulta.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/VP.h"
#include "sample-erp/SampleErp.h"
#include "session/CarregaDadosToken.h"
#include "session/ConexaoIni.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ErpDelayMs = 20;
constexpr int MaxTerminals = 20;

// One account and one product per terminal, so each terminal's answer names its own product.
QByteArray catalogue()
{
    QByteArray json = R"({"contas": [{"Cnpj": "12345678000195", "Id": 1, "IdPapel": 1, "Acesso": "Total", "IdEmpresa": 3,
        "IdHolding": 1, "IdClienteDalvix": 1, "Usr": "bench", "NomeBanco": "bench", "Uri": "", "Dominio": "Bench",
        "IdContador": 1, "IdDivulgador": "1", "Empresa": "Bench", "Authorization": "tok"}], "produtos": [)";
    for (int k = 0; k < MaxTerminals; ++k) {
        json += (k ? "," : "") + QByteArray(R"({"Id": )") + QByteArray::number(k + 1) + R"(, "Nome": "PRODUTO )" +
                QByteArray::number(k) + R"(", "Gtin": "789100)" + QByteArray::number(k) + R"(", "ValorVenda": 12.5, "IdEmpresa": 3})";
    }
    return json + "]}";
}

// Conexao.ini of the run lives in a temporary folder standing in for the executable's.
struct TempProgramFolder
{
    TempProgramFolder() { platform::setAppDirOverride(dir.path()); }
    ~TempProgramFolder() { platform::setAppDirOverride({}); }
    QTemporaryDir dir;
};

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
    sampleerp::SampleErp erp(sampleerp::Catalogue::fromJson(catalogue()));
    erp.start();
    sampleerp::RouteScript slow;
    slow.delay = std::chrono::milliseconds(ErpDelayMs);
    erp.script("/cad/bench/produtos/ProdutoPorCodigo", slow);
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveCNPJ, QStringLiteral("12345678000195"));
    ConexaoIni::Grava(ConexaoIni::SecaoVelmor, ConexaoIni::ChaveUrlApiVelmor, QString::fromStdString(erp.baseUrl()));
    VariaveisSessao = TVariaveisSessao{};

    TVPLibrary library;
    vp::configureListen("127.0.0.1", 0);
    ConsultaServices services;
    services.library = &library;
    services.buscaPreco = buscaPrecoNoErp;
    services.verificaToken = [] { TCarregaDadosToken::VerificaToken(); };
    TFConsulta window(std::move(services));
    const std::uint16_t port = vp::listeningPort();

    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> clients;
    for (int k = 0; k < terminals; ++k) {
        clients.push_back(std::make_unique<simterm::SimulatedTerminal>());
        if (!clients.back()->connect("127.0.0.1", port, "127.0.0." + std::to_string(k + 2))) {
            state.SkipWithError(clients.back()->error().c_str());
            return;
        }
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
