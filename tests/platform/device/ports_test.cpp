// Ports whose other side stops or goes away: a path naming a device (a pipe, a pseudo-terminal) whose reader stops
// or leaves, a file on a disk that fills up, a CUPS job cancelled in the queue or whose scheduler restarts while
// its document is handed over. Every wait is bounded.
#include "platform/device/TBrsDevice.h"
#include "platform/format.h"
#include "loopbacksocket.h"
#include "privatecups.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace platform::device;
using testsupport::messageOf;
using testsupport::readFile;

namespace {

using Clock = std::chrono::steady_clock;

QString bytesText(std::uint64_t n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); }

// Answers as `answer` says, counting the calls.
class Watcher : public PrintMonitor
{
public:
    explicit Watcher(std::function<bool(int call)> answer) : m_answer(std::move(answer)) {}
    bool keepGoing(const PrintProgress &) override { return m_answer(++calls); }
    int calls = 0;

private:
    std::function<bool(int)> m_answer;
};

// A device for a printer of the test's own: its path, and the end the printer reads.
struct Device
{
    QString path;
    int reader = -1;
    ~Device()
    {
        if (reader >= 0)
            ::close(reader);
    }
    // Reads at most `count` bytes, waiting at most 5 s for each piece.
    std::string read(size_t count) const
    {
        std::string out;
        char buf[4096];
        while (out.size() < count) {
            pollfd p{reader, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t n = ::read(reader, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    // The reader goes away (the printer is unplugged).
    void unplug()
    {
        ::close(reader);
        reader = -1;
    }
};

enum class Kind { Pipe, Terminal };

// A named pipe in `dir` with its reader open, or the far end of a pseudo-terminal (its reader, the master).
void makeDevice(Kind kind, const QTemporaryDir &dir, Device &d)
{
    if (kind == Kind::Pipe) {
        d.path = dir.filePath(QStringLiteral("impressora"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(d.path).constData(), 0600), 0);
        d.reader = ::open(QFile::encodeName(d.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(d.reader, 0);
        return;
    }
    d.reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(d.reader, 0);
    ASSERT_EQ(::grantpt(d.reader), 0);
    ASSERT_EQ(::unlockpt(d.reader), 0);
    d.path = QString::fromLocal8Bit(::ptsname(d.reader));
}

const char *name(Kind kind) { return kind == Kind::Pipe ? "pipe" : "pseudo-terminal"; }

// Runs `print` on a thread of its own and returns its message; a print still blocked after 20 s is a failure,
// and the device is then read to its end so that the print returns.
QString printWithin(const Device &device, const std::function<void()> &print, Clock::duration &took)
{
    const auto start = Clock::now();
    auto done = std::async(std::launch::async, [&] { return messageOf(print); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the print was still blocked after 20 s";
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            (void)device.read(1 << 20);
    }
    took = Clock::now() - start;
    return done.get();
}

} // namespace

// A path that names a device is written as one: a print to a printer that stops reading ends at the write time-out,
// or at once when its watcher stops it, never blocked in a write; the count is what the printer read.
TEST(DevicePathTest, APrinterThatStopsReadingTimesOutOrIsStopped)
{
    struct Case
    {
        Kind kind;
        bool watcherStops;
    } cases[] = {{Kind::Pipe, false}, {Kind::Pipe, true}, {Kind::Terminal, false}, {Kind::Terminal, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)) + (c.watcherStops ? ", stopped by its watcher" : ", timed out"));
        QTemporaryDir dir;
        Device device;
        makeDevice(c.kind, dir, device);
        TBrsDevice d;
        d.setPorta(device.path);
        EXPECT_EQ(d.DeviceToString(), QStringLiteral("Dispositivo: ") + device.path);
        const int timeOutMs = c.watcherStops ? 30000 : 400;
        d.setTimeOut(timeOutMs);
        d.setBusyTimeOut(timeOutMs);
        d.Ativar();
        Watcher watcher([&](int) { return !c.watcherStops; });
        const std::string print(256 * 1024, 'x');
        Clock::duration took{};
        const QString message = printWithin(device, [&] {
            d.beginPrint(&watcher);
            d.EnviaString(print);
            d.endPrint();
        }, took);
        const QString reason = c.watcherStops ? QStringLiteral("Impressão cancelada pelo usuário (porta %1)")
                                              : QStringLiteral("Tempo esgotado ao enviar dados para a impressora (porta %1)");
        // The printer read nothing: the bytes its device held are not counted as printed.
        EXPECT_EQ(message, reason.arg(device.path) +
                               QStringLiteral("\nA impressão foi interrompida: a impressora recebeu 0 bytes, de 262.144 enviados até a interrupção."));
        EXPECT_LT(took, std::chrono::seconds(c.watcherStops ? 10 : 15));
        if (!c.watcherStops) {
            EXPECT_GE(took, std::chrono::milliseconds(timeOutMs));
        }
        d.Desativar();
    }
}

// The bytes that reach a printer on a device are the print's, byte for byte (a terminal line translates no line
// end), and the print is done once the printer read them.
TEST(DevicePathTest, APrinterThatReadsGetsThePrintAsItIs)
{
    for (Kind kind : {Kind::Pipe, Kind::Terminal}) {
        SCOPED_TRACE(name(kind));
        QTemporaryDir dir;
        Device device;
        makeDevice(kind, dir, device);
        // Line ends and control bytes of every kind among the labels.
        static const char ends[] = {'\n', '\r', '\x1b', '\0'};
        std::string print;
        for (int i = 0; i < 3000; ++i) {
            print += "^XA^FO10,10^FDetiqueta " + std::to_string(i) + "^FS^XZ";
            print += ends[i % 4];
        }
        TBrsDevice d;
        d.setPorta(device.path);
        d.Ativar();
        auto printer = std::async(std::launch::async, [&] { return device.read(print.size()); });
        EXPECT_EQ(messageOf([&] {
                      d.beginPrint();
                      d.EnviaString(print);
                      d.endPrint();
                  }),
                  QStringLiteral("<nenhum erro>"));
        EXPECT_EQ(d.printTaken(), print.size());
        const std::string got = printer.get();
        EXPECT_TRUE(got == print) << got.size() << " of " << print.size() << " bytes";
        d.Desativar();
    }
}

// A device that goes away half way fails the print with what the printer read: nothing of what the device still
// held for it.
TEST(DevicePathTest, ADeviceThatGoesAwayTellsWhatThePrinterRead)
{
    struct Case
    {
        Kind kind;
        size_t read;    // bytes the printer read before it went away
        QString reason; // how the next write fails
    } cases[] = {
        {Kind::Pipe, 1000, QStringLiteral("Erro ao enviar dados para a impressora (porta %1): conexão encerrada pela impressora")},
        {Kind::Terminal, 0,
         QStringLiteral("Erro ao enviar dados para a impressora (porta %1): erro de entrada e saída no dispositivo")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(name(c.kind));
        QTemporaryDir dir;
        Device device;
        makeDevice(c.kind, dir, device);
        TBrsDevice d;
        d.setPorta(device.path);
        d.Ativar();
        d.beginPrint();
        const std::string label(266, 'L');
        for (int i = 0; i < 30; ++i)
            d.EnviaString(label);
        EXPECT_EQ(device.read(c.read).size(), c.read);
        device.unplug();
        Clock::duration took{};
        const QString message = printWithin(device, [&] {
            d.EnviaString(label);
            d.endPrint();
        }, took);
        EXPECT_EQ(message, c.reason.arg(device.path) +
                               QStringLiteral("\nA impressão foi interrompida: a impressora recebeu %1 bytes, de %2 enviados até a interrupção.")
                                   .arg(bytesText(c.read), bytesText(31 * label.size())));
        d.Desativar();
    }
}

// A print to a file that fails (the disk fills up) or is stopped is cut back out of it: the file holds exactly what
// it held before, and the next print follows that, not half a label.
TEST(DevicePathTest, AFailedPrintIsCutBackOutOfTheFile)
{
    const std::string before = "^XA^FDanterior^FS^XZ\n";
    std::string print;
    for (int i = 0; i < 200; ++i)
        print += "^XA^FO10,10^FDetiqueta " + std::to_string(i) + "^FS^XZ\n";
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped by its watcher" : "disk full");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("etiquetas.prn"));
        testsupport::writeFile(path, before);
        TBrsDevice d;
        d.setPorta(path);
        EXPECT_EQ(d.DeviceToString(), QStringLiteral("Arquivo: ") + path);
        d.Ativar();
        Watcher watcher([&](int) { return !stopped; });
        QString message;
        {
            const testsupport::DiskFullAfter full(before.size() + print.size() / 2);
            message = messageOf([&] {
                d.beginPrint(&watcher);
                for (size_t at = 0; at < print.size(); at += 700)
                    d.EnviaString(std::string_view(print).substr(at, 700));
                d.endPrint();
            });
        }
        EXPECT_TRUE(message.startsWith(stopped ? QStringLiteral("Impressão cancelada pelo usuário (porta ")
                                               : QStringLiteral("Erro ao enviar dados para a impressora (porta ")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral(
            "\nA impressão foi interrompida e retirada do arquivo: nada dela ficou nele.")))
            << message.toStdString();
        EXPECT_EQ(readFile(path), before);
        d.Desativar();
        d.Ativar();
        d.EnviaString("^XA^XZ\n");
        d.Desativar();
        EXPECT_EQ(readFile(path), before + "^XA^XZ\n");
    }
}

#ifdef BRISVANE_HAVE_CUPS
namespace {

// A private CUPS scheduler with the raw queue "Etiquetas" to a printer of the test's own that never accepts: a
// job that reached it would wait there, seen as a connection pending.
class CupsJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::uint16_t port = 0;
        printer = testsupport::boundOnLoopback(port, 4);
        ASSERT_GE(printer, 0);
        cups = testsupport::PrivateCups::start(queue, port);
        if (!cups)
            GTEST_SKIP() << "cupsd (Debian's cups) is not installed or does not start here";
        d.setPorta(QStringLiteral("RAW:") + queue);
        d.Ativar();
    }
    void TearDown() override
    {
        d.abortPrint();
        cups.reset();
        if (printer >= 0)
            ::close(printer);
    }
    bool printerWasCalled() const
    {
        pollfd p{printer, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // A print of `pieces` sends of a few labels each, watched by `watcher`.
    QString print(PrintMonitor &watcher, int pieces = 40)
    {
        std::string labels;
        for (int i = 0; i < 100; ++i)
            labels += "^XA^FO10,10^FDetiqueta " + std::to_string(i) + "^FS^XZ\n";
        return messageOf([&] {
            d.beginPrint(&watcher);
            for (int i = 0; i < pieces; ++i)
                d.EnviaString(labels);
            d.endPrint();
        });
    }

    const QString queue = QStringLiteral("Etiquetas");
    int printer = -1;
    std::unique_ptr<testsupport::PrivateCups> cups;
    TBrsDevice d;
};

} // namespace

// An administrator cancels the job while its document is handed over: the print fails, saying so.
TEST_F(CupsJobTest, AJobCancelledInTheQueueWhileHandedOverFailsThePrint)
{
    int job = 0;
    Watcher watcher([&](int call) {
        if (call == 1) {
            job = cups->activeJob(queue);
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
        }
        return true;
    });
    const QString message = print(watcher);
    ASSERT_GT(job, 0);
    // The queue's reasons, when it gives any, follow in Portuguese.
    EXPECT_TRUE(message.startsWith(QStringLiteral("O trabalho de impressão %1 foi cancelado na fila Etiquetas e não será "
                                                  "impresso").arg(job)))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" (porta RAW:Etiquetas)\nA impressão foi interrompida e o seu trabalho foi "
                                                "cancelado na fila: nada dela será impresso.")))
        << message.toStdString();
    ASSERT_TRUE(cups->idle(queue));
    const testsupport::PrivateCups::Jobs jobs = cups->jobs(queue);
    EXPECT_EQ(jobs.all, 1);
    EXPECT_EQ(jobs.cancelled, 1);
    EXPECT_FALSE(printerWasCalled());
}

// A scheduler that does not answer when the print starts is named as such: no job was made.
TEST_F(CupsJobTest, ASchedulerThatDoesNotAnswerWhenThePrintStartsIsNamed)
{
    cups->stop();
    Watcher watcher([](int) { return true; });
    const QString message = print(watcher);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível conectar ao serviço de impressão (CUPS) (porta "
                                                  "RAW:Etiquetas): ")))
        << message.toStdString();
    EXPECT_EQ(watcher.calls, 0);
    ASSERT_TRUE(cups->restart());
    EXPECT_EQ(cups->jobs(queue).all, 0);
}

// The scheduler restarts while the document is handed over: the message names the lost connection, and the job is
// cancelled once the scheduler answers again; when it does not answer within the bound, the message says the job
// may have stayed in the queue.
TEST_F(CupsJobTest, ASchedulerRestartedDuringTheHandOverIsNamedAndItsJobNotLeftUnsaid)
{
    for (bool answersAgain : {true, false}) {
        SCOPED_TRACE(answersAgain ? "back within the bound" : "not back within the bound");
        if (!answersAgain) {
            d.Desativar();
            d.setBusyTimeOut(1500);
            d.Ativar();
        }
        int job = 0;
        bool restarted = false;
        Watcher watcher([&](int call) {
            if (call == 1) {
                job = cups->activeJob(queue);
                cups->stop();
            } else if (answersAgain && !restarted) {
                // Asked again while the print waits for the scheduler: it answers from now on.
                restarted = cups->restart();
            }
            return true;
        });
        const auto start = Clock::now();
        const QString message = print(watcher);
        ASSERT_GT(job, 0);
        EXPECT_EQ(restarted, answersAgain);
        const QString lost = QStringLiteral("Erro ao enviar o trabalho de impressão: a conexão com o serviço de "
                                            "impressão (CUPS) foi perdida");
        if (answersAgain) {
            EXPECT_EQ(message, lost + QStringLiteral(" (porta RAW:Etiquetas)\nA impressão foi interrompida e o seu trabalho "
                                                     "foi cancelado na fila: nada dela será impresso."));
        } else {
            EXPECT_TRUE(message.startsWith(lost + QStringLiteral("; o trabalho de impressão %1 pode ter ficado na fila "
                                                                 "Etiquetas: o serviço de impressão não respondeu ao "
                                                                 "pedido para cancelá-lo (porta RAW:Etiquetas)\n"
                                                                 "A impressão foi interrompida: a impressora recebeu 0 bytes, de ")
                                               .arg(job)))
                << message.toStdString();
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
            ASSERT_TRUE(cups->restart());
        }
        EXPECT_EQ(cups->activeJob(queue) != 0, !answersAgain) << cups->errorLog().toStdString();
        if (!answersAgain)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
        ASSERT_TRUE(cups->idle(queue));
        EXPECT_FALSE(printerWasCalled());
    }
}
#endif
