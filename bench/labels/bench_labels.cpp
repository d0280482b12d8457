// 1,000 label rows printed with layout 0 on ZPL II to a network printer on loopback, timed from the call of
// Etiqueta to the last byte the printer received, against sending the very same jobs (one write per job,
// as the component does) through a plain socket to the same kind of printer. Both run in every iteration,
// side by side; the counters give both times and their ratio. A second benchmark prints the same rows into a
// capturing port (the drawing and job assembly alone).
//
// A third run sends the same jobs through a plain socket making, before each job, the two system calls the
// print itself must make per row: the look for a closed connection (one non-blocking poll) and the look for
// a change of the settings files (one non-blocking read of an inotify descriptor watching their folder).
// Its ratio to the plain socket ("floor_ratio") is the least the component can reach on this machine.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_BENCH=ON -DBRISVANE_TESTS=OFF
//   cmake --build build/bench --target bench_labels && build/bench/bench/labels/bench_labels
#include "LoopbackPrinter.h"
#include "labels/ConfiguracaoETQ.h"
#include "labels/UImpressao.h"
#include "platform/dataset/MemDataset.h"
#include "platform/device/CapturingPort.h"
#include "platform/paths.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/inotify.h>

using platform::dataset::FieldType;
using platform::dataset::MemDataset;

namespace {

constexpr int kRows = 1000;

void fillRows(MemDataset &ds)
{
    ds.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    ds.addField(QStringLiteral("GTIN"), FieldType::String, 20);
    ds.addField(QStringLiteral("PRECO"), FieldType::Float);
    ds.addField(QStringLiteral("QTD"), FieldType::Integer);
    ds.addField(QStringLiteral("NOME"), FieldType::String, 30);
    ds.addField(QStringLiteral("UNIDADE"), FieldType::String, 3);
    ds.addField(QStringLiteral("ID_PRODUTO"), FieldType::Integer);
    ds.addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    ds.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    ds.createDataSet();
    for (int i = 0; i < kRows; ++i) {
        const QString gtin = i % 3 == 0 ? QString() : QStringLiteral("78910003155%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        ds.appendRecord({QString::number(1000 + i), gtin, 3.5 + i * 0.25, 1 + i % 3,
                         QStringLiteral("PRODUTO DE LIMPEZA Nº %1 AÇÃO").arg(i), QStringLiteral("UN"), QVariant(),
                         QVariant()});
    }
}

// A temporary executable folder with the price and shop-name options on, a session with the shop's name,
// and the rows.
struct Environment
{
    Environment()
    {
        platform::setAppDirOverride(dir.path());
        VariaveisSessao.TokenSessao = std::make_unique<TToken>();
        VariaveisSessao.TokenSessao->Dominio = QStringLiteral("SUPERMERCADO BOA COMPRA");
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, true);
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirNomeFantasia, true);
        fillRows(rows);
    }
    ~Environment()
    {
        VariaveisSessao.TokenSessao.reset();
        platform::setAppDirOverride({});
    }
    QTemporaryDir dir;
    MemDataset rows;
};

int connectTo(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool writeAll(int s, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The plain socket with the per-job looks of the print (see the top of the file).
bool writeAllWithLooks(int s, int inotifyFd, const std::vector<std::string> &jobs)
{
    char buf[4096];
    for (const auto &j : jobs) {
        [[maybe_unused]] const ssize_t events = ::read(inotifyFd, buf, sizeof buf);
        pollfd p{s, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) != 0 || !writeAll(s, j))
            return false;
    }
    return true;
}

void BM_Layout0ThousandRowsTcp(benchmark::State &state)
{
    Environment env;
    MemDataset &rows = env.rows;

    // The jobs as the printer must receive them, one per row.
    std::vector<std::string> jobs;
    {
        platform::device::CaptureSink sink;
        labels::TConfiguracaoETQ capture;
        capture.BrsETQ().Device().setPortFactory(sink.factory());
        capture.Parametros.Porta = QStringLiteral("captura");
        capture.Parametros.Modelo = etqZPLII;
        TImpressao(capture, &rows).Etiqueta(0);
        jobs = sink.writes;
    }
    size_t total = 0;
    for (const auto &j : jobs)
        total += j.size();

    // One printer for the component and one for the plain socket, each taking a new connection per print
    // on the same port, as a shop's network printer does.
    LoopbackPrinter printer, plain, floor;
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(inotifyFd, QFile::encodeName(env.dir.path()).constData(), IN_MODIFY | IN_MOVED_TO | IN_CREATE);
    labels::TConfiguracaoETQ network;
    network.Parametros.Modelo = etqZPLII;
    network.Parametros.Porta = printer.porta();
    double componentSeconds = 0, socketSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        // Through the component.
        printer.iniciar(total, false);
        const auto start = LoopbackPrinter::Clock::now();
        TImpressao(network, &rows).Etiqueta(0);
        printer.aguardar();
        if (!printer.completo() || printer.total() != total) {
            state.SkipWithError("the printer did not receive the whole job");
            break;
        }
        const double component = std::chrono::duration<double>(printer.ultimoByte() - start).count();

        // The same bytes through a plain socket.
        plain.iniciar(total, false);
        const auto startPlain = LoopbackPrinter::Clock::now();
        const int s = connectTo(plain.port());
        bool ok = s >= 0;
        for (const auto &j : jobs)
            ok = ok && writeAll(s, j);
        if (s >= 0)
            ::close(s);
        plain.aguardar();
        if (!ok || !plain.completo()) {
            state.SkipWithError("the plain socket did not deliver the jobs");
            break;
        }
        const double socket = std::chrono::duration<double>(plain.ultimoByte() - startPlain).count();

        // The same bytes with the looks the print makes per job.
        floor.iniciar(total, false);
        const auto startFloor = LoopbackPrinter::Clock::now();
        const int f = connectTo(floor.port());
        const bool floorOk = f >= 0 && writeAllWithLooks(f, inotifyFd, jobs);
        if (f >= 0)
            ::close(f);
        floor.aguardar();
        if (!floorOk || !floor.completo()) {
            state.SkipWithError("the plain socket with the looks did not deliver the jobs");
            break;
        }
        floorSeconds += std::chrono::duration<double>(floor.ultimoByte() - startFloor).count();
        componentSeconds += component;
        socketSeconds += socket;
        state.SetIterationTime(component);
    }
    const double n = double(state.iterations());
    state.counters["component_ms"] = componentSeconds / n * 1e3;
    state.counters["plain_socket_ms"] = socketSeconds / n * 1e3;
    state.counters["ratio"] = componentSeconds / socketSeconds;
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["floor_ratio"] = floorSeconds / socketSeconds;
    ::close(inotifyFd);
    state.counters["job_bytes"] = double(total);
    state.counters["jobs"] = double(jobs.size());
}

// The layout alone: the same print into a capturing port (what the drawing and the job assembly cost).
void BM_Layout0ThousandRowsCapture(benchmark::State &state)
{
    Environment env;
    MemDataset &rows = env.rows;
    platform::device::CaptureSink sink;
    sink.keepBytes = false;
    labels::TConfiguracaoETQ capture;
    capture.BrsETQ().Device().setPortFactory(sink.factory());
    capture.Parametros.Porta = QStringLiteral("captura");
    capture.Parametros.Modelo = etqZPLII;
    for (auto _ : state)
        TImpressao(capture, &rows).Etiqueta(0);
}

} // namespace

BENCHMARK(BM_Layout0ThousandRowsCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout0ThousandRowsTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
