// How often a live network printer is stopped as vanished, and how soon one switched off is reported, over a
// relayed link of the bench's own (tests/relayedlink.h: two network namespaces joined by a relay in user space
// that delays, loses and holds packets). Each print is 300 labels of 163 bytes (48,900 bytes) sent a label a
// send, as the layouts send rows, to a printer with an 8 KB input buffer that reads 5 KB/s (it prints as it
// reads), each print in a child process of its own with a link of its own, all the prints of a condition at
// once. Conditions:
//   loss20   20 % of the packets lost each way, 100 ms each way
//   loss30   30 % lost each way, 100 ms each way
//   spikes   delay spikes of 5 s (every packet held) as the printer reaches labels 50, 150 and 250
//   pauses   5 % lost each way, 20 ms each way; the printer pauses 20 s every 100 labels (cutting, the clerk
//            taking the labels)
//   gone     a clean link cut for good as the printer reaches label 150 (switched off, unplugged)
//   slow10   10 % lost each way, 300 ms each way
//   window1k 10 % lost each way, 20 ms each way, the printer's input buffer 1 KB
// and over a local network (an Ethernet link: the printer's address is looked up first, ARP, as the first print
// after the computer starts):
//   lookup20 20 % lost each way, 100 ms each way, address lookups included
//   doze7    the printer answers nothing, its address lookups either, for the first 7 s (a Wi-Fi printer waking)
//   doze10   the same for 10 s
//   nobody   an address nobody holds (a wrong IP): how long until the print is stopped
// Prints, per condition: prints, prints stopped ("A impressora não respondeu" or any other message), the
// slowest print, and for "gone" how long after the cut the print was stopped (minimum, median, maximum) and
// whether every message's count held what the printer read (acknowledged + on its way >= read); for "nobody",
// how long after the print began.
//   bench_print_links [PRINTS [CONDITION ...]]      (PRINTS default 50; every condition when none is named)
// Needs network namespaces (as root, or unprivileged user namespaces). Build it in a release tree:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_TESTS=OFF -DBRISVANE_BENCH=ON
//   cmake --build build/release --target bench_print_links && build/release/bench/print-ports/bench_print_links
// What it measured, before and after each change of the rules: NOTES.md beside it.
#include "platform/device/TBrsDevice.h"
#include "ownnamespaces.h"
#include "relayedlink.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLabels = 300;
constexpr size_t kLabelBytes = 163;

struct Condition
{
    const char *name;
    testsupport::RelayedLink::Way way;
    int spikeMs = 0;   // a spike at labels 50, 150, 250
    int pauseMs = 0;   // a pause every 100 labels
    bool gone = false; // cut for good at label 150
    int buffer = 8192; // the printer's input buffer
    bool ethernet = false; // a local network: the printer's address is looked up
    int dozeMs = 0;    // nothing answers for this long from the start
    bool nobody = false; // the print goes to an address nobody holds
};

const Condition kConditions[] = {
    {"loss20", {100, 20}},
    {"loss30", {100, 30}},
    {"spikes", {20, 0}, 5000},
    {"pauses", {20, 5}, 0, 20000},
    {"gone", {20, 0}, 0, 0, true},
    {"slow10", {300, 10}},
    {"window1k", {20, 10}, 0, 0, false, 1024},
    {"lookup20", {100, 20}, 0, 0, false, 8192, true},
    {"doze7", {20, 0}, 0, 0, false, 8192, true, 7000},
    {"doze10", {20, 0}, 0, 0, false, 8192, true, 10000},
    {"nobody", {20, 0}, 0, 0, false, 8192, true, 0, true},
};

bool ownNetwork() { return testsupport::unshareAsAllowed(CLONE_NEWNET); }

// One print; returns "ok <ms>", or "stopped <ms> <ms after the cut> <count held> <first line>".
std::string onePrint(const Condition &c, unsigned seed)
{
    const std::unique_ptr<testsupport::RelayedLink> link = testsupport::RelayedLink::make(
        c.way, c.way, seed, c.ethernet ? testsupport::RelayedLink::Medium::Ethernet : testsupport::RelayedLink::Medium::Ip);
    if (!link)
        return "nonet";
    const int server = link->listen(9100, c.buffer);
    if (server < 0)
        return "nonet";
    // Lossless while the connection is made, but on a local network, whose address lookups the loss meets too.
    link->setLosing(c.ethernet);
    std::atomic<size_t> read{0};
    std::atomic<Clock::rep> cutAt{0};
    std::atomic<bool> printEnded{false};
    std::thread printer([&] {
        pollfd p{server, POLLIN, 0};
        if (c.nobody || ::poll(&p, 1, 30000) != 1)
            return;
        const int conn = ::accept(server, nullptr, nullptr);
        const auto start = Clock::now();
        auto pausedFor = std::chrono::milliseconds(0);
        int event = 0;
        char buf[512];
        for (;;) {
            const size_t labels = read / kLabelBytes;
            if (c.spikeMs && event < 3 && labels >= size_t(50 + 100 * event)) {
                ++event;
                link->holdFor(c.spikeMs);
            }
            if (c.pauseMs && event < 2 && labels >= size_t(100 * (event + 1))) {
                ++event;
                ::poll(nullptr, 0, c.pauseMs);
                pausedFor += std::chrono::milliseconds(c.pauseMs);
            }
            if (c.gone && labels >= 150) {
                cutAt = Clock::now().time_since_epoch().count();
                link->cut();
                break;
            }
            // 5 KB/s, pauses aside.
            const auto allowed = start + pausedFor + std::chrono::milliseconds(read / 5);
            if (Clock::now() < allowed) {
                ::poll(nullptr, 0, 5);
                continue;
            }
            pollfd q{conn, POLLIN, 0};
            if (::poll(&q, 1, 100) == 0) {
                if (printEnded)
                    break;
                continue;
            }
            const ssize_t n = ::read(conn, buf, sizeof buf);
            if (n <= 0)
                break;
            read += size_t(n);
        }
        ::close(conn);
    });
    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:%1:9100")
                   .arg(QLatin1String(c.nobody ? testsupport::RelayedLink::kNobodysAddress : testsupport::RelayedLink::kPrinterAddress)));
    if (c.dozeMs)
        link->loseFor(c.dozeMs);
    const auto start = Clock::now();
    if (c.nobody)
        cutAt = start.time_since_epoch().count();
    QString message;
    try {
        d.Ativar();
        link->setLosing(true);
        d.beginPrint();
        const std::string label(kLabelBytes, 'L');
        for (int i = 0; i < kLabels; ++i)
            d.EnviaString(label);
        d.endPrint();
        d.Desativar();
    } catch (const platform::device::DeviceError &e) {
        message = e.message();
    }
    const auto end = Clock::now();
    printEnded = true;
    printer.join();
    ::close(server);
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    if (message.isEmpty())
        return read == kLabels * kLabelBytes ? "ok " + std::to_string(ms) : "short " + std::to_string(ms);
    const long long afterCut =
        cutAt ? std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::time_point(Clock::duration(cutAt.load())))
                    .count()
              : -1;
    static const QRegularExpression said(
        QStringLiteral("recebeu ([0-9.]+) bytes(?:, e outros ([0-9.]+) já estavam a caminho)?"));
    const QRegularExpressionMatch m = said.match(message);
    const auto number = [](QString t) { return t.remove(QLatin1Char('.')).toLongLong(); };
    const long long taken = m.hasMatch() ? number(m.captured(1)) : -1;
    const long long onTheWay = m.hasMatch() && !m.captured(2).isEmpty() ? number(m.captured(2)) : 0;
    const bool held = taken >= 0 && (long long)read.load() <= taken + onTheWay;
    return "stopped " + std::to_string(ms) + " " + std::to_string(afterCut) + " " + (held ? "1" : "0") + " " +
           message.section(QLatin1Char('\n'), 0, 0).toStdString();
}

// Runs `prints` prints of the condition at once, each in a child process; returns each one's line.
std::vector<std::string> runAll(const Condition &c, int prints)
{
    struct Child
    {
        pid_t pid;
        int out;
    };
    std::vector<Child> children;
    for (int i = 0; i < prints; ++i) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string line = ownNetwork() ? onePrint(c, unsigned(i + 1)) : "nonet";
            [[maybe_unused]] const ssize_t n = ::write(fds[1], line.data(), line.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        children.push_back({pid, fds[0]});
    }
    std::vector<std::string> lines;
    for (const Child &child : children) {
        std::string line;
        char buf[512];
        ssize_t n;
        while ((n = ::read(child.out, buf, sizeof buf)) > 0)
            line.append(buf, size_t(n));
        ::close(child.out);
        ::waitpid(child.pid, nullptr, 0);
        lines.push_back(line.empty() ? "nonet" : line);
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int prints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
    std::printf("%-7s %6s %8s %10s %s\n", "case", "prints", "stopped", "slowest s", "after the cut (s): min median max; counts held");
    for (const Condition &c : kConditions) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), std::string(c.name)) == wanted.end())
            continue;
        const std::vector<std::string> lines = runAll(c, prints);
        int stopped = 0, held = 0, ran = 0;
        long long slowest = 0;
        std::vector<long long> afterCut;
        std::string example;
        for (const std::string &line : lines) {
            if (line == "nonet")
                continue;
            ++ran;
            long long ms = 0, cut = -1;
            int countHeld = 0;
            char kind[16] = {};
            std::sscanf(line.c_str(), "%15s %lld %lld %d", kind, &ms, &cut, &countHeld);
            slowest = std::max(slowest, ms);
            if (std::string(kind) == "ok")
                continue;
            ++stopped;
            held += countHeld;
            if (cut >= 0)
                afterCut.push_back(cut);
            if (example.empty())
                example = line;
        }
        std::sort(afterCut.begin(), afterCut.end());
        std::printf("%-7s %6d %8d %10.1f", c.name, ran, stopped, double(slowest) / 1000.0);
        if (!afterCut.empty())
            std::printf(" %.1f %.1f %.1f", double(afterCut.front()) / 1000.0, double(afterCut[afterCut.size() / 2]) / 1000.0,
                        double(afterCut.back()) / 1000.0);
        // A print stopped before its connection was made sent nothing to count.
        if (c.gone)
            std::printf("; %d of %d", held, stopped);
        std::printf("\n");
        if (!example.empty())
            std::printf("        e.g. %s\n", example.c_str());
        std::fflush(stdout);
    }
    return 0;
}
