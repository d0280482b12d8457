// Who gets a connection and a place in the scan queue: one host cannot take the program's descriptors or
// every slot, nor crowd out the other terminals' scans or connections, while the terminals of a shop that
// share one address are all served. The program runs with a lowered open-file limit; the flooding host is a
// child process, so its own sockets do not count against that limit.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"
#include "priceterminal/vp/VP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

using looptest::connectTerminal;
using looptest::ipOf;
using looptest::numbersHeld;
using looptest::numbersOf;
using looptest::waitUntil;
namespace proto = vp::protocol;

namespace {

constexpr rlim_t LoweredLimit = 256;

// The soft open-file limit lowered for the scope of a test, and restored after.
class SoftDescriptorLimit
{
public:
    explicit SoftDescriptorLimit(rlim_t soft)
    {
        m_ok = getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(soft, m_saved.rlim_max);
        m_ok = m_ok && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~SoftDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    SoftDescriptorLimit(const SoftDescriptorLimit &) = delete;
    SoftDescriptorLimit &operator=(const SoftDescriptorLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// Descriptors held by the test, closed when it ends however it ends.
struct HeldDescriptors
{
    std::vector<int> fds;
    ~HeldDescriptors() { release(); }
    void release()
    {
        for (const int fd : fds)
            ::close(fd);
        fds.clear();
    }
    // Opens `pipes` pipes; false as soon as one cannot be opened.
    bool openPipes(int pipes)
    {
        for (int i = 0; i < pipes; ++i) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0)
                return false;
            fds.push_back(p[0]);
            fds.push_back(p[1]);
        }
        return true;
    }
};

// The first bytes a raw connection from `from` receives within `timeoutMs`: "" when nothing came (or the
// connection could not be made).
std::string firstBytesFrom(std::uint16_t port, std::uint32_t from, int timeoutMs, int *keepOpen = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = from;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    std::string got;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
        (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0 || errno == EINPROGRESS)) {
        pollfd p{fd, POLLIN, 0};
        char buffer[64];
        if (::poll(&p, 1, timeoutMs) == 1) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.assign(buffer, std::size_t(n));
        }
    }
    if (keepOpen)
        *keepOpen = fd;
    else
        ::close(fd);
    return got;
}

struct FloodCount
{
    int greeted = 0; // HELLO
    int busy = 0;    // BUSY, then closed
    int other = 0;   // nothing within the time, or closed without a word
};

// A host on the shop's network opening many idle connections, in a child process. It waits for the port,
// opens its connections one after the other from `addresses` loopback addresses starting at 127.0.1.1 (or
// all from 127.0.0.3 when `addresses` is 1), notes what each got, reports, and keeps every connection open
// until told to leave.
class Flooder
{
public:
    Flooder(int connections, int addresses) : m_connections(connections), m_addresses(addresses)
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        m_fds.assign(std::size_t(connections), -1); // allocated before the fork: the child only makes system calls
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            child(toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
        if (m_pid < 0)
            leave(0);
    }
    ~Flooder() { leave(5000); }
    Flooder(const Flooder &) = delete;
    Flooder &operator=(const Flooder &) = delete;

    bool started() const { return m_pid > 0; }

    // Floods `port` and waits (bounded) for the child's count.
    std::optional<FloodCount> flood(std::uint16_t port, int timeoutMs)
    {
        if (::write(m_toChild, &port, sizeof port) != sizeof port)
            return std::nullopt;
        pollfd p{m_fromChild, POLLIN, 0};
        FloodCount count;
        if (::poll(&p, 1, timeoutMs) != 1 || ::read(m_fromChild, &count, sizeof count) != sizeof count)
            return std::nullopt;
        return count;
    }

    // Closes every connection of the flood (the child ends); true when it ended within the time.
    bool leave(int timeoutMs)
    {
        if (m_toChild >= 0)
            ::close(m_toChild);
        if (m_fromChild >= 0)
            ::close(m_fromChild);
        m_toChild = m_fromChild = -1;
        if (m_pid <= 0)
            return true;
        int status = 0;
        const bool ended = waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        return ended;
    }

private:
    [[noreturn]] void child(int commands, int results)
    {
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < rlim_t(m_connections) + 64) {
            lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, rlim_t(m_connections) + 64);
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
        std::uint16_t port = 0;
        if (::read(commands, &port, sizeof port) != sizeof port)
            ::_exit(1);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        FloodCount count;
        for (int i = 0; i < m_connections; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fds[std::size_t(i)] = fd;
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = m_addresses == 1 ? htonl(0x7F000003u) : htonl(0x7F000101u + std::uint32_t(i % m_addresses));
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            char buffer[64];
            ssize_t n = 0;
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                (::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0 || errno == EINPROGRESS) &&
                ::poll(&p, 1, int(std::max<long long>(left, 0))) == 1)
                n = ::read(fd, buffer, sizeof buffer);
            if (n >= 6 && std::memcmp(buffer, "HELLO\t", 6) == 0)
                ++count.greeted;
            else if (n == 5 && std::memcmp(buffer, "BUSY\n", 5) == 0)
                ++count.busy;
            else
                ++count.other;
        }
        [[maybe_unused]] ssize_t w = ::write(results, &count, sizeof count);
        char c;
        while (::read(commands, &c, 1) > 0) {
        }
        ::_exit(0);
    }

    int m_connections;
    int m_addresses;
    std::vector<int> m_fds;
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

// The global library as Quelvar runs it, stopped however the test ends.
struct RunningLibrary
{
    RunningLibrary()
    {
        vp::configureListen("127.0.0.1", 0);
        started = tc_startserver() == 1;
    }
    ~RunningLibrary() { bTerminate(); }
    bool started = false;
};

// The scan of a terminal reaches Quelvar with the terminal's address, and the answer reaches the terminal.
void expectScanAnswered(simterm::SimulatedTerminal &terminal, const std::string &code, const std::string &from = "127.0.0.2")
{
    ASSERT_TRUE(terminal.scan(code));
    std::uint32_t ip = 0, connection = 0;
    std::uint16_t port = 0;
    std::string received;
    ASSERT_TRUE(waitUntil([&] { return !(received = bReceiveBarcode(ip, port, connection)).empty(); }));
    EXPECT_EQ(received, code);
    EXPECT_EQ(ip, ipOf(from));
    bSendProdPrice(ip, "CAFE", "R$ 21.90");
    EXPECT_EQ(terminal.readLine(3000), "PRICE\t" + code + "\tCAFE\tR$ 21.90");
}

// Connections in the global library's table from `dotted`.
int connectionsAt(const std::string &dotted)
{
    TTABSOCK tab;
    GetTabConectados(&tab, 1);
    int n = 0;
    for (int i = 0; i < std::min(tab.NumSockConec, TabSockSlots); ++i)
        n += tab.TabIP[i] == ipOf(dotted);
    return n;
}

struct FloodCase
{
    const char *name;
    int connections;
    int addresses;
    rlim_t descriptorLimit;
    // Connections of the flood greeted: the places the server had for it.
    int greeted;
};

void PrintTo(const FloodCase &c, std::ostream *os) { *os << c.name; }

class FloodTest : public ::testing::TestWithParam<FloodCase>
{
};

TEST_P(FloodTest, TheProgramKeepsItsDescriptorsAndTheOtherTerminalsAreServed)
{
    const FloodCase &c = GetParam();
    // Forked before the lowered limit and before the server exists, so the child holds none of the server's
    // descriptors.
    Flooder flooder(c.connections, c.addresses);
    ASSERT_TRUE(flooder.started());
    SoftDescriptorLimit limit(c.descriptorLimit);
    ASSERT_TRUE(limit.ok());
    RunningLibrary library;
    ASSERT_TRUE(library.started);
    const std::uint16_t port = vp::listeningPort();
    auto real = connectTerminal(port, "127.0.0.2");
    ASSERT_TRUE(real);

    const auto count = flooder.flood(port, 60000);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->other, 0) << "connections left with neither HELLO nor BUSY";
    EXPECT_EQ(count->greeted + count->busy, c.connections);
    // The host holds no more than its share (one address), than the program can spare or than the table
    // holds (many). Its later connections find its earlier ones alive and are told BUSY: none of those it was
    // greeted on was closed for another of its own.
    TTABSOCK tab;
    GetTabConectados(&tab, 1);
    const int kept = int(std::count_if(tab.TabIP, tab.TabIP + std::min(tab.NumSockConec, TabSockSlots),
                                       [](std::uint32_t ip) { return ip != 0; }));
    if (c.addresses == 1) {
        EXPECT_EQ(connectionsAt("127.0.0.3"), int(proto::MaxConnectionsPerAddress));
    }
    EXPECT_LT(kept, int(c.descriptorLimit - proto::DescriptorReserve));
    EXPECT_LE(kept, TabSockSlots);
    if (c.greeted > 0) {
        EXPECT_EQ(count->greeted, c.greeted);
    }
    EXPECT_EQ(count->greeted, kept - 1);
    EXPECT_EQ(connectionsAt("127.0.0.2"), 1) << "the flood took the place of another address's terminal";

    // The program can still open files and sockets.
    {
        HeldDescriptors spare;
        EXPECT_TRUE(spare.openPipes(int(proto::DescriptorReserve) / 4));
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(socket, 0);
        if (socket >= 0)
            ::close(socket);
    }

    expectScanAnswered(*real, "7891000100103");

    // A terminal from a fresh address is greeted at once and priced, also when the flood holds every place
    // the server has: the flood makes way for it.
    simterm::SimulatedTerminal newcomer;
    ASSERT_TRUE(newcomer.connect("127.0.0.1", port, "127.0.0.4", 3000)) << newcomer.error();
    expectScanAnswered(newcomer, "7891000400404", "127.0.0.4");
    newcomer.close();
    ASSERT_TRUE(waitUntil([] { return connectionsAt("127.0.0.4") == 0; }));

    // The terminal restarts, closing its connection: it is served again at once, flood or not. (One back
    // from a power cut, its old connection left behind, is served in that connection's place once a probe
    // finds it dead: see the tests of vanished terminals.)
    real->close();
    ASSERT_TRUE(waitUntil([] { return connectionsAt("127.0.0.2") == 0; }));
    auto reborn = connectTerminal(port, "127.0.0.2");
    ASSERT_TRUE(reborn);
    expectScanAnswered(*reborn, "7891000200200");

    // Once the host has gone, its place is free again.
    ASSERT_TRUE(flooder.leave(5000));
    EXPECT_TRUE(waitUntil([&] { return newcomer.connect("127.0.0.1", port, "127.0.0.4", 3000); }));
    expectScanAnswered(*reborn, "7891000300307");
}

INSTANTIATE_TEST_SUITE_P(Cases, FloodTest,
                         ::testing::Values(FloodCase{"one_address", 300, 1, LoweredLimit, int(proto::MaxConnectionsPerAddress)},
                                           FloodCase{"one_address_1100_of_1024", 1100, 1, 1024, int(proto::MaxConnectionsPerAddress)},
                                           // As many as the descriptors allow.
                                           FloodCase{"many_addresses", 400, 100, LoweredLimit, 0},
                                           // 32 from each of 33 addresses: the table is full.
                                           FloodCase{"thirty_three_addresses", 33 * int(proto::MaxConnectionsPerAddress), 33,
                                                     2 * TabSockSlots, TabSockSlots - 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Admission, ATerminalIsToldBusyWhenTheProgramHasNoDescriptorLeft)
{
    SoftDescriptorLimit limit(LoweredLimit);
    ASSERT_TRUE(limit.ok());
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    auto real = connectTerminal(server.port(), "127.0.0.2");
    ASSERT_TRUE(real);

    // Something else in the program takes every descriptor but one, which the new terminal's connection
    // takes here: the server's accept() then fails for want of a descriptor.
    HeldDescriptors held;
    while (held.openPipes(1)) {
    }
    ASSERT_FALSE(held.fds.empty());
    for (int fd; (fd = ::fcntl(held.fds.front(), F_DUPFD_CLOEXEC, 0)) >= 0;)
        held.fds.push_back(fd);
    ::close(held.fds.back());
    held.fds.pop_back();
    int newcomer = -1;
    const std::string got = firstBytesFrom(server.port(), ipOf("127.0.0.4"), 3000, &newcomer);
    if (newcomer >= 0)
        held.fds.push_back(newcomer);
    EXPECT_EQ(got, "BUSY\n");

    held.release();
    auto later = connectTerminal(server.port(), "127.0.0.4");
    EXPECT_TRUE(later);
    ASSERT_TRUE(real->scan("1"));
    std::optional<vp::ScannedBarcode> scan;
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    server.sendNotFound(scan->ip);
    EXPECT_EQ(real->readLine(3000), "NOTFOUND\t1");
}

// A shop's terminals behind one NAT router or Wi-Fi bridge all show the router's address.
TEST(Admission, SixteenTerminalsBehindOneAddressAreAllGreetedAndPriced)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
    for (int i = 0; i < 16; ++i) {
        shop.push_back(std::make_unique<simterm::SimulatedTerminal>());
        ASSERT_TRUE(shop.back()->connect("127.0.0.1", server.port(), "127.0.0.2", 3000)) << i << ": " << shop.back()->error();
    }
    for (int i = 0; i < 16; ++i) {
        const std::string code = "78910001" + std::to_string(10000 + i);
        ASSERT_TRUE(shop[std::size_t(i)]->scan(code));
        std::optional<vp::ScannedBarcode> scan;
        ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); })) << i;
        ASSERT_EQ(scan->barcode, code);
        server.sendPrice(scan->ip, "PRODUTO " + std::to_string(i), "R$ 1.00");
        EXPECT_EQ(shop[std::size_t(i)]->readLine(3000), "PRICE\t" + code + "\tPRODUTO " + std::to_string(i) + "\tR$ 1.00");
    }
}

// An address at its share whose terminals are all on: a newcomer from there is told BUSY, and again while it
// keeps trying, as the probes the server sends find every connection there alive. No connection is closed
// for it: those with scans waiting have them answered, the idle ones stay, other addresses keep theirs.
// Once one of the terminals there leaves, the newcomer's next try is greeted.
TEST(Admission, ANewcomerAtAnAddressWhoseTerminalsAreAllOnIsToldBusyUntilOneLeaves)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    auto other = connectTerminal(server.port(), "127.0.0.3");
    ASSERT_TRUE(other);
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> same;
    for (std::size_t i = 0; i < proto::MaxConnectionsPerAddress; ++i) {
        same.push_back(connectTerminal(server.port(), "127.0.0.2"));
        ASSERT_TRUE(same.back()) << i;
    }
    // The oldest has a scan Quelvar is looking up, the second one a scan in the queue.
    ASSERT_TRUE(same[0]->scan("LOOKUP"));
    std::optional<vp::ScannedBarcode> scan;
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    ASSERT_EQ(scan->barcode, "LOOKUP");
    // The error answering the line after the scan tells that the server has read the scan.
    ASSERT_TRUE(same[1]->sendRaw("SCAN\tQUEUED\nJUNK\n"));
    ASSERT_EQ(same[1]->readLine(3000), "ERR\tCOMMAND");
    std::vector<int> expected = numbersOf(same);
    expected.push_back(other->connectionNumber());
    std::sort(expected.begin(), expected.end());

    simterm::SimulatedTerminal extra;
    EXPECT_FALSE(extra.connect("127.0.0.1", server.port(), "127.0.0.2", 3000));
    EXPECT_TRUE(extra.toldBusy()) << extra.error();
    // Long enough for the probes to go out and come back answered, more than once: four tries at least,
    // whatever pauses the newcomer draws between them (at most 0.75, 1.5 and 3 s).
    int busy = 0;
    EXPECT_FALSE(extra.connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 6000, [&] { ++busy; }));
    EXPECT_GE(busy, 4);
    EXPECT_EQ(numbersHeld(server), expected) << "a live terminal's connection was closed for the newcomer";

    // Both scans waiting are answered on their own connections.
    server.sendPrice(ipOf("127.0.0.2"), "CAFE", "R$ 21.90");
    EXPECT_EQ(same[0]->readLine(3000), "PRICE\tLOOKUP\tCAFE\tR$ 21.90");
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    EXPECT_EQ(scan->barcode, "QUEUED");
    server.sendNotFound(scan->ip);
    EXPECT_EQ(same[1]->readLine(3000), "NOTFOUND\tQUEUED");
    ASSERT_TRUE(other->scan("OUTRO"));
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    server.sendNotFound(scan->ip);
    EXPECT_EQ(other->readLine(3000), "NOTFOUND\tOUTRO");

    same[2]->close();
    EXPECT_TRUE(extra.connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 5000)) << extra.error();
    TTABSOCK tab;
    server.table(tab);
    EXPECT_EQ(std::count(tab.TabIP, tab.TabIP + TabSockSlots, ipOf("127.0.0.2")), std::ptrdiff_t(proto::MaxConnectionsPerAddress));
    for (const std::size_t i : {std::size_t(0), std::size_t(3), proto::MaxConnectionsPerAddress - 1}) {
        ASSERT_TRUE(same[i]->scan("DEPOIS"));
        ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
        server.sendNotFound(scan->ip);
        EXPECT_EQ(same[i]->readLine(3000), "NOTFOUND\tDEPOIS") << i;
    }
}

// A second device behind the address of a shop's terminals (a unit in a boot loop, a faulty client) opens
// connection after connection and leaves them idle: it gets what room the address has left, then BUSY,
// however long it keeps at it, and every terminal there keeps its connection and is priced.
TEST(Admission, ASecondDeviceBehindTheTerminalsAddressResetsNoneOfThem)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    constexpr int Terminals = 16;
    constexpr int DeviceConnections = 40;
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> shop;
    for (int i = 0; i < Terminals; ++i) {
        shop.push_back(connectTerminal(server.port(), "127.0.0.2"));
        ASSERT_TRUE(shop.back()) << i;
    }
    HeldDescriptors device;
    int greeted = 0, busy = 0;
    for (int i = 0; i < DeviceConnections; ++i) {
        int fd = -1;
        const std::string got = firstBytesFrom(server.port(), ipOf("127.0.0.2"), 3000, &fd);
        if (fd >= 0)
            device.fds.push_back(fd);
        greeted += got.rfind("HELLO\t", 0) == 0;
        busy += got == "BUSY\n";
    }
    EXPECT_EQ(greeted, int(proto::MaxConnectionsPerAddress) - Terminals);
    EXPECT_EQ(busy, DeviceConnections - greeted);
    // It keeps trying while the server probes the address's connections, and each answer is BUSY: only a try
    // still waiting for its answer when the 2.5 s have run out may end without one.
    simterm::SimulatedTerminal again;
    int busyAgain = 0, unanswered = 0;
    std::string why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(again.connectRetryingBusy("127.0.0.1", server.port(), "127.0.0.2", 2500, [&] {
        if (again.toldBusy())
            ++busyAgain;
        else if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500))
            ++unanswered, why = again.error();
    }));
    EXPECT_GE(busyAgain, 1);
    EXPECT_EQ(unanswered, 0) << why;

    int reset = 0;
    for (int i = 0; i < Terminals; ++i) {
        const std::string code = "789100" + std::to_string(1000 + i);
        std::optional<vp::ScannedBarcode> scan;
        if (!shop[std::size_t(i)]->scan(code) || !waitUntil([&] { return (scan = server.receive()).has_value(); }, 1000)) {
            ++reset;
            continue;
        }
        server.sendPrice(scan->ip, "CAFE", "R$ 21.90");
        if (shop[std::size_t(i)]->readLine(3000) != "PRICE\t" + code + "\tCAFE\tR$ 21.90")
            ++reset;
    }
    EXPECT_EQ(reset, 0) << "terminals whose connection was closed for the device";
}

TEST(Admission, OneAddressHasAtMostEightScansWaitingOverAllItsConnections)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> same;
    for (int i = 0; i < 3; ++i) {
        same.push_back(connectTerminal(server.port(), "127.0.0.2"));
        ASSERT_TRUE(same.back()) << i;
    }
    auto other = connectTerminal(server.port(), "127.0.0.3");
    ASSERT_TRUE(other);
    // Eight scans over three connections, taken by Quelvar and not answered yet: all still waiting.
    for (std::size_t i = 0; i < proto::MaxPendingPerAddress; ++i) {
        ASSERT_TRUE(same[i % 3]->scan("A" + std::to_string(i)));
        ASSERT_TRUE(waitUntil([&] { return server.receive().has_value(); })) << i;
    }
    ASSERT_TRUE(same[2]->scan("NINTH"));
    EXPECT_EQ(same[2]->readLine(3000), "BUSY");
    ASSERT_TRUE(other->scan("OTHER"));
    std::optional<vp::ScannedBarcode> scan;
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    EXPECT_EQ(scan->barcode, "OTHER");
    server.sendNotFound(scan->ip);
    EXPECT_EQ(other->readLine(3000), "NOTFOUND\tOTHER");

    // One answer frees one place for the address, on any of its connections.
    server.sendNotFound(ipOf("127.0.0.2"));
    EXPECT_EQ(same[0]->readLine(3000), "NOTFOUND\tA0");
    ASSERT_TRUE(same[1]->scan("AGAIN"));
    ASSERT_TRUE(waitUntil([&] { return (scan = server.receive()).has_value(); }));
    EXPECT_EQ(scan->barcode, "AGAIN");
    EXPECT_FALSE(same[1]->readLine(50));
}

TEST(Admission, TheProgramRaisesItsOpenFileLimitTowardsTheHardOne)
{
    SoftDescriptorLimit limit(LoweredLimit);
    ASSERT_TRUE(limit.ok());
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const bool reached = vp::raiseDescriptorLimit();
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    const rlim_t expected = before.rlim_max == RLIM_INFINITY ? rlim_t(vp::DescriptorsWanted)
                                                             : std::min<rlim_t>(before.rlim_max, vp::DescriptorsWanted);
    EXPECT_EQ(after.rlim_cur, expected);
    EXPECT_EQ(reached, expected == vp::DescriptorsWanted);
    // Never lowered.
    EXPECT_EQ(vp::raiseDescriptorLimit(16), true);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, expected);
}

} // namespace
