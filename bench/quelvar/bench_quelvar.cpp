// Scan-to-answer latency: simulated terminals on their own loopback addresses scan at once; Quelvar's
// window (real timers, real terminal library) looks each code up in an ERP that answers after 20 ms and
// replies. Reports the median and 99th percentile of the time from sending a scan to reading its answer,
// and the scans lost (never answered).
//
// Run from a release build: build/release/bench/quelvar/bench_quelvar
#include "priceterminal/UConsulta.h"
#include "priceterminal/simterm/SimulatedTerminal.h"
#include "priceterminal/vp/VP.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <benchmark/benchmark.h>
#include <chrono>
#include <curl/curl.h>
#include <httplib.h>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int ErpDelayMs = 20;

// A stand-in ERP: every product query answers one product after ErpDelayMs.
class SlowErp
{
public:
    SlowErp()
    {
        m_server.Get(R"(/cad/.*/produtos/ProdutoPorCodigo)", [](const httplib::Request &req, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ErpDelayMs));
            const std::string code = req.get_param_value("Codigo");
            res.set_content(R"({"Id":1,"Nome":"PRODUTO )" + code + R"(","ValorVenda":"12.5"})", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~SlowErp()
    {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::size_t collect(char *data, std::size_t size, std::size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

// The product lookup as the ERP client makes it: one blocking GET per scan.
std::optional<ProdutoConsultado> lookUp(int erpPort, const QString &code)
{
    CURL *curl = curl_easy_init();
    std::string body;
    const std::string url = "http://127.0.0.1:" + std::to_string(erpPort) + "/cad/demo/produtos/ProdutoPorCodigo?Codigo=" + code.toStdString();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 300000L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || body.empty())
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    return ProdutoConsultado{o.value(QStringLiteral("Nome")).toString(), o.value(QStringLiteral("ValorVenda")).toString().toDouble()};
}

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
    SlowErp erp;
    TVPLibrary library;
    vp::configureListen("127.0.0.1", 0);
    ConsultaServices services;
    services.library = &library;
    services.buscaPreco = [&](const QString &code) { return lookUp(erp.port(), code); };
    services.verificaToken = [] {};
    services.mensagem = [](const QString &) {};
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
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
