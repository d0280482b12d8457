// Printer ports: a temporary file, a loopback TCP sink, a pseudo-terminal as serial line, parallel and USB
// character devices stood in by files, a fake sysfs tree for USB names and the language probe. No test
// touches real hardware or any address outside loopback.
#include "platform/device/CapturingPort.h"
#include "platform/device/TBrsDevice.h"
#include "platform/device/UsbPrinters.h"
#include "platform/format.h"
#include "relayedlink.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace platform::device;
using testsupport::messageOf;
using testsupport::readFile;

static const QString kNoErrorText = QStringLiteral("<nenhum erro>");

// A stopped print's message: the reason, naming the port, then how much of the print the printer took.
static QString firstLine(const QString &message) { return message.section(QLatin1Char('\n'), 0, 0); }
static bool saysStopped(const QString &message)
{
    return message.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("A impressão foi interrompida: a impressora recebeu "));
}

namespace {


void makeFile(const QString &path, const std::string &bytes = {})
{
    QDir().mkpath(QFileInfo(path).path());
    testsupport::writeFile(path, bytes);
}

// A fake sysfs with two USB printers: a label printer speaking ZPL and EPL, and a receipt printer.
struct FakeUsb
{
    QTemporaryDir dir;
    QString sys() const { return dir.path() + "/sys"; }
    QString dev() const { return dir.path() + "/dev"; }
    FakeUsb()
    {
        makeFile(sys() + "/class/usbmisc/lp0/device/ieee1284_id", "MFG:Zebra Technologies;CMD:ZPL,EPL;MDL:ZD220;CLS:PRINTER;\n");
        makeFile(sys() + "/class/usbmisc/lp1/device/ieee1284_id", "MANUFACTURER:EPSON;COMMAND SET:ESC/POS;MODEL:TM-T20;");
        makeFile(sys() + "/class/usbmisc/lp2/device/ieee1284_id", "");
        makeFile(dev() + "/usb/lp0");
    }
    void apply(TBrsDevice &d) const
    {
        d.setSysfsRoot(sys());
        d.setDevRoot(dev());
    }
};

// A listening socket on 127.0.0.1 with a port of the system's choice; -1 when none could be made. A
// `receiveBuffer` above 0 gives the connections it accepts a small input buffer, as a printer's.
int listenOnLoopback(int &port, int receiveBuffer = 0)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(server, 1) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(server);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return server;
}

// The next connection to `server`, waiting at most 5 s for it; -1 when none came.
int acceptWithin(int server)
{
    pollfd p{server, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1 ? ::accept(server, nullptr, nullptr) : -1;
}

// Reads an accepted connection, waiting at most 5 s for each piece of at most `piece` bytes, to its end or,
// with `count` above 0, until `count` bytes came, leaving anything beyond `count` unread. A pause of
// `pauseMs` after each piece makes a slow printer; `got` follows the count as it grows.
std::string readFrom(int c, size_t count = 0, size_t piece = 4096, int pauseMs = 0, std::atomic<size_t> *got = nullptr)
{
    std::string out;
    std::vector<char> buf(piece);
    while (count == 0 || out.size() < count) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 5000) <= 0)
            break;
        const size_t want = count == 0 ? piece : std::min(piece, count - out.size());
        const ssize_t n = ::read(c, buf.data(), want);
        if (n <= 0)
            break;
        out.append(buf.data(), size_t(n));
        if (got)
            *got = out.size();
        if (pauseMs > 0)
            ::poll(nullptr, 0, pauseMs);
    }
    return out;
}

// Accepts one connection, reads it as readFrom() does and closes it: with `count` above 0 and more sent, as a
// printer that gives up half way.
std::string readConnection(int server, size_t count = 0, size_t piece = 4096, int pauseMs = 0,
                           std::atomic<size_t> *got = nullptr)
{
    const int c = acceptWithin(server);
    if (c < 0)
        return "<sem conexão>";
    std::string out = readFrom(c, count, piece, pauseMs, got);
    ::close(c);
    return out;
}

std::string readOneConnection(int server) { return readConnection(server); }

// Whether the kernel lists a loopback TCP connection from local port `port` in the state CLOSE_WAIT (the
// peer closed it, this side has not yet).
bool inCloseWait(int port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f[1] == local && f[3] == "08")
            return true;
    }
    return false;
}

// Accepts the device's connection and closes it, as a printer closes an idle one, and waits (at most 5 s)
// until the device's side of it knows.
void acceptAndClose(int server)
{
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int c = ::accept(server, reinterpret_cast<sockaddr *>(&peer), &len);
    ASSERT_GE(c, 0);
    ::close(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!inCloseWait(ntohs(peer.sin_port)) && std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 5);
    ASSERT_TRUE(inCloseWait(ntohs(peer.sin_port)));
}

using testsupport::inPrivateNetwork;
using testsupport::setLoopbackUp;

// The write time-out of the prints over a relayed link where a printer pauses for good: what a printer that
// takes nothing at all meets.
constexpr int kLinkWriteTimeOutMs = 4000;
// The write time-out of the other prints over a relayed link: the program's own.
constexpr int kWriteTimeOutMs = 30000;

// A stopped print's count, as its message says it: the bytes the printer acknowledged and those on their way.
struct StopCount
{
    long long taken = -1, onTheWay = 0;
};
StopCount countOf(const QString &message)
{
    static const QRegularExpression said(QStringLiteral("a impressora recebeu ([0-9.]+) bytes(?:, e outros ([0-9.]+) já estavam a caminho)?"));
    const QRegularExpressionMatch m = said.match(message);
    if (!m.hasMatch())
        return {};
    const auto number = [](QString text) { return text.remove(QLatin1Char('.')).toLongLong(); };
    return {number(m.captured(1)), m.captured(2).isEmpty() ? 0 : number(m.captured(2))};
}

// The first line of a message, with a count of fifteen transmissions or more unanswered as "15+": a busy
// machine may look a little after the fifteenth.
std::string reasonOf(const QString &message)
{
    static const QRegularExpression count(QStringLiteral(": ([0-9]+) envios seguidos sem resposta$"));
    QString first = firstLine(message);
    const QRegularExpressionMatch m = count.match(first);
    if (m.hasMatch() && m.captured(1).toInt() >= 15)
        first.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("15+"));
    return first.toStdString();
}

// What a network printer does once it has taken the first row of a print.
enum class AfterFirstRow { LinkGoesDown, DropsEveryPacket, Pauses };

// A print of a short first row and two rows of 20,000 bytes to a printer on 127.0.0.1:`port` (in a network of
// the caller's own) that takes the first row and then does as `after` says; a paused printer reads again 3 s
// later. Returns the first line of the print's message, whether it says the print was stopped, whether the
// print ended within 6 s of its last row, and how many bytes reached the printer.
std::string printToAPrinterThat(AfterFirstRow after, int port)
{
    const std::string first = "^XA^FDA^FS^XZ";
    const std::string row(20000, 'L');
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1, small = 4096;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(server, 1) != 0)
        return "<sem impressora>";
    std::promise<void> tookFirst, printEnded;
    auto printer = std::async(std::launch::async, [&, after, ended = printEnded.get_future()] {
        const int c = acceptWithin(server);
        std::string got = c < 0 ? std::string() : readFrom(c, first.size());
        if (c >= 0 && after == AfterFirstRow::DropsEveryPacket) {
            sock_filter dropAll[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
            const sock_fprog program{1, dropAll};
            ::setsockopt(c, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
        }
        tookFirst.set_value();
        if (c >= 0 && after == AfterFirstRow::Pauses) {
            ::poll(nullptr, 0, 3000);
            got += readFrom(c);
        } else {
            ended.wait_for(std::chrono::seconds(60));
        }
        if (c >= 0)
            ::close(c);
        return got.size();
    });
    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    QString message = messageOf([&] {
        d.Ativar();
        d.EnviaString(first);
    });
    if (tookFirst.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        message = QStringLiteral("<a impressora não recebeu a primeira linha>");
    if (after == AfterFirstRow::LinkGoesDown && !setLoopbackUp(false))
        message = QStringLiteral("<o link não caiu>");
    auto start = std::chrono::steady_clock::now();
    if (message == kNoErrorText)
        message = messageOf([&] {
            d.EnviaString(row);
            d.EnviaString(row);
            start = std::chrono::steady_clock::now();
            d.Desativar();
        });
    const auto waited = std::chrono::steady_clock::now() - start;
    printEnded.set_value();
    const size_t atPrinter = printer.wait_for(std::chrono::seconds(60)) == std::future_status::ready ? printer.get() : 0;
    ::close(server);
    const bool inTime = waited < std::chrono::milliseconds(kWriteTimeOutMs);
    return reasonOf(message) + (saysStopped(message) ? " | interrompida" : "") + " | " +
           (inTime ? std::string("a tempo")
                   : std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()) + " ms") +
           " | " + std::to_string(atPrinter) + " de " + std::to_string(first.size() + 2 * row.size()) + " bytes";
}

// A relayed link (see testsupport::RelayedLink) in the caller's network, and a printer's socket listening at
// its far end on port 9100 with input buffer `receiveBuffer` (the system's when 0); `missing` says what could
// not be made ("<sem rede>", "<sem impressora>"), empty when both are there.
struct LinkedPrinter
{
    std::unique_ptr<testsupport::RelayedLink> link;
    int server = -1;
    std::string missing;
};
LinkedPrinter linkedPrinter(testsupport::RelayedLink::Way toPrinter, testsupport::RelayedLink::Way fromPrinter,
                            int receiveBuffer = 0, unsigned seed = 1)
{
    LinkedPrinter out;
    out.link = testsupport::RelayedLink::make(toPrinter, fromPrinter, seed);
    if (!out.link)
        out.missing = "<sem rede>";
    else if ((out.server = out.link->listen(9100, receiveBuffer)) < 0)
        out.missing = "<sem impressora>";
    return out;
}

// How a network printer behaves at the far end of a relayed link, and what the link does.
struct LinkCase
{
    enum End { Printed, Vanished, TookNothing };
    // What happens once the printer has read `eventAt` bytes (and again at each further `eventAt`, `times`
    // in all): a delay spike, a burst of loss, or a pause of the printer with its link losing every packet for
    // the first half of it.
    enum Event { NoEvent, Spike, LossBurst, PauseWithLoss };
    const char *name;
    testsupport::RelayedLink::Way toPrinter, fromPrinter;
    int receiveBuffer;  // the printer's input buffer; 0: the system's
    int bytesPerSecond; // how fast it reads; 0: at once; -1: nothing until the print has ended (paused)
    size_t vanishAt;    // bytes read when it vanishes; 0: never
    bool vanishesWithTheJobTaken; // once it read the first row and its stack took the rest, before the print ends
    long long readsInTheEnd;      // bytes the printer has read in the end; -1: not compared (it stops at the end)
    End end;                      // how the print ends
    long long withinMs;           // the end of the print returns within this
    int writeTimeOutMs = kLinkWriteTimeOutMs;
    Event event = NoEvent;
    size_t eventAt = 0;
    int eventMs = 0;
    int times = 1;
};

struct LinkPrint
{
    std::string message;
    long long waitedMs = 0; // from the call that ends the print to its return
    size_t atPrinter = 0;   // bytes the printer read
};

// A print of a short first row and two rows of 20,000 bytes, as layouts send rows, to a printer that behaves as
// `c` says, over a relayed link of the caller's own network (see testsupport::RelayedLink); `seed` chooses the
// packets lost, from the connection on, or from the start with `lossFromTheStart`. A printer that reads to
// the end of the print closes the connection, as printers do; one still reading when the print has ended
// stops there, but a paused one reads again then, to the end.
LinkPrint printOverALink(const LinkCase &c, unsigned seed, bool lossFromTheStart = false)
{
    const std::string first = "^XA^FDA^FS^XZ";
    const std::string row(20000, 'L');
    const size_t total = first.size() + 2 * row.size();
    const LinkedPrinter linked = linkedPrinter(c.toPrinter, c.fromPrinter, c.receiveBuffer, seed);
    if (!linked.missing.empty())
        return {linked.missing};
    testsupport::RelayedLink *const link = linked.link.get();
    const int server = linked.server;
    link->setLosing(lossFromTheStart);
    std::promise<void> vanished;
    std::atomic<bool> printEnded{false};
    auto printer = std::async(std::launch::async, [&] {
        const int conn = acceptWithin(server);
        if (conn < 0)
            return size_t(0);
        size_t got = 0;
        int events = 0;
        const auto start = std::chrono::steady_clock::now();
        char buf[1000];
        for (;;) {
            if (c.event != LinkCase::NoEvent && events < c.times && got >= c.eventAt * size_t(events + 1)) {
                ++events;
                if (c.event == LinkCase::Spike)
                    link->holdFor(c.eventMs);
                else if (c.event == LinkCase::LossBurst)
                    link->loseFor(c.eventMs);
                else {
                    link->loseFor(c.eventMs / 2);
                    ::poll(nullptr, 0, c.eventMs);
                }
            }
            if (c.vanishesWithTheJobTaken && got >= first.size()) {
                int queued = 0;
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (::ioctl(conn, FIONREAD, &queued) == 0 && size_t(queued) + got < total &&
                       std::chrono::steady_clock::now() < limit)
                    ::poll(nullptr, 0, 1);
                // Its acknowledgements reach the device before the link goes.
                ::poll(nullptr, 0, 50);
                link->cut();
                vanished.set_value();
                break;
            }
            if (c.vanishAt > 0 && got >= c.vanishAt) {
                link->cut();
                break;
            }
            if (c.bytesPerSecond < 0 && got >= first.size() && !printEnded) {
                ::poll(nullptr, 0, 5);
                continue;
            }
            if (c.bytesPerSecond >= 0 && printEnded)
                break;
            size_t want = sizeof buf;
            if (c.vanishAt > 0)
                want = std::min(want, c.vanishAt - got);
            if (c.vanishesWithTheJobTaken)
                want = std::min(want, first.size() - got);
            // Reads at its pace: never ahead of the bytes its speed allows by now.
            if (c.bytesPerSecond > 0) {
                const auto allowedAt = start + std::chrono::milliseconds((got * 1000) / size_t(c.bytesPerSecond));
                if (std::chrono::steady_clock::now() < allowedAt) {
                    ::poll(nullptr, 0, 5);
                    continue;
                }
            }
            pollfd p{conn, POLLIN, 0};
            if (::poll(&p, 1, 50) == 0)
                continue;
            const ssize_t n = ::read(conn, buf, want);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ::close(conn);
        return got;
    });
    TBrsDevice d;
    d.setBusyTimeOut(c.writeTimeOutMs);
    d.setPorta(QStringLiteral("TCP:%1:9100").arg(QLatin1String(testsupport::RelayedLink::kPrinterAddress)));
    LinkPrint out;
    out.message = messageOf([&] {
                      d.Ativar();
                      link->setLosing(true);
                      d.EnviaString(first);
                      d.EnviaString(row);
                      d.EnviaString(row);
                  }).toStdString();
    if (c.vanishesWithTheJobTaken && vanished.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        out.message = "<a impressora não sumiu>";
    const auto start = std::chrono::steady_clock::now();
    if (out.message == kNoErrorText.toStdString())
        out.message = messageOf([&] { d.Desativar(); }).toStdString();
    out.waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    printEnded = true;
    out.atPrinter = printer.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? printer.get() : 0;
    ::close(server);
    return out;
}

// The cases a printer at the end of a relayed link meets: the first eight have the print, however slowly they
// take it and whatever the link does meanwhile; a paused one takes nothing for the write time-out; the last
// three vanish, and are found so by their unanswered transmissions within the write time-out.
const LinkCase kLinkCases[] = {
    {"rede boa", {}, {}, 4096, 0, 0, false, 40013, LinkCase::Printed, 5500},
    {"impressora lenta, 3 KB/s", {}, {}, 4096, 3000, 0, false, 40013, LinkCase::Printed, 30000},
    {"confirmações atrasadas 800 ms", {}, {800, 0}, 0, 0, 0, false, 40013, LinkCase::Printed, 5500},
    {"10 % de perda, 300 ms cada sentido", {300, 10}, {300, 10}, 0, 0, 0, false, 40013, LinkCase::Printed, 30000},
    {"20 % de perda, 100 ms cada sentido", {100, 20}, {100, 20}, 4096, 0, 0, false, 40013, LinkCase::Printed, 60000,
     kWriteTimeOutMs},
    {"pico de atraso de 5 s", {}, {}, 4096, 10000, 0, false, 40013, LinkCase::Printed, 30000, kWriteTimeOutMs,
     LinkCase::Spike, 10000, 5000},
    {"duas rajadas de perda de 4 s", {}, {}, 4096, 10000, 0, false, 40013, LinkCase::Printed, 30000, kWriteTimeOutMs,
     LinkCase::LossBurst, 10000, 4000, 2},
    {"pausa de 8 s, 4 s sem pacotes", {5, 5}, {5, 5}, 4096, 10000, 0, false, 40013, LinkCase::Printed, 30000,
     kWriteTimeOutMs, LinkCase::PauseWithLoss, 10000, 8000},
    {"pausada", {}, {}, 4096, -1, 0, false, -1, LinkCase::TookNothing, kLinkWriteTimeOutMs + 3000},
    {"some aos 10 KB", {}, {}, 4096, 20000, 10000, false, 10000, LinkCase::Vanished, kWriteTimeOutMs, kWriteTimeOutMs},
    {"some aos 30 KB", {}, {}, 4096, 20000, 30000, false, 30000, LinkCase::Vanished, kWriteTimeOutMs, kWriteTimeOutMs},
    {"some com o trabalho tomado", {}, {}, 0, 0, 0, true, 13, LinkCase::Vanished, kWriteTimeOutMs, kWriteTimeOutMs},
};

// A print's end as a test compares it: the first line of its message and whether it says the print was
// stopped, the bytes the printer read in the end when the case says how many, whether they are no more than
// the message says the printer acknowledged plus what was on its way (a printer that vanished may have
// acknowledged bytes it never read: they were in its input buffer), and whether it came in time: a
// paused printer fails no sooner than the write time-out; otherwise the time it took.
std::string outcome(const LinkCase &c, const LinkPrint &p)
{
    const QString message = QString::fromStdString(p.message);
    const bool inTime = p.waitedMs <= c.withinMs && (c.end != LinkCase::TookNothing || p.waitedMs >= kLinkWriteTimeOutMs);
    const StopCount said = countOf(message);
    const bool countRight = said.taken < 0 || (long long)p.atPrinter <= said.taken + said.onTheWay;
    return std::string(c.name) + ": " + reasonOf(message) + (saysStopped(message) ? " | interrompida" : "") + " | " +
           (c.readsInTheEnd < 0 ? std::string("-") : std::to_string(p.atPrinter)) + " | " +
           (countRight ? std::string("conta certa")
                       : "disse " + std::to_string(said.taken) + " + " + std::to_string(said.onTheWay)) +
           " | " + (inTime ? std::string("a tempo") : std::to_string(p.waitedMs) + " ms");
}

std::string expectedOutcome(const LinkCase &c)
{
    const std::string port = " (porta TCP:10.77.0.2:9100)";
    const std::string message = c.end == LinkCase::Vanished ? "A impressora não respondeu" + port +
                                                                  ": 15+ envios seguidos sem resposta | interrompida"
                                : c.end == LinkCase::TookNothing
                                    ? "Tempo esgotado ao enviar dados para a impressora" + port + " | interrompida"
                                    : kNoErrorText.toStdString();
    return std::string(c.name) + ": " + message + " | " +
           (c.readsInTheEnd < 0 ? std::string("-") : std::to_string(c.readsInTheEnd)) + " | conta certa | a tempo";
}

// A network namespace of the child's own, for a relayed link.
bool ownNetwork() { return testsupport::unshareAsAllowed(CLONE_NEWNET); }

} // namespace

TEST(DeviceTest, EmptyPortDiscards)
{
    TBrsDevice d;
    d.Ativar();
    EXPECT_TRUE(d.Ativo());
    EXPECT_NO_THROW(d.EnviaString("abc"));
    d.Desativar();
    EXPECT_NO_THROW(d.EnviaString("abc"));
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("Nenhum"));
}

TEST(DeviceTest, FilePortCreatesAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("saida.prn");
    TBrsDevice d;
    d.setPorta(path);
    EXPECT_FALSE(QFile::exists(path));
    d.Ativar();
    EXPECT_TRUE(QFile::exists(path));
    d.EnviaString("^XA\r\n");
    d.EnviaString(std::string("\x00\xFF", 2));
    d.Desativar();
    d.Ativar();
    d.EnviaString("Z");
    d.Desativar();
    EXPECT_EQ(readFile(path), std::string("^XA\r\n\x00\xFFZ", 8));
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("Arquivo: ") + path);
}

TEST(DeviceTest, PortChangeRefusedWhileActiveAndSendRefusedWhileInactive)
{
    QTemporaryDir dir;
    TBrsDevice d;
    d.setPorta(dir.filePath("a.prn"));
    EXPECT_TRUE(messageOf([&] { d.EnviaString("x"); }).contains("não está ativa"));
    d.Ativar();
    EXPECT_TRUE(messageOf([&] { d.setPorta("b.prn"); }).startsWith("Não é possível mudar a Porta"));
    EXPECT_EQ(d.Porta(), dir.filePath("a.prn"));
}

TEST(DeviceTest, FileInMissingFolderNamesThePort)
{
    TBrsDevice d;
    d.setPorta("/nonexistent-folder-brisvane/x.prn");
    EXPECT_EQ(messageOf([&] { d.Ativar(); }),
              QStringLiteral("Não foi possível abrir o arquivo de saída (porta /nonexistent-folder-brisvane/x.prn): não existe"));
    EXPECT_FALSE(d.Ativo());
}

TEST(DeviceTest, TcpLoopbackSink)
{
    int port = 0;
    const int server = listenOnLoopback(port);
    ASSERT_GE(server, 0);

    auto received = std::async(std::launch::async, [server] { return readOneConnection(server); });

    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    d.Ativar();
    std::string big(200000, 'x');
    d.EnviaString("^XA");
    d.EnviaString(big);
    d.Desativar();
    ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(received.get(), "^XA" + big);
    ::close(server);

    // Nobody listens any more: the refusal names the port.
    TBrsDevice refused;
    refused.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    EXPECT_EQ(messageOf([&] { refused.Ativar(); }),
              QStringLiteral("Não foi possível conectar à impressora (porta TCP:127.0.0.1:%1): conexão recusada").arg(port));
}

// A printer that drops the connection makes the send fail with a message; it never ends the program
// (a plain write to a closed socket would raise SIGPIPE).
TEST(DeviceTest, TcpPeerThatClosesFailsTheSend)
{
    int port = 0;
    const int server = listenOnLoopback(port);
    ASSERT_GE(server, 0);

    TBrsDevice d;
    d.setBusyTimeOut(2000);
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    d.Ativar();
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    const int c = ::accept(server, nullptr, nullptr);
    ASSERT_GE(c, 0);
    linger reset{1, 0};
    ::setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(c);
    ::close(server);

    // The first failure may be the reset itself; every send after it meets a closed pipe.
    const std::string chunk(65536, 'x');
    QString first = kNoErrorText, last = kNoErrorText;
    for (int i = 0; i < 20; ++i) {
        last = messageOf([&] { d.EnviaString(chunk); });
        if (first == kNoErrorText)
            first = last;
    }
    EXPECT_TRUE(first.contains(QStringLiteral("(porta TCP:127.0.0.1:"))) << first.toStdString();
    EXPECT_TRUE(last.startsWith(QStringLiteral("A impressora fechou a conexão (porta TCP:127.0.0.1:"))) << last.toStdString();
    EXPECT_NO_THROW(d.Desativar());
}

// A printer that reads part of a short job and closes the connection has lost the rest: the job fails
// instead of counting as printed, whether the close comes before or after the sender is done writing, and
// whether the job is sent with EnviaString and ended by Desativar or is a print that ends (endPrint, as every
// label print ends) once the printer has already reset the connection, its stack having acknowledged every
// byte.
TEST(DeviceTest, PrinterThatClosesDuringAShortJobFailsIt)
{
    struct Case
    {
        size_t read, job;
        bool printEndsAfterTheReset;
    };
    for (const Case c : {Case{130, 266, false}, Case{400, 532, false}, Case{130, 266, true}, Case{400, 532, true}}) {
        SCOPED_TRACE(std::to_string(c.job) + (c.printEndsAfterTheReset ? ", endPrint" : ", Desativar"));
        int port = 0;
        const int server = listenOnLoopback(port);
        ASSERT_GE(server, 0);
        auto printer = std::async(std::launch::async, [server, c] { return readConnection(server, c.read).size(); });
        TBrsDevice d;
        d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
        d.Ativar();
        const std::string job(c.job, 'L');
        const QString message = messageOf([&] {
            if (!c.printEndsAfterTheReset) {
                d.EnviaString(job);
                d.Desativar();
                return;
            }
            d.beginPrint();
            d.EnviaString(job);
            // On loopback the printer's reset is in before its close returns.
            ASSERT_EQ(printer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            d.endPrint();
        });
        EXPECT_EQ(firstLine(message), QStringLiteral("A impressora fechou a conexão (porta TCP:127.0.0.1:%1)").arg(port));
        EXPECT_TRUE(saysStopped(message)) << message.toStdString();
        EXPECT_NO_THROW(d.Desativar());
        ASSERT_EQ(printer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(printer.get(), c.read);
        ::close(server);
    }
}

// On a kept connection, a printer that dropped the previous job half way is not silently replaced by a
// new connection for the next one.
TEST(DeviceTest, PrinterThatDroppedTheLastJobFailsTheNext)
{
    int port = 0;
    const int server = listenOnLoopback(port);
    ASSERT_GE(server, 0);
    auto printer = std::async(std::launch::async, [server] { return readConnection(server, 130).size(); });
    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    d.Ativar();
    const std::string job(266, 'L');
    EXPECT_EQ(firstLine(messageOf([&] {
                  d.EnviaString(job);
                  ASSERT_EQ(printer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
                  d.EnviaString(job);
              })),
              QStringLiteral("A impressora fechou a conexão (porta TCP:127.0.0.1:%1)").arg(port));
    EXPECT_NO_THROW(d.Desativar());
    ::close(server);
}

// A live printer that reads slowly has not got the print while it is still reading: the end of the print waits
// until the printer has acknowledged every byte (all but what its own input buffer holds has been read),
// however long that takes, and every byte arrives.
TEST(DeviceTest, ASlowPrinterIsWaitedForUntilItHasTakenEveryByte)
{
    int port = 0;
    const int server = listenOnLoopback(port, 4096);
    ASSERT_GE(server, 0);
    const size_t size = 96 * 1024;
    std::atomic<size_t> received{0};
    // 1 KiB every 40 ms: the whole job takes the printer about 4 s, more than the write time-out of 1.5 s,
    // which only a printer that takes nothing at all for that long meets.
    auto printer = std::async(std::launch::async, [server, &received] { readConnection(server, 0, 1024, 40, &received); });
    TBrsDevice d;
    d.setBusyTimeOut(1500);
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    d.Ativar();
    EXPECT_EQ(messageOf([&] {
                  d.EnviaString(std::string(size, 'x'));
                  d.Desativar();
              }),
              kNoErrorText);
    const size_t atReturn = received;
    // The printer's input buffer (the system doubles what was asked, and adds its own overhead).
    EXPECT_GE(atReturn + 16384, size);
    ASSERT_EQ(printer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(received, size);
    ::close(server);
}

// Layouts send one job per row. A printer that has stopped reading for a moment (paused, buffer full) does not
// hold the window once per row: the rows go out at once, and the end of the print waits for the printer to
// read again and take every byte.
TEST(DeviceTest, ARowPerJobPrintToAPausedPrinterWaitsForItOnceAtTheEnd)
{
    int port = 0;
    const int server = listenOnLoopback(port, 4096);
    ASSERT_GE(server, 0);
    std::atomic<bool> resumed{false};
    auto printer = std::async(std::launch::async, [server, &resumed] {
        const int c = acceptWithin(server);
        if (c < 0)
            return std::string("<sem conexão>");
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!resumed && std::chrono::steady_clock::now() < limit)
            ::poll(nullptr, 0, 10);
        std::string got = readFrom(c);
        ::close(c);
        return got;
    });
    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
    d.Ativar();
    const std::string row(300, 'L');
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] { return std::chrono::steady_clock::now() - start; };
    int rows = 0;
    for (; rows < 60 && since() < std::chrono::seconds(3); ++rows)
        ASSERT_EQ(messageOf([&] { d.EnviaString(row); }), kNoErrorText);
    EXPECT_EQ(rows, 60);
    EXPECT_LT(since(), std::chrono::milliseconds(1000));
    EXPECT_LT(d.printTaken(), d.printWritten());
    resumed = true;
    EXPECT_EQ(messageOf([&] { d.Desativar(); }), kNoErrorText);
    ASSERT_EQ(printer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(printer.get(), std::string(size_t(rows) * row.size(), 'L'));
    ::close(server);
}

// A network printer that vanishes during a print (switched off, cable pulled, its packets lost) acknowledges
// nothing more: the print fails once fifteen transmissions in a row went unanswered, within the write time-out,
// saying how much the printer took. A printer that is only paused answers the window probes: the print waits
// for it and ends when it has read every byte. Each in a network of its own, whose loopback link the test can
// take down, all at once.
TEST(DeviceTest, APrinterThatVanishesDuringAPrintFailsIt)
{
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        [] { return testsupport::unshareAsAllowed(CLONE_NEWNET) && setLoopbackUp(true); },
        {[] { return "cai o link: " + printToAPrinterThat(AfterFirstRow::LinkGoesDown, 9100); },
         [] { return "perde os pacotes: " + printToAPrinterThat(AfterFirstRow::DropsEveryPacket, 9101); },
         [] { return "pausada: " + printToAPrinterThat(AfterFirstRow::Pauses, 9102); }},
        90);
    if (!seen[0] || !seen[1] || !seen[2])
        GTEST_SKIP() << "no private network namespace can be made here (unshare of the network refused); "
                        "a printer that vanishes is not tested";
    EXPECT_EQ(*seen[0], "cai o link: A impressora não respondeu (porta TCP:127.0.0.1:9100): 15+ envios seguidos sem resposta | interrompida | a tempo | 13 de 40013 bytes");
    EXPECT_EQ(*seen[1], "perde os pacotes: A impressora não respondeu (porta TCP:127.0.0.1:9101): 15+ envios seguidos sem resposta | interrompida | a tempo | 13 de 40013 bytes");
    EXPECT_EQ(*seen[2], "pausada: <nenhum erro> | a tempo | 40013 de 40013 bytes");
}

// Over a link between two networks of the test's own, a printer that vanished fails the print within the write
// time-out, once fifteen transmissions in a row went unanswered, however the print went before it vanished: one
// that read at 20 KB/s through a 4 KiB buffer and vanished at 10 or 30 KB, and one whose stack took the whole
// job, so that only our end of the connection goes unanswered; its message says what the printer acknowledged
// and what was on its way, and what it read lies between. A healthy, slow, late-answering or lossy printer has
// the print, however long it takes, through a 5 s delay spike, bursts of 4 s of loss, 20 % loss each way, or a
// pause of 8 s on a lossy link; a paused one, which answers but takes nothing, fails it at the write time-out.
// Each case in a child of its own, all at once.
TEST(DeviceTest, OverALinkOnlyAPrinterThatVanishedFailsThePrint)
{
    std::vector<std::function<std::string()>> runs;
    std::vector<std::string> expected;
    for (const LinkCase &c : kLinkCases) {
        runs.push_back([&c] { return outcome(c, printOverALink(c, 1)); });
        expected.push_back(expectedOutcome(c));
    }
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(ownNetwork, runs, 120);
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i] || seen[i]->find(": <sem rede> |") != std::string::npos)
            GTEST_SKIP() << "no pair of private network namespaces joined by tunnel devices can be made here; "
                            "printers over a link are not tested";
        EXPECT_EQ(*seen[i], expected[i]);
    }
}

// Bytes the system holds for connections to `address`:`port` (dotted IPv4) that the printer has not taken, in
// every state, orphaned connections closed by the program included.
static long long heldFor(const char *address, int port)
{
    in_addr a{};
    ::inet_pton(AF_INET, address, &a);
    const QByteArray remote = QByteArray::number(quint32(a.s_addr), 16).toUpper().rightJustified(8, '0') + ':' +
                              QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return -1;
    long long held = 0;
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 4 && f[2] == remote)
            held += f[4].split(':').value(0).toLongLong(nullptr, 16);
    }
    return held;
}

// A print to a fast printer whose link goes down half way fails, and abandons its connection at once with a
// reset: the computer holds nothing more for the printer, so when the link comes back nothing of the failed
// print comes out (a clerk who prints again does not get labels twice, the last one cut mid-command). Over a
// relayed link in networks of the test's own.
TEST(DeviceTest, AFailedPrintSendsNothingMoreWhenTheLinkComesBack)
{
    const std::optional<std::string> seen = testsupport::inChildProcess(ownNetwork, [] {
        const LinkedPrinter linked = linkedPrinter({}, {});
        if (!linked.missing.empty())
            return linked.missing;
        testsupport::RelayedLink *const link = linked.link.get();
        const int server = linked.server;
        const std::string first(20000, 'A');
        std::atomic<size_t> got{0};
        std::promise<void> failed;
        auto printer = std::async(std::launch::async, [&, f = failed.get_future()]() mutable {
            const int c = acceptWithin(server);
            if (c < 0)
                return std::string("<sem conexão>");
            // Reads until `upTo` bytes came in all, the connection ends, or nothing comes for 10 s.
            const auto readUntil = [&](size_t upTo) {
                char buf[65536];
                while (got < upTo) {
                    pollfd p{c, POLLIN, 0};
                    if (::poll(&p, 1, 10000) <= 0)
                        return;
                    const ssize_t n = ::read(c, buf, sizeof buf);
                    if (n <= 0)
                        return;
                    got += size_t(n);
                }
            };
            // Reads while the print goes on; the link goes down under it.
            readUntil(first.size());
            f.wait_for(std::chrono::seconds(30));
            const size_t atFailure = got;
            // The link is back: the printer says something, and reads whatever comes until the connection ends.
            const char ping = '?';
            [[maybe_unused]] const ssize_t sent = ::send(c, &ping, 1, MSG_NOSIGNAL);
            readUntil(SIZE_MAX);
            ::close(c);
            return std::to_string(got - atFailure);
        });
        TBrsDevice d;
        d.setBusyTimeOut(30000);
        d.setPorta(QStringLiteral("TCP:%1:9100").arg(QLatin1String(testsupport::RelayedLink::kPrinterAddress)));
        const auto start = std::chrono::steady_clock::now();
        const QString message = messageOf([&] {
            d.Ativar();
            d.EnviaString(first);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (got < first.size() && std::chrono::steady_clock::now() < limit)
                ::poll(nullptr, 0, 1);
            link->cut();
            for (int i = 0; i < 40; ++i)
                d.EnviaString(std::string(50000, 'B'));
            d.Desativar();
        });
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        messageOf([&] { d.Desativar(); });
        const long long held = heldFor(testsupport::RelayedLink::kPrinterAddress, 9100);
        link->restore();
        failed.set_value();
        const std::string after = printer.wait_for(std::chrono::seconds(40)) == std::future_status::ready ? printer.get() : "?";
        ::close(server);
        return reasonOf(message) + (saysStopped(message) ? " | interrompida" : "") +
               (ms < kWriteTimeOutMs ? " | a tempo" : " | " + std::to_string(ms) + " ms") + " | retidos: " + std::to_string(held) +
               " | depois: " + after;
    });
    if (!seen || *seen == "<sem rede>")
        GTEST_SKIP() << "no pair of private network namespaces joined by tunnel devices can be made here";
    EXPECT_EQ(*seen, "A impressora não respondeu (porta TCP:10.77.0.2:9100): 15+ envios seguidos sem resposta | interrompida | "
                     "a tempo | retidos: 0 | depois: 0");
}

namespace {

// Stops what it watches once told of it for a second.
class StopsAfterASecond : public PrintMonitor
{
public:
    bool keepGoing(const PrintProgress &) override
    {
        if (!m_first)
            m_first = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - *m_first < std::chrono::seconds(1);
    }

private:
    std::optional<std::chrono::steady_clock::time_point> m_first;
};

// A print of one short row to `address`:9100, the printer listening on `server` when it `answers` (else the
// connection is never made), the connection watched by a clerk who stops it after a second when `stopped`.
struct ShortPrint
{
    std::string reason; // the first line of its message
    size_t got = 0;     // bytes the printer read
    long long ms = 0;   // how long the print took
};
ShortPrint printAShortRow(int server, const char *address, bool answers, bool stopped)
{
    // The printer waits for the connection as long as the device may try.
    auto printer = std::async(std::launch::async, [server, answers] {
        pollfd p{server, POLLIN, 0};
        if (!answers || ::poll(&p, 1, 25000) != 1)
            return size_t(0);
        const int c = ::accept(server, nullptr, nullptr);
        const size_t got = c < 0 ? 0 : readFrom(c).size();
        if (c >= 0)
            ::close(c);
        return got;
    });
    TBrsDevice d;
    d.setPorta(QStringLiteral("TCP:%1:9100").arg(QLatin1String(address)));
    StopsAfterASecond clerk;
    if (stopped)
        d.watchActivation(&clerk);
    const auto start = std::chrono::steady_clock::now();
    const QString message = messageOf([&] {
        d.Ativar();
        d.EnviaString(std::string(266, 'L'));
        d.Desativar();
    });
    ShortPrint out;
    out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    out.got = printer.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? printer.get() : 0;
    out.reason = reasonOf(message);
    ::close(server);
    return out;
}

std::string said(const ShortPrint &p, bool inTime)
{
    return p.reason + " | " + std::to_string(p.got) + (inTime ? " | a tempo" : " | " + std::to_string(p.ms) + " ms");
}

} // namespace

// Connecting to a network printer counts its SYNs left unanswered, not seconds: SYNs lost for 5 s, or held by a
// 5 s delay spike, only delay the print, which then goes whole; a printer switched off is reported once fifteen
// went unanswered, within the write time-out. Meanwhile the print's watcher is told, and may stop it at once.
// Over a relayed link, each case in a child of its own, all at once.
TEST(DeviceTest, ConnectingCountsTheSynsLeftUnanswered)
{
    enum Link { LosesFor5s, SpikeOf5s, Cut, CutAndStopped };
    const auto connectThrough = [](Link what) {
        const LinkedPrinter linked = linkedPrinter({}, {});
        if (!linked.missing.empty())
            return linked.missing;
        testsupport::RelayedLink *const link = linked.link.get();
        if (what == LosesFor5s)
            link->loseFor(5000);
        else if (what == SpikeOf5s)
            link->holdFor(5000);
        else
            link->cut();
        const ShortPrint p = printAShortRow(linked.server, testsupport::RelayedLink::kPrinterAddress, what < Cut, what == CutAndStopped);
        return said(p, p.ms < (what == Cut ? kWriteTimeOutMs : what == CutAndStopped ? 5000 : 12000));
    };
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        ownNetwork, {[&] { return connectThrough(LosesFor5s); }, [&] { return connectThrough(SpikeOf5s); },
                     [&] { return connectThrough(Cut); }, [&] { return connectThrough(CutAndStopped); }},
        90);
    for (const std::optional<std::string> &one : seen)
        if (!one || *one == "<sem rede>")
            GTEST_SKIP() << "no pair of private network namespaces joined by tunnel devices can be made here";
    EXPECT_EQ(*seen[0], "<nenhum erro> | 266 | a tempo");
    EXPECT_EQ(*seen[1], "<nenhum erro> | 266 | a tempo");
    EXPECT_EQ(*seen[2], "Não foi possível conectar à impressora (porta TCP:10.77.0.2:9100): 15+ envios seguidos sem "
                        "resposta | 0 | a tempo");
    EXPECT_EQ(*seen[3], "Impressão cancelada pelo usuário (porta TCP:10.77.0.2:9100) | 0 | a tempo");
}

// A printer on the local network whose address the system must look up first (no neighbour entry) and that
// answers nothing for a while, a Wi-Fi printer dozing: its address lookups go unanswered, and count as SYNs do.
// One that answers after 7 s or 10 s gets the print whole; an address nobody holds fails once fifteen lookups
// in a row went unanswered (some 15 s, a second apart), saying nobody answered for it, not a number of SYNs
// that never left. Meanwhile the watcher is told, and may stop it at once. Over a relayed Ethernet link, each
// case in a child of its own, all at once.
TEST(DeviceTest, ConnectingCountsTheAddressLookupsLeftUnanswered)
{
    enum Case { Dozes7s, Dozes10s, NobodysAddress, NobodysAddressStopped };
    const auto connectOver = [](Case what) {
        const std::unique_ptr<testsupport::RelayedLink> link =
            testsupport::RelayedLink::make({}, {}, 1, testsupport::RelayedLink::Medium::Ethernet);
        if (!link)
            return std::string("<sem rede>");
        const int server = link->listen(9100);
        if (server < 0)
            return std::string("<sem impressora>");
        // The printer answers nothing, its address lookups either, for a while.
        if (what == Dozes7s)
            link->loseFor(7000);
        else if (what == Dozes10s)
            link->loseFor(10000);
        const bool nobody = what == NobodysAddress || what == NobodysAddressStopped;
        const ShortPrint p = printAShortRow(server, nobody ? testsupport::RelayedLink::kNobodysAddress : testsupport::RelayedLink::kPrinterAddress,
                                            !nobody, what == NobodysAddressStopped);
        return said(p, what == NobodysAddress ? p.ms >= 12000 && p.ms < 22000 : what == NobodysAddressStopped ? p.ms < 5000 : p.ms < 14000);
    };
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(
        ownNetwork, {[&] { return connectOver(Dozes7s); }, [&] { return connectOver(Dozes10s); },
                     [&] { return connectOver(NobodysAddress); }, [&] { return connectOver(NobodysAddressStopped); }},
        90);
    for (const std::optional<std::string> &one : seen)
        if (!one || *one == "<sem rede>")
            GTEST_SKIP() << "no pair of private network namespaces joined by Ethernet tunnel devices can be made here";
    EXPECT_EQ(*seen[0], "<nenhum erro> | 266 | a tempo");
    EXPECT_EQ(*seen[1], "<nenhum erro> | 266 | a tempo");
    EXPECT_EQ(*seen[2], "Não foi possível conectar à impressora (porta TCP:10.77.0.3:9100): ninguém respondeu pelo endereço "
                        "10.77.0.3 na rede (15 consultas seguidas sem resposta) | 0 | a tempo");
    EXPECT_EQ(*seen[3], "Impressão cancelada pelo usuário (porta TCP:10.77.0.3:9100) | 0 | a tempo");
}

namespace {

// Stops the print once the printer has acknowledged `atLeast` bytes, as a clerk's Cancelar.
class StopAt : public PrintMonitor
{
public:
    explicit StopAt(std::uint64_t atLeast) : m_atLeast(atLeast) {}
    bool keepGoing(const PrintProgress &p) override { return p.taken < m_atLeast; }

private:
    std::uint64_t m_atLeast;
};

} // namespace

// A print stopped with segments on their way (sent, not acknowledged): they reach the printer after the reset
// that ends the connection. The message says what the printer acknowledged and how much more was on its way,
// and what the printer read in the end lies between the two. A printer reading some 25 KB/s through an 8 KiB
// buffer 100 ms away each way; stopped at 20 KB, and at 30 KB once more.
TEST(DeviceTest, AStoppedPrintSaysWhatWasOnItsWay)
{
    const auto stopAt = [](std::uint64_t bytes) {
        const LinkedPrinter linked = linkedPrinter({100, 0}, {100, 0}, 8192);
        if (!linked.missing.empty())
            return linked.missing;
        const int server = linked.server;
        auto printer = std::async(std::launch::async, [server] { return readConnection(server, 0, 1000, 40).size(); });
        TBrsDevice d;
        d.setPorta(QStringLiteral("TCP:%1:9100").arg(QLatin1String(testsupport::RelayedLink::kPrinterAddress)));
        StopAt clerk(bytes);
        const QString message = messageOf([&] {
            d.Ativar();
            d.beginPrint(&clerk);
            for (int label = 0; label < 300; ++label)
                d.EnviaString(std::string(163, 'L'));
            d.endPrint();
        });
        const size_t got = printer.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? printer.get() : 0;
        ::close(server);
        const StopCount said = countOf(message);
        return firstLine(message).toStdString() + " | " +
               (said.taken >= (long long)bytes && said.taken <= (long long)got && (long long)got <= said.taken + said.onTheWay
                    ? std::string("conta certa")
                    : "disse " + std::to_string(said.taken) + " + " + std::to_string(said.onTheWay) + ", leu " +
                          std::to_string(got)) +
               (said.onTheWay > 0 && (long long)got > said.taken ? " | chegaram depois" : "");
    };
    const std::vector<std::optional<std::string>> seen =
        testsupport::inChildProcesses(ownNetwork, {[&] { return stopAt(20000); }, [&] { return stopAt(30000); }}, 60);
    for (const std::optional<std::string> &one : seen) {
        if (!one || *one == "<sem rede>")
            GTEST_SKIP() << "no pair of private network namespaces joined by tunnel devices can be made here";
        EXPECT_EQ(*one, "Impressão cancelada pelo usuário (porta TCP:10.77.0.2:9100) | conta certa | chegaram depois");
    }
}

// Not a test: how often each link case ends as it should over ten prints each, and how often a printer
// behind 30 % loss with 800 ms each way (losing from the start, so some connections are never made) is
// taken for vanished. Run it with --gtest_also_run_disabled_tests.
TEST(DeviceTest, DISABLED_LinkCasesTenTimesEach)
{
    std::vector<LinkCase> cases(std::begin(kLinkCases), std::end(kLinkCases));
    cases.push_back({"30 % de perda, 800 ms cada sentido", {800, 30}, {800, 30}, 0, 0, 0, false, -1, LinkCase::Printed, 120000,
                     kWriteTimeOutMs});
    std::vector<std::function<std::string()>> runs;
    for (const LinkCase &c : cases)
        for (unsigned seed = 1; seed <= 10; ++seed)
            runs.push_back([c, seed] {
                const LinkPrint p = printOverALink(c, seed, true);
                return outcome(c, p) + " | " + std::to_string(p.waitedMs) + " ms, semente " + std::to_string(seed);
            });
    const std::vector<std::optional<std::string>> seen = testsupport::inChildProcesses(ownNetwork, runs, 120);
    std::map<std::string, int> tally;
    for (const std::optional<std::string> &line : seen) {
        const std::string text = line ? *line : std::string("<sem rede>");
        std::printf("%s\n", text.c_str());
        ++tally[text.substr(0, text.rfind(" | "))];
    }
    for (const auto &[end, times] : tally)
        std::printf("%2d x %s\n", times, end.c_str());
}

// A kept connection that the printer ends after a job: when the printer had taken the whole job and then
// dropped the idle connection (idle time-out, firewall, NAT), by a close or by a reset, the next job goes
// over a new connection and the end of the print is no error; when bytes of the job were never taken, the
// next job or the end of the print fails however long after.
TEST(DeviceTest, AKeptConnectionEndedAfterAJob)
{
    struct Case
    {
        const char *name;
        size_t job;
        bool takesJob, resets, sendsNext, fails;
    };
    for (const Case c : {Case{"taken, closed", 266, true, false, true, false},
                         Case{"taken, reset", 266, true, true, true, false},
                         Case{"taken, reset, print ends", 266, true, true, false, false},
                         Case{"not taken, reset", 16384, false, true, true, true},
                         Case{"not taken, reset, print ends", 16384, false, true, false, true}}) {
        SCOPED_TRACE(c.name);
        int port = 0;
        const int server = listenOnLoopback(port, 4096);
        ASSERT_GE(server, 0);
        const bool reconnects = c.sendsNext && !c.fails;
        std::promise<void> written, ended;
        auto printer = std::async(std::launch::async, [server, c, reconnects, w = written.get_future(), &ended] {
            int conn = acceptWithin(server);
            if (conn < 0)
                return std::string("<sem conexão>");
            if (c.takesJob)
                readFrom(conn, c.job);
            w.wait_for(std::chrono::seconds(10));
            if (c.resets) {
                linger reset{1, 0};
                ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            ::close(conn);
            ended.set_value();
            if (!reconnects || (conn = acceptWithin(server)) < 0)
                return std::string();
            std::string next = readFrom(conn);
            ::close(conn);
            return next;
        });
        TBrsDevice d;
        d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
        d.Ativar();
        EXPECT_EQ(messageOf([&] { d.EnviaString(std::string(c.job, 'L')); }), kNoErrorText);
        written.set_value();
        ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(15)), std::future_status::ready);
        // Idle well past the moment a printer that throws a job away does so.
        ::poll(nullptr, 0, 2500);
        const std::string next = "^XA^FDCAFE^FS^XZ";
        EXPECT_EQ(firstLine(messageOf([&] {
                      if (c.sendsNext)
                          d.EnviaString(next);
                      d.Desativar();
                  })),
                  c.fails ? QStringLiteral("A impressora fechou a conexão (porta TCP:127.0.0.1:%1)").arg(port)
                          : kNoErrorText);
        EXPECT_NO_THROW(d.Desativar());
        ASSERT_EQ(printer.wait_for(std::chrono::seconds(15)), std::future_status::ready);
        EXPECT_EQ(printer.get(), reconnects ? next : std::string());
        ::close(server);
    }
}

// A device connected to a loopback printer that has just closed the connection, as printers close idle ones.
class ClosedTcpConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = listenOnLoopback(port);
        ASSERT_GE(server, 0);
        d.setPorta(QStringLiteral("TCP:127.0.0.1:%1").arg(port));
        d.Ativar();
        acceptAndClose(server);
    }
    void TearDown() override
    {
        if (server >= 0)
            ::close(server);
    }
    int port = 0;
    int server = -1;
    TBrsDevice d;
};

// The next job goes over a new connection, not into the void.
TEST_F(ClosedTcpConnection, TheNextJobGoesOverANewOne)
{
    auto received = std::async(std::launch::async, [this] { return readOneConnection(server); });
    EXPECT_EQ(messageOf([&] { d.EnviaString("^XA^FDCAFE^FS^XZ"); }), kNoErrorText);
    d.Desativar();
    ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(received.get(), "^XA^FDCAFE^FS^XZ");
}

// When no new connection can be made either, the job fails instead of counting as sent.
TEST_F(ClosedTcpConnection, AJobThatFindsThePrinterGoneFails)
{
    ::close(server);
    server = -1;
    EXPECT_EQ(firstLine(messageOf([&] { d.EnviaString("N\nA10,10,0,2,1,1,N,\"CAFE\"\nP1\n"); })),
              QStringLiteral("A impressora fechou a conexão (porta TCP:127.0.0.1:%1)").arg(port));
    EXPECT_NO_THROW(d.Desativar());
}

TEST(DeviceTest, TcpDefaultPortInDescription)
{
    TBrsDevice d;
    d.setPorta("TCP:127.0.0.1");
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("TCP: 127.0.0.1:9100 - TimeOut: 1000"));
    d.setPorta("tcp:[::1]:9200");
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("TCP: ::1:9200 - TimeOut: 1000"));
}

TEST(DeviceTest, SerialThroughPseudoTerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    QTemporaryDir dev;
    ASSERT_TRUE(QFile::link(slave, dev.filePath("ttyS1")));

    TBrsDevice d;
    d.setDevRoot(dev.path());
    d.setPorta("COM2");
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("Serial: ") + dev.filePath("ttyS1") + " 9600,8,N,1 - TimeOut: 1000");
    d.Ativar();
    d.EnviaString(std::string("N\r\nA10,10\x80\n", 12));

    // The line is raw 9600 8N1.
    const int check = ::open(QFile::encodeName(slave).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(check, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(check, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    EXPECT_EQ(tio.c_oflag & OPOST, tcflag_t(0));
    ::close(check);

    std::string got;
    while (got.size() < 12) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char buf[64];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, std::string("N\r\nA10,10\x80\n", 12));
    d.Desativar();
    ::close(master);
}

TEST(DeviceTest, SerialRefusesAFileThatIsNoTerminal)
{
    QTemporaryDir dev;
    makeFile(dev.filePath("ttyS0"));
    TBrsDevice d;
    d.setDevRoot(dev.path());
    d.setPorta("COM1");
    EXPECT_TRUE(messageOf([&] { d.Ativar(); }).startsWith("Não é uma porta serial"));
}

TEST(DeviceTest, ParallelPortMapsLptToDevice)
{
    QTemporaryDir dev;
    makeFile(dev.filePath("lp1"));
    TBrsDevice d;
    d.setDevRoot(dev.path());
    d.setPorta("LPT2");
    d.Ativar();
    d.EnviaString("PPLA");
    d.Desativar();
    EXPECT_EQ(readFile(dev.filePath("lp1")), "PPLA");
    d.setPorta("LPT1"); // /dev/lp0 is never created
    EXPECT_EQ(messageOf([&] { d.Ativar(); }),
              QStringLiteral("A impressora não está conectada ou está desligada (porta LPT1): o dispositivo %1 não existe")
                  .arg(dev.filePath("lp0")));
}

// A parallel printer that stops taking bytes (here a pipe nobody reads) fails the send once the busy
// time-out has passed, naming the port; the send never waits for ever. The bytes the pipe holds were never
// read: the printer took none of them.
TEST(DeviceTest, StalledPrinterTimesOut)
{
    QTemporaryDir dev;
    const QByteArray fifo = QFile::encodeName(dev.filePath("lp0"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TBrsDevice d;
    d.setDevRoot(dev.path());
    d.setTimeOut(200);
    d.setBusyTimeOut(200);
    d.setPorta("LPT1");
    d.Ativar();
    const QString message = messageOf([&] { d.EnviaString(std::string(1 << 20, 'x')); });
    EXPECT_EQ(message, QStringLiteral("Tempo esgotado ao enviar dados para a impressora (porta LPT1)\n"
                                      "A impressão foi interrompida: a impressora recebeu 0 bytes, de 1.048.576 enviados até a interrupção."));
    d.Desativar();
    ::close(reader);
}

TEST(DeviceTest, UsbDeviceIdParsing)
{
    const DeviceId id = parseDeviceId("MFG:Argox;MDL:OS-214 plus;CMD:PPLA,PPLB;CLS:PRINTER;");
    EXPECT_EQ(id.manufacturer, "Argox");
    EXPECT_EQ(id.model, "OS-214 plus");
    EXPECT_EQ(id.commandSet, "PPLA,PPLB");
    struct Case { const char *cmd; THardwareType kind; int lang; } cases[] = {
        {"PPLA,PPLB", htLabelPrinter, 1}, {"PPLB", htLabelPrinter, 2}, {"zpl", htLabelPrinter, 3},
        {"EPL2", htLabelPrinter, 4},      {"ESC/Label", htLabelPrinter, 5}, {"TSPL2", htLabelPrinter, 6},
        {"ESC/POS", htPOSPrinter, 0},     {"PCL,PJL", htUnknown, 0},        {"", htUnknown, 0},
    };
    for (const auto &c : cases) {
        THardwareType kind;
        int lang;
        classifyCommandSet(c.cmd, kind, lang);
        EXPECT_EQ(kind, c.kind) << c.cmd;
        EXPECT_EQ(lang, c.lang) << c.cmd;
    }
}

TEST(DeviceTest, UsbNamesProbeAndSend)
{
    FakeUsb usb;
    TBrsDevice d;
    usb.apply(d);
    const auto printers = listUsbPrinters(d.settings());
    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(printers[0].name, "Zebra Technologies ZD220");
    EXPECT_EQ(printers[1].name, "EPSON TM-T20");
    EXPECT_EQ(printers[2].name, "lp2");
    EXPECT_EQ(d.usbPrinterNames(), QStringList{"Zebra Technologies ZD220"});
    d.TipoHardwareUSB = htPOSPrinter;
    EXPECT_EQ(d.usbPrinterNames(), QStringList{"EPSON TM-T20"});
    TBrsDevice none;
    none.setSysfsRoot(usb.dir.path() + "/nada");
    EXPECT_TRUE(none.usbPrinterNames().isEmpty());

    struct Case { const char *porta; THardwareType kind; int lang; } cases[] = {
        {"USB:Zebra Technologies ZD220", htLabelPrinter, 3},
        {"usb:lp0", htLabelPrinter, 3},
        {"USB:EPSON TM-T20", htPOSPrinter, 0},
        {"USB:lp2", htUnknown, 0},
        {"USB:nenhuma", htLabelPrinter, 0}, // not found: left as given
        {"COM1", htLabelPrinter, 0},
    };
    for (const auto &c : cases) {
        d.setPorta(c.porta);
        THardwareType kind = htLabelPrinter;
        int lang = 0;
        d.DetectarTipoEProtocoloDispositivoUSB(kind, lang);
        EXPECT_EQ(kind, c.kind) << c.porta;
        EXPECT_EQ(lang, c.lang) << c.porta;
    }

    d.setPorta("USB:Zebra Technologies ZD220");
    d.Ativar();
    d.EnviaString("^XA^XZ");
    d.Desativar();
    EXPECT_EQ(readFile(usb.dev() + "/usb/lp0"), "^XA^XZ");

    d.setPorta("USB:nenhuma");
    EXPECT_EQ(messageOf([&] { d.Ativar(); }), QStringLiteral("Impressora USB não encontrada: nenhuma (porta USB:nenhuma)"));
}

TEST(DeviceTest, TwoPrintersOfOneModelGetTheirNodeInTheName)
{
    QTemporaryDir dir;
    const QString sys = dir.path() + "/sys/class/usbmisc/";
    for (const char *node : {"lp0", "lp1"})
        makeFile(sys + node + "/device/ieee1284_id", "MFG:Argox;MDL:OS-214;CMD:PPLA;");
    makeFile(sys + "lp2/device/ieee1284_id", "MFG:Zebra;MDL:GC420t;CMD:EPL;");
    makeFile(dir.path() + "/dev/usb/lp1");
    TBrsDevice d;
    d.setSysfsRoot(dir.path() + "/sys");
    d.setDevRoot(dir.path() + "/dev");
    EXPECT_EQ(d.usbPrinterNames(), (QStringList{"Argox OS-214 (lp0)", "Argox OS-214 (lp1)", "Zebra GC420t"}));
    d.setPorta("USB:Argox OS-214 (lp1)");
    THardwareType kind = htLabelPrinter;
    int lang = 0;
    d.DetectarTipoEProtocoloDispositivoUSB(kind, lang);
    EXPECT_EQ(lang, 1);
    d.Ativar();
    d.EnviaString("Q1");
    d.Desativar();
    EXPECT_EQ(readFile(dir.path() + "/dev/usb/lp1"), "Q1");
}

TEST(DeviceTest, ShareOnAnotherMachineIsRefused)
{
    TBrsDevice d;
    d.setPorta("\\\\servidor-remoto-inexistente\\zebra");
    EXPECT_TRUE(messageOf([&] { d.Ativar(); }).startsWith("Impressoras compartilhadas de outro computador"));
    EXPECT_EQ(d.DeviceToString(), QStringLiteral("Compartilhamento: servidor-remoto-inexistente fila zebra"));
}

TEST(DeviceTest, CupsRawQueue)
{
#ifndef BRISVANE_HAVE_CUPS
    GTEST_SKIP() << "compilado sem libcups";
#else
    TBrsDevice missing;
    missing.setPorta("RAW:FilaInexistenteBrisvane");
    EXPECT_EQ(messageOf([&] { missing.Ativar(); }),
              QStringLiteral("Fila de impressão não encontrada: FilaInexistenteBrisvane (porta RAW:FilaInexistenteBrisvane)"));
    // A printer shared by this machine is its local queue of the share's name.
    TBrsDevice share;
    share.setPorta("\\\\localhost\\FilaInexistenteBrisvane");
    EXPECT_EQ(messageOf([&] { share.Ativar(); }),
              QStringLiteral("Fila de impressão não encontrada: FilaInexistenteBrisvane (porta \\\\localhost\\FilaInexistenteBrisvane)"));
    EXPECT_FALSE(share.Ativo());
    // Only a queue made for this test is ever printed to; real printers are never touched.
    if (!TBrsDevice::rawQueueNames().contains("BrisvaneTeste"))
        GTEST_SKIP() << "sem a fila CUPS BrisvaneTeste (crie-a com o backend file:/dev/null para este teste)";
    TBrsDevice d;
    d.setPorta("RAW:BrisvaneTeste");
    d.Ativar();
    EXPECT_NO_THROW(d.EnviaString("^XA^XZ"));
    d.Desativar();
#endif
}

TEST(DeviceTest, CapturingPortKeepsEverySend)
{
    CaptureSink sink;
    TBrsDevice d;
    d.setPortFactory(sink.factory());
    d.setPorta("LPT1");
    d.Ativar();
    d.EnviaString("a");
    d.EnviaString("bc");
    d.Desativar();
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(sink.opens, 1);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink.lastPorta, "LPT1");
}
