// The command-line terminal of the demo against the terminal server: it scans its codes in turn, prints
// each answer and exits 0 only when every scan was answered.
#include "loopback.h"
#include "priceterminal/vp/TerminalServer.h"

#include <QProcess>
#include <QStringList>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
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
    AnsweringServer()
    {
        started = server.start("127.0.0.1", 0);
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

TEST(SimulatedTerminalProgram, BadArgumentsAndNoServer)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    vp::TerminalServer closed; // a port nobody listens on once this server stops
    ASSERT_TRUE(closed.start("127.0.0.1", 0));
    const QString freePort = QString::number(closed.port());
    closed.stop();
    for (const Case &c : {Case{{}, 2}, Case{{QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--port"), QStringLiteral("x"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--bogus"), QStringLiteral("127.0.0.1")}, 2},
                          Case{{QStringLiteral("--port"), freePort, QStringLiteral("127.0.0.1"), QStringLiteral("1")}, 1}}) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << c.arguments.join(u' ').toStdString();
    }
}

} // namespace
