// One print of 30,000 shelf labels (layout 4, ZPL II, one row per label) as a shop prints a week's price
// changes: `bench_print_ports cups` through a raw queue of a CUPS scheduler of its own to a network printer on
// loopback, `bench_print_ports tcp` straight to that printer. The printer reads at once and counts. Prints one
// line: case, milliseconds until the print returned, until the printer had every byte, bytes and connections
// the printer got, peak memory of the process (KiB), and the print's message ("-" when none).
// Uses only what every version of the label printing has, so the same source builds on older commits.
#include "labels/ConfiguracaoETQ.h"
#include "labels/UImpressao.h"
#include "platform/dataset/MemDataset.h"
#include "loopbacksocket.h"
#include "privatecups.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <thread>

using platform::dataset::FieldType;
using platform::dataset::MemDataset;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLabels = 30000;

class Printer
{
public:
    Printer()
    {
        std::uint16_t bound = 0;
        m_server = testsupport::boundOnLoopback(bound, 64);
        port = bound;
        m_thread = std::thread([this] {
            static char buf[1 << 16];
            while (!m_end) {
                pollfd p{m_server, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int c = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    continue;
                ++connections;
                ssize_t n;
                while ((n = ::read(c, buf, sizeof buf)) > 0) {
                    bytes += size_t(n);
                    last = Clock::now().time_since_epoch().count();
                }
                ::close(c);
            }
        });
    }
    ~Printer()
    {
        m_end = true;
        m_thread.join();
        ::close(m_server);
    }
    int port = 0;
    std::atomic<size_t> bytes{0};
    std::atomic<int> connections{0};
    std::atomic<Clock::rep> last{0};

private:
    int m_server = -1;
    std::atomic<bool> m_end{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tcp");
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    Printer printer;
    std::unique_ptr<testsupport::PrivateCups> cups;
    if (kind == QLatin1String("cups")) {
        cups = testsupport::PrivateCups::start(QStringLiteral("Etiquetas"), printer.port);
        if (!cups) {
            std::fprintf(stderr, "cupsd não inicia aqui\n");
            return 2;
        }
    }
    MemDataset rows;
    rows.addField(QStringLiteral("CodigoInterno"), FieldType::String, 20);
    rows.addField(QStringLiteral("GTIN"), FieldType::String, 20);
    rows.addField(QStringLiteral("PRECO"), FieldType::Float);
    rows.addField(QStringLiteral("QTD"), FieldType::Integer);
    rows.addField(QStringLiteral("NOME"), FieldType::String, 30);
    rows.addField(QStringLiteral("UNIDADE"), FieldType::String, 3);
    rows.createDataSet();
    for (int i = 0; i < kLabels; ++i)
        rows.appendRecord({QString::number(100000 + i), QStringLiteral("7891000315507"), 3.49 + i % 500,
                           1, QStringLiteral("AÇÚCAR CRISTAL UNIÃO %1KG").arg(i % 9 + 1), QStringLiteral("UN")});
    labels::TConfiguracaoETQ cfg;
    cfg.Parametros.Porta = kind == QLatin1String("cups") ? QStringLiteral("RAW:Etiquetas")
                                                          : QStringLiteral("TCP:127.0.0.1:%1").arg(printer.port);
    cfg.Parametros.Modelo = etqZPLII;
    cfg.Parametros.MargemEsquerda = QStringLiteral("0");
    TImpressao print(cfg, &rows);
    QString message = QStringLiteral("-");
    const auto start = Clock::now();
    try {
        print.Etiqueta(4);
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what()).replace(u'\n', u' ');
    }
    const auto returned = Clock::now();
    // The printer is done when nothing more has come for a second after the queue went idle.
    if (cups)
        cups->idle(QStringLiteral("Etiquetas"), 600000);
    size_t seen = printer.bytes;
    for (;;) {
        ::poll(nullptr, 0, 1000);
        if (printer.bytes == seen)
            break;
        seen = printer.bytes;
    }
    const auto lastByte = Clock::time_point(Clock::duration(printer.last.load()));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [&](Clock::time_point t) {
        return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
    };
    std::printf("%s %lld %lld %zu %d %ld %s\n", qPrintable(kind), ms(returned), seen ? ms(lastByte) : -1LL, seen,
                printer.connections.load(), usage.ru_maxrss, qPrintable(message));
    return 0;
}
