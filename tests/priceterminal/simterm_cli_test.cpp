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
}

} // namespace
