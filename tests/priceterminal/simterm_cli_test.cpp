// The command-line terminal of the demo against the terminal server: it scans its codes in turn, prints
// each answer and exits 0 only when every scan was answered.
#include "loopback.h"
#include "priceterminal/vp/Protocol.h"
#include "priceterminal/vp/TerminalServer.h"

#include <QProcess>
#include <QStringList>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <cstdio>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM), arguments);
    CliRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Answers every scan as the window would: the known code with its price, anything else not found.
class AnsweringServer
{
public:
    explicit AnsweringServer(std::uint16_t port = 0)
    {
        started = server.start("127.0.0.1", port);
        worker = std::thread([this] {
            while (!done) {
                auto scan = server.receive();
                if (!scan) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                if (scan->barcode == "7891789000014")
                    server.sendPrice(scan->ip, "ARROZ BOM GR\xC3O 5KG", "R$ 27.90");
                else if (scan->barcode != "SILENCIO")
                    server.sendNotFound(scan->ip);
            }
        });
    }
    ~AnsweringServer()
    {
        done = true;
        worker.join();
    }
    QString port() const { return QString::number(server.port()); }

    vp::TerminalServer server;
    bool started = false;

private:
    std::atomic<bool> done{false};
    std::thread worker;
};

TEST(SimulatedTerminalProgram, ScansEachCodeAndPrintsTheAnswers)
{
    AnsweringServer erp;
    ASSERT_TRUE(erp.started);
    const CliRun run = runCli({QStringLiteral("--port"), erp.port(), QStringLiteral("--from"), QStringLiteral("127.0.0.5"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("7891789000014"), QStringLiteral("0000")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("conectado a 127.0.0.1:") + erp.port() + QStringLiteral(" como terminal ")));
    EXPECT_EQ(lines[1], QStringLiteral("7891789000014: PRICE | ARROZ BOM GRÃO 5KG | R$ 27.90"));
    EXPECT_EQ(lines[2], QStringLiteral("0000: NOTFOUND"));
}

TEST(SimulatedTerminalProgram, AScanWithoutAnswerFailsAfterItsTimeOut)
{
    AnsweringServer erp;
    ASSERT_TRUE(erp.started);
    const CliRun run = runCli({QStringLiteral("--port"), erp.port(), QStringLiteral("--timeout"), QStringLiteral("200"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("SILENCIO")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("SILENCIO: sem resposta"))) << run.out.toStdString();
}

// The lookup of the first code ends only once the terminal has given up on it (a slow ERP); the terminal has
// scanned its next code on the same connection by then. The late answer must not be shown for that code.
TEST(SimulatedTerminalProgram, ALateAnswerIsNotShownForTheNextCode)
{
    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    std::atomic<bool> gaveUp{false};
    std::atomic<bool> done{false};
    // Quelvar's order: one scan at a time, each answered before the next is taken.
    std::thread quelvar([&] {
        while (!done) {
            auto scan = server.receive();
            if (!scan) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (scan->barcode == "7891789000014") {
                looptest::waitUntil([&] { return gaveUp || done; }, 15000);
                server.sendPrice(scan->ip, "ARROZ BOM GR\xC3O 5KG", "R$ 27.90");
            } else {
                server.sendNotFound(scan->ip);
            }
        }
    });
    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM),
              {QStringLiteral("--port"), QString::number(server.port()), QStringLiteral("--timeout"), QStringLiteral("1000"),
               QStringLiteral("127.0.0.1"), QStringLiteral("7891789000014"), QStringLiteral("0000")});
    QString out;
    looptest::waitUntil([&] {
        cli.waitForReadyRead(10);
        out += QString::fromUtf8(cli.readAllStandardOutput());
        return out.contains(QStringLiteral("7891789000014: sem resposta"));
    }, 10000);
    gaveUp = true;
    const bool finished = cli.waitForFinished(10000);
    done = true;
    quelvar.join();
    if (!finished)
        cli.kill();
    ASSERT_TRUE(finished) << out.toStdString();
    out += QString::fromUtf8(cli.readAllStandardOutput());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("7891789000014: sem resposta"));
    EXPECT_EQ(lines[2], QStringLiteral("0000: NOTFOUND"));
    EXPECT_EQ(cli.exitCode(), 1);
}

// Reads the program's output until `wanted` appears in it or `timeoutMs` passes.
bool outputShows(QProcess &cli, QString &out, const QString &wanted, int timeoutMs = 10000)
{
    return looptest::waitUntil([&] {
        cli.waitForReadyRead(10);
        out += QString::fromUtf8(cli.readAllStandardOutput());
        return out.contains(wanted);
    }, timeoutMs);
}

// Waits at most 10 s for the program to end, reading the rest of its output; one that does not end is killed.
bool endsWithinTenSeconds(QProcess &cli, QString &out)
{
    const bool finished = cli.waitForFinished(10000);
    if (!finished) {
        cli.kill();
        cli.waitForFinished(5000);
    }
    out += QString::fromUtf8(cli.readAllStandardOutput());
    return finished;
}

// A staying terminal whose connection the server resets connects again after a short pause, like a terminal
// does, and is then reached on its new connection. The first server here greets it and resets the connection;
// the terminal server then takes over the port.
TEST(SimulatedTerminalProgram, StayingConnectedItComesBackAfterTheServerResetsItsConnection)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const std::uint16_t port = ntohs(addr.sin_port);

    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM), {QStringLiteral("--port"), QString::number(port), QStringLiteral("127.0.0.1")});
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    const int first = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::send(first, "HELLO\t7\n", 8, MSG_NOSIGNAL), 8);
    QString out;
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("como terminal 7\n"))) << out.toStdString();
    const linger reset{1, 0};
    ::setsockopt(first, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(first);
    ::close(listener);

    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", port));
    TTABSOCK tab{};
    ASSERT_TRUE(looptest::waitUntil([&] {
        server.table(tab);
        return tab.NumSockConec > 0;
    }, 10000)) << out.toStdString();
    const std::uint16_t number = std::uint16_t(tab.TabSock[tab.NumSockConec - 1]);
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("como terminal %1\n").arg(number))) << out.toStdString();
    server.sendDisplay(number, "DE VOLTA", "OFERTA", 5);
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("MSG | 5 | DE VOLTA | OFERTA\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("conexão encerrada pelo servidor; conectando de novo\n"))) << out.toStdString();
    EXPECT_EQ(cli.state(), QProcess::Running);
    cli.kill();
    cli.waitForFinished(5000);
}

// A scan whose connection is told BUSY is tried again within the scan's time-out: answered once a place is
// free (exit status 0), or "servidor ocupado" when none frees in time (exit status 1).
TEST(SimulatedTerminalProgram, AScanToldBusyAtConnectIsTriedAgainWithinItsTimeOut)
{
    AnsweringServer erp;
    ASSERT_TRUE(erp.started);
    // Its address holds every connection it may, all of terminals that are on.
    std::vector<std::unique_ptr<simterm::SimulatedTerminal>> address;
    for (std::size_t i = 0; i < vp::protocol::MaxConnectionsPerAddress; ++i) {
        address.push_back(looptest::connectTerminal(erp.server.port(), "127.0.0.6"));
        ASSERT_TRUE(address.back()) << i;
    }
    const CliRun refused = runCli({QStringLiteral("--port"), erp.port(), QStringLiteral("--from"), QStringLiteral("127.0.0.6"),
                                   QStringLiteral("--timeout"), QStringLiteral("1000"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("7891789000014")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains(QStringLiteral("servidor ocupado (BUSY); conectando de novo"))) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("servidor ocupado (BUSY)"))) << refused.err.toStdString();

    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM),
              {QStringLiteral("--port"), erp.port(), QStringLiteral("--from"), QStringLiteral("127.0.0.6"), QStringLiteral("127.0.0.1"),
               QStringLiteral("7891789000014")});
    QString out;
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("servidor ocupado (BUSY); conectando de novo"))) << out.toStdString();
    address.front()->close();
    ASSERT_TRUE(endsWithinTenSeconds(cli, out)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("7891789000014: PRICE | ARROZ BOM GRÃO 5KG | R$ 27.90\n"))) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 0);
}

// The shop's terminals boot faster than its PC: a terminal staying connected that finds nothing listening
// keeps trying, and is greeted once Quelvar's server listens, within the longest pause between its tries.
TEST(SimulatedTerminalProgram, StayingConnectedItWaitsForTheServerToListen)
{
    const std::uint16_t port = looptest::portNobodyListensOn();
    ASSERT_NE(port, 0);
    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM), {QStringLiteral("--port"), QString::number(port), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QString out;
    // Three seconds of refused connects before Quelvar listens; the terminal must still be there.
    ASSERT_FALSE(cli.waitForFinished(3000)) << "exit status " << cli.exitCode() << ": " << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("falha ao conectar: Connection refused; tentando de novo\n"), 1000))
        << out.toStdString();

    vp::TerminalServer server;
    ASSERT_TRUE(server.start("127.0.0.1", port));
    const auto listening = std::chrono::steady_clock::now();
    // Its pauses grow up to 4 s while the refusals go on; a little more for the connect itself.
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("como terminal "), 6000)) << out.toStdString();
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - listening).count();
    std::fprintf(stderr, "saudado %lld ms depois que o servidor passou a escutar\n", static_cast<long long>(waitedMs));
    const std::vector<int> held = looptest::numbersHeld(server);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("como terminal %1\n").arg(held.front()))) << out.toStdString();
    // Said once, not at every try.
    EXPECT_EQ(out.count(QStringLiteral("Connection refused")), 1) << out.toStdString();
    server.sendDisplay(std::uint16_t(held.front()), "BOM DIA", "OFERTA", 5);
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("MSG | 5 | BOM DIA | OFERTA\n"))) << out.toStdString();
    cli.kill();
    cli.waitForFinished(5000);
}

// Scanning, it tries within its time-out too: answered once the server listens (exit status 0), or "falha ao
// conectar" when nothing listens in time (exit status 1).
TEST(SimulatedTerminalProgram, AScanWaitsWithinItsTimeOutForTheServerToListen)
{
    const std::uint16_t port = looptest::portNobodyListensOn();
    ASSERT_NE(port, 0);
    QProcess cli;
    cli.start(QStringLiteral(SIMULATED_TERMINAL_PROGRAM), {QStringLiteral("--port"), QString::number(port), QStringLiteral("--timeout"),
                                                           QStringLiteral("8000"), QStringLiteral("127.0.0.1"), QStringLiteral("7891789000014")});
    QString out;
    EXPECT_TRUE(outputShows(cli, out, QStringLiteral("falha ao conectar: Connection refused; tentando de novo\n"), 5000))
        << out.toStdString() << cli.readAllStandardError().toStdString();
    AnsweringServer erp(port);
    ASSERT_TRUE(erp.started);
    ASSERT_TRUE(endsWithinTenSeconds(cli, out)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("7891789000014: PRICE | ARROZ BOM GRÃO 5KG | R$ 27.90\n"))) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

// Answered means looked up: a scan refused with BUSY (its address has as many scans waiting as it may) or
// ERR (not a valid code) is shown as it came, and the exit status is 1, also when other scans were answered.
TEST(SimulatedTerminalProgram, ARefusedScanIsShownAndFails)
{
    AnsweringServer erp;
    ASSERT_TRUE(erp.started);
    // A terminal at 127.0.0.7 whose scans are never answered: its address holds every scan it may.
    const auto holder = looptest::connectTerminal(erp.server.port(), "127.0.0.7");
    ASSERT_TRUE(holder);
    for (std::size_t i = 0; i < vp::protocol::MaxPendingPerAddress; ++i)
        ASSERT_TRUE(holder->scan("SILENCIO"));
    ASSERT_TRUE(holder->scan("7891789000014"));
    ASSERT_EQ(holder->readLine(5000), std::optional<std::string>("BUSY"));
    struct Case
    {
        QString from;
        QStringList codes;
        QStringList shown;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.7"), {QStringLiteral("7891789000014")}, {QStringLiteral("7891789000014: BUSY")}},
        {QStringLiteral("127.0.0.8"), {QStringLiteral("A B")}, {QStringLiteral("A B: ERR | BARCODE")}},
        {QStringLiteral("127.0.0.8"),
         {QStringLiteral("7891789000014"), QStringLiteral("A B"), QStringLiteral("0000")},
         {QStringLiteral("7891789000014: PRICE | ARROZ BOM GRÃO 5KG | R$ 27.90"), QStringLiteral("A B: ERR | BARCODE"),
          QStringLiteral("0000: NOTFOUND")}},
    };
    for (const Case &c : cases) {
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), erp.port(), QStringLiteral("--from"), c.from,
                                              QStringLiteral("127.0.0.1")} + c.codes);
        EXPECT_EQ(run.exitCode, 1) << c.codes.join(u' ').toStdString();
        QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << c.codes.join(u' ').toStdString();
        EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("conectado a "))) << run.out.toStdString();
        EXPECT_EQ(lines, c.shown) << run.out.toStdString();
    }
}

// A server that greets every connection, reads one line from it and then, as its script says connection by
// connection, resets the connection or answers the scan with a price and keeps the connection until the
// terminal closes it (resets once the script runs out).
class ScriptedServer
{
public:
    enum Action
    {
        Reset,
        Answer
    };
    explicit ScriptedServer(std::vector<Action> script) : m_script(std::move(script)) {}
    QString port() const { return QString::number(m_server.port()); }
    // The line read on each connection, in order.
    QStringList lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    void serve(int fd)
    {
        const std::size_t n = ++m_accepted;
        const std::string hello = "HELLO\t" + std::to_string(n) + "\n";
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        std::string line;
        char c = 0;
        pollfd in{fd, POLLIN, 0};
        while (::poll(&in, 1, 5000) == 1 && ::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        {
            std::lock_guard lock(m_lock);
            m_lines.push_back(QString::fromStdString(line));
        }
        if (n <= m_script.size() && m_script[n - 1] == Answer) {
            const std::string price = "PRICE\t" + line.substr(line.find('\t') + 1) + "\tPRODUTO\tR$ 1.00\n";
            ::send(fd, price.data(), price.size(), MSG_NOSIGNAL);
            while (::poll(&in, 1, 5000) == 1 && ::recv(fd, &c, 1, 0) > 0) {
            }
        } else {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        ::close(fd);
    }

    const std::vector<Action> m_script;
    std::size_t m_accepted = 0;
    mutable std::mutex m_lock;
    QStringList m_lines;
    // Last: its thread ends before the rest goes.
    looptest::AcceptingServer m_server{[this](int fd) { serve(fd); }};
};

// A scan whose connection ends before its answer comes is sent again on a new connection, once only: one whose
// second connection ends unanswered too is given up ("sem resposta", exit status 1), and the next code is
// scanned on a third connection without it.
TEST(SimulatedTerminalProgram, AScanWhoseConnectionEndsUnansweredIsSentAgainOnceOnly)
{
    using Action = ScriptedServer::Action;
    struct Case
    {
        std::vector<Action> script;
        QStringList codes;
        QStringList shown;
        QStringList received;
        int exitCode;
    };
    const QString ended = QStringLiteral("conexão encerrada pelo servidor; conectando de novo");
    auto greeted = [](int n) { return QStringLiteral("conectado a 127.0.0.1:%1 como terminal ") + QString::number(n); };
    const Case cases[] = {
        {{Action::Reset, Action::Answer},
         {QStringLiteral("111")},
         {greeted(1), ended, greeted(2), QStringLiteral("111: PRICE | PRODUTO | R$ 1.00")},
         {QStringLiteral("SCAN\t111"), QStringLiteral("SCAN\t111")},
         0},
        {{Action::Reset, Action::Reset, Action::Answer},
         {QStringLiteral("111"), QStringLiteral("222")},
         {greeted(1), ended, greeted(2), QStringLiteral("111: sem resposta"), ended, greeted(3),
          QStringLiteral("222: PRICE | PRODUTO | R$ 1.00")},
         {QStringLiteral("SCAN\t111"), QStringLiteral("SCAN\t111"), QStringLiteral("SCAN\t222")},
         1},
    };
    for (const Case &c : cases) {
        ScriptedServer server(c.script);
        ASSERT_NE(server.port(), QStringLiteral("0"));
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), server.port(), QStringLiteral("127.0.0.1")} + c.codes);
        const QString name = c.codes.join(u' ');
        EXPECT_EQ(run.exitCode, c.exitCode) << name.toStdString() << ": " << run.err.toStdString();
        QStringList shown;
        for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
            shown << QString(line).replace(server.port() + QStringLiteral(" como"), QStringLiteral("%1 como"));
        EXPECT_EQ(shown, c.shown) << run.out.toStdString();
        EXPECT_EQ(server.lines(), c.received) << name.toStdString();
    }
}

TEST(SimulatedTerminalProgram, BadArgumentsAndNoServer)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const QString nobody = QString::number(looptest::portNobodyListensOn());
    for (const Case &c : {Case{{}, 2}, Case{{QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--port"), QStringLiteral("x"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--bogus"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--port"), nobody, QStringLiteral("--timeout"), QStringLiteral("1000"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("1")},
                               1}}) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.arguments.join(u' ').toStdString();
    }
    // Asked for, the usage is no error, and it says the exit statuses.
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("saída 0:"))) << help.out.toStdString();
}

} // namespace
