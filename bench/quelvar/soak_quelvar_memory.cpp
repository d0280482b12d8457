// Resident memory of Quelvar over a long run: eight simulated terminals on their own loopback addresses scan
// one after another as fast as they are answered; Quelvar's window (real terminal library, real login and ERP
// client, its activity memo) answers them from the sample ERP. Prints the resident memory, the heap in use and
// the open file descriptors after 1,000, 5,000, 10,000 and 20,000 scans (and the total asked for, when
// more): once the memo is full the memory stays flat.
//
// The poll timer is set to run at every turn of the event loop instead of every 100 ms, so 20,000 scans take
// a minute or two instead of over half an hour; each tick still answers at most one scan. The sample ERP runs
// in a child process (it keeps every request it served), so the figures are Quelvar's alone.
//
// Run from a release build: build/release/bench/quelvar/soak_quelvar_memory [scans]
#include "QuelvarBench.h"
#include "sample-erp/SampleErp.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <atomic>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quelvarbench;
constexpr int Terminals = 8;

double residentMb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the program holds on the heap, apart from what the allocator keeps in reserve.
double heapInUseMb() { return double(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

qsizetype openFiles() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); }

// The child: serves the catalogue until the parent closes `stop`; writes its base address to `ready`.
[[noreturn]] void serveErp(int ready, int stop)
{
    sampleerp::SampleErp erp(sampleerp::Catalogue::fromJson(catalogue(Terminals)));
    erp.start();
    const std::string url = erp.baseUrl() + "\n";
    [[maybe_unused]] ssize_t n = ::write(ready, url.data(), url.size());
    ::close(ready);
    char byte;
    while (::read(stop, &byte, 1) > 0) {
    }
    erp.stop();
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    int ready[2], stop[2];
    if (::pipe(ready) != 0 || ::pipe(stop) != 0)
        return 1;
    const pid_t erpPid = ::fork();
    if (erpPid < 0)
        return 1;
    if (erpPid == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        serveErp(ready[1], stop[0]);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    std::string url;
    char c;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        url += c;
    ::close(ready[0]);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int status = 0;
    {
        TempProgramFolder folder;
        pointAtErp(url);
        TVPLibrary library;
        TFConsulta window(programServices(library));
        window.Timer100ms->setInterval(0);
        std::string error;
        const auto clients = connectTerminals(Terminals, error);
        if (clients.empty()) {
            std::fprintf(stderr, "terminal: %s\n", error.c_str());
            return 1;
        }
        std::atomic<int> issued{0}, answered{0}, lost{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < Terminals; ++k) {
            threads.emplace_back([&, k] {
                while (issued++ < total) {
                    clients[k]->scan("789100" + std::to_string(k));
                    const auto reply = clients[k]->readLine(30000);
                    if (reply && reply->rfind("PRICE\t", 0) == 0)
                        ++answered;
                    else
                        ++lost;
                }
            });
        }

        std::printf("%8s %12s %12s %10s %10s\n", "scans", "resident_MB", "heap_used_MB", "memo_lines", "open_fds");
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> checkpoints;
        for (int n : {1000, 5000, 10000, 20000})
            if (n < total)
                checkpoints.push_back(n);
        checkpoints.push_back(total);
        std::size_t next = 0;
        while (next < checkpoints.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const int done = answered + lost;
            if (done >= checkpoints[next]) {
                std::printf("%8d %12.1f %12.1f %10d %10lld\n", done, residentMb(), heapInUseMb(), window.MemoRecv->blockCount(),
                            static_cast<long long>(openFiles()));
                std::fflush(stdout);
                ++next;
            }
        }
        for (auto &t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("answered %d, lost %d, %.1f s\n", answered.load(), lost.load(), seconds);
        status = lost > 0 ? 1 : 0;
        ::bTerminate();
    }
    ::close(stop[1]);
    int childStatus = 0;
    ::waitpid(erpPid, &childStatus, 0);
    return status;
}
