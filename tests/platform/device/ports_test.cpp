// Ports whose other side stops or goes away: a path naming a device (a pipe, a pseudo-terminal) whose reader stops
// or leaves, a file on a disk that fills up, a CUPS job cancelled in the queue or whose scheduler restarts while
// its document is handed over. Every wait is bounded.
#include "platform/device/FileRules.h"
#include "platform/device/PortKinds.h"
#include "platform/device/TBrsDevice.h"
#include "platform/format.h"
#include "loopbacksocket.h"
#include "privatecups.h"
#include "queueprinter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <optional>
#include <sys/mount.h>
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

// A device that is not there (its printer unplugged or switched off, its node gone) fails the print saying so,
// whatever names it: a path in the devices' folder, a parallel port, a USB printer the system still lists. Nothing
// is created in its place; something else at a device's path (a file left there) is named, never written.
TEST(DevicePathTest, AMissingDeviceIsAPrinterNotConnectedNeverAFile)
{
    QTemporaryDir dir;
    const QString dev = dir.filePath(QStringLiteral("dev"));
    ASSERT_TRUE(QDir().mkpath(dev + QStringLiteral("/usb")));
    testsupport::writeFile(dev + QStringLiteral("/usb/lp2"), "");
    const QString sys = dir.filePath(QStringLiteral("sys/class/usbmisc/lp1/device"));
    ASSERT_TRUE(QDir().mkpath(sys));
    testsupport::writeFile(sys + QStringLiteral("/ieee1284_id"), "MFG:Zebra;MDL:ZD220;CMD:ZPL;");
    // A link of the shop's own to the printer's node, left pointing at nothing while the printer is off.
    const QString link = dir.filePath(QStringLiteral("zebra"));
    ASSERT_TRUE(QFile::link(dev + QStringLiteral("/usb/lp1"), link));
    const auto missing = [](const QString &porta) {
        return QStringLiteral("A impressora não está conectada ou está desligada (porta %1): o dispositivo %1 não existe").arg(porta);
    };
    struct Case
    {
        QString porta;
        QString message;
    } cases[] = {
        // Not written as a path in the devices' folder, but a file made there all the same.
        {link, missing(link)},
        {QLatin1Char('/') + dev + QStringLiteral("/usb/lp1"), missing(QLatin1Char('/') + dev + QStringLiteral("/usb/lp1"))},
        {dev + QStringLiteral("/usb/../usb/lp1"), missing(dev + QStringLiteral("/usb/../usb/lp1"))},
        {dev + QStringLiteral("/usb/lp1"),
         QStringLiteral("A impressora não está conectada ou está desligada (porta %1): o dispositivo %1 não existe")
             .arg(dev + QStringLiteral("/usb/lp1"))},
        {QStringLiteral("LPT3"),
         QStringLiteral("A impressora não está conectada ou está desligada (porta LPT3): o dispositivo %1/lp2 não existe").arg(dev)},
        {QStringLiteral("COM4"),
         QStringLiteral("A impressora não está conectada ou está desligada (porta COM4): o dispositivo %1/ttyS3 não existe").arg(dev)},
        {QStringLiteral("USB:Zebra ZD220"),
         QStringLiteral("A impressora não está conectada ou está desligada (porta USB:Zebra ZD220): o dispositivo %1/usb/lp1 não "
                        "existe")
             .arg(dev)},
        {dev + QStringLiteral("/usb/lp2"),
         QStringLiteral("O caminho %1 não é um dispositivo de impressora (porta %1)").arg(dev + QStringLiteral("/usb/lp2"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.porta.toStdString());
        TBrsDevice d;
        d.setDevRoot(dev);
        d.setSysfsRoot(dir.filePath(QStringLiteral("sys")));
        d.setPorta(c.porta);
        EXPECT_EQ(messageOf([&] { d.Ativar(); }), c.message);
        EXPECT_FALSE(d.Ativo());
    }
    EXPECT_EQ(testsupport::entriesOf(dev + QStringLiteral("/usb")), QStringList{QStringLiteral("lp2")});
    EXPECT_EQ(testsupport::entriesOf(dev), QStringList{QStringLiteral("usb")});
    EXPECT_EQ(readFile(dev + QStringLiteral("/usb/lp2")), "");
}

// The same in the system's own devices folder, a private one in a mount namespace: a printer switched off, its
// node /dev/usb/lp1 gone beside another printer's /dev/usb/lp0, fails the print, as the superuser too, and no file
// /dev/usb/lp1 is made (it would hold the labels and keep the printer's node from coming back); as a user it is
// still a printer not connected, not a permission refused. The printer that is there gets its print.
TEST(DevicePathTest, InThePrivateDevicesFolderNothingIsEverCreated)
{
    const bool superuser = ::geteuid() == 0;
    const std::optional<std::string> seen = testsupport::inChildProcess(
        [] {
            return testsupport::unshareAsAllowed(CLONE_NEWNS) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") == 0 && ::mkdir("/dev/usb", 0755) == 0 &&
                   ::mkfifo("/dev/usb/lp0", 0666) == 0;
        },
        [superuser] {
            const int reader = ::open("/dev/usb/lp0", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const auto printTo = [](const char *porta) {
                TBrsDevice d;
                d.setPorta(QString::fromLatin1(porta));
                return messageOf([&] {
                           d.Ativar();
                           d.EnviaString("^XA^FDimpressa^FS^XZ");
                           d.Desativar();
                       })
                    .toStdString();
            };
            std::string out = "lp1: " + printTo("/dev/usb/lp1") + " | " +
                              (::access("/dev/usb/lp1", F_OK) == 0 ? "criado" : "nada criado");
            // The other printer reads its print as it comes.
            auto printer = std::async(std::launch::async, [reader] {
                std::string got;
                char buf[64];
                pollfd p{reader, POLLIN, 0};
                while (got.size() < 20 && ::poll(&p, 1, 5000) == 1) {
                    const ssize_t n = ::read(reader, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    got.append(buf, size_t(n));
                }
                return got;
            });
            out += "\nlp0: " + printTo("/dev/usb/lp0");
            out += " | " + printer.get();
            if (superuser && ::setgid(65534) == 0 && ::setuid(65534) == 0)
                out += "\nusuário: " + printTo("/dev/usb/lp1") + " | " +
                       (::access("/dev/usb/lp1", F_OK) == 0 ? "criado" : "nada criado");
            return out;
        });
    if (!seen)
        GTEST_SKIP() << "no private mount namespace can be made here; the devices folder injected stands in for it";
    const std::string gone = "A impressora não está conectada ou está desligada (porta /dev/usb/lp1): o dispositivo /dev/usb/lp1 "
                             "não existe";
    std::string expected = "lp1: " + gone + " | nada criado\nlp0: <nenhum erro> | ^XA^FDimpressa^FS^XZ";
    if (superuser)
        expected += "\nusuário: " + gone + " | nada criado";
    EXPECT_EQ(*seen, expected);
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

// Every reason of the system a clerk reads is in Portuguese: those the ports meet by name, any other by its
// number, never the system's English text.
TEST(SystemErrorTest, EveryReasonIsInPortuguese)
{
    struct Case
    {
        int err;
        const char *text;
    } cases[] = {
        {EACCES, "permissão negada"},
        {ENOENT, "não existe"},
        {ENXIO, "dispositivo não encontrado ou desligado"},
        {EIO, "erro de entrada e saída no dispositivo"},
        {ENOSPC, "sem espaço no disco"},
        {EDQUOT, "a cota de disco do usuário se esgotou"},
        {EROFS, "o disco ou a pasta só permite leitura"},
        {EISDIR, "é uma pasta"},
        {ENOTDIR, "uma parte do caminho não é uma pasta"},
        {ENAMETOOLONG, "nome longo demais"},
        {ETXTBSY, "o arquivo está em uso por um programa"},
        {EMFILE, "arquivos abertos demais"},
        {ECONNREFUSED, "conexão recusada"},
        {EPIPE, "conexão encerrada pela impressora"},
        {EHOSTDOWN, "o aparelho de destino está desligado"},
        {ENETDOWN, "a rede está desligada"},
        {EADDRNOTAVAIL, "endereço não disponível neste computador"},
        {ENOMEDIUM, "erro do sistema número 123"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sysError(c.err), QString::fromUtf8(c.text)) << c.err;
    for (int err = 1; err < 134; ++err) {
        const QString said = sysError(err);
        const QString system = QString::fromLocal8Bit(std::strerror(err));
        EXPECT_FALSE(said.isEmpty()) << err;
        EXPECT_FALSE(said.contains(system, Qt::CaseInsensitive)) << err << ": " << said.toStdString();
    }
}

// A file port in a folder that only permits reading (a disk mounted read-only) says so in Portuguese.
TEST(SystemErrorTest, AReadOnlyFolderIsSaidInPortuguese)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const std::optional<std::string> seen = testsupport::inChildProcess(
        [&folder] {
            return testsupport::unshareAsAllowed(CLONE_NEWNS) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder.constData(), "tmpfs", MS_RDONLY, nullptr) == 0;
        },
        [&dir] {
            TBrsDevice d;
            d.setPorta(dir.filePath(QStringLiteral("etiquetas.prn")));
            return messageOf([&] { d.Ativar(); }).toStdString();
        });
    if (!seen)
        GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(QString::fromStdString(*seen), QStringLiteral("Não foi possível abrir o arquivo de saída (porta %1): o disco ou a "
                                                            "pasta só permite leitura")
                                                 .arg(dir.filePath(QStringLiteral("etiquetas.prn"))));
}

// Whether a stopped print is cut back out of its file, by what the file is now.
TEST(FileRulesTest, OnlyThePrintsOwnBytesAreCutBack)
{
    struct Case
    {
        const char *name;
        StoppedFileReading r;
        StoppedFile what;
    } cases[] = {
        {"the file as it was, then the print", {true, 1000, 1700, 700, true}, StoppedFile::CutBack},
        {"an empty file, then the print", {true, 0, 700, 700, true}, StoppedFile::CutBack},
        {"emptied during the print", {true, 1000, 300, 700, false}, StoppedFile::LeftChanged},
        {"emptied, refilled to the same size", {true, 1000, 1700, 700, false}, StoppedFile::LeftChanged},
        {"another program wrote to it too", {true, 1000, 1706, 700, true}, StoppedFile::LeftChanged},
        {"replaced or removed", {false, 1000, 1700, 700, true}, StoppedFile::LeftReplaced},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stoppedFile(c.r), c.what) << c.name;
}

// A print stopped while another program changed its file: emptied it (the print's later bytes now start the
// file), replaced or removed it, or wrote to it as well. The file is left as the stop found it, never cut back
// to its size at the start (which would keep the first labels of the print and half of one more), and the
// message says what it holds.
TEST(DevicePathTest, AFileChangedDuringAPrintIsLeftAsItIsAndSaysWhatItHolds)
{
    const std::string before(1000, 'A');
    std::string print;
    for (int i = 0; i < 200; ++i)
        print += "^XA^FO10,10^FDetiqueta " + std::to_string(i) + "^FS^XZ\n";
    enum Change { Emptied, Replaced, Removed, WrittenToo };
    struct Case
    {
        const char *name;
        Change change;
        const char *told; // after the reason; %1: the file's size, %2: at most what the print wrote, in bytes
    } cases[] = {
        {"emptied", Emptied,
         "A impressão foi interrompida, mas outro programa mudou o arquivo durante ela (esvaziou, trocou o começo ou também "
         "gravou nele): o arquivo foi deixado como está, com %1 bytes, dos quais até %2, no fim, podem ser desta impressão."},
        {"written too", WrittenToo,
         "A impressão foi interrompida, mas outro programa mudou o arquivo durante ela (esvaziou, trocou o começo ou também "
         "gravou nele): o arquivo foi deixado como está, com %1 bytes, dos quais até %2, no fim, podem ser desta impressão."},
        {"replaced", Replaced,
         "A impressão foi interrompida, mas outro programa trocou ou apagou o arquivo durante ela: o arquivo com esse nome "
         "foi deixado como está, e nada desta impressão está nele."},
        {"removed", Removed,
         "A impressão foi interrompida, mas outro programa trocou ou apagou o arquivo durante ela: o arquivo com esse nome "
         "foi deixado como está, e nada desta impressão está nele."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("etiquetas.prn"));
        const QByteArray name = QFile::encodeName(path);
        testsupport::writeFile(path, before);
        TBrsDevice d;
        d.setPorta(path);
        d.Ativar();
        std::string atTheStop = "<sem arquivo>";
        // The other program acts as the print begins; the clerk stops the print when told of it again.
        Watcher watcher([&](int call) {
            if (call == 1) {
                if (c.change == Emptied)
                    EXPECT_EQ(::truncate(name.constData(), 0), 0);
                else if (c.change == Removed)
                    EXPECT_EQ(::unlink(name.constData()), 0);
                else if (c.change == Replaced) {
                    testsupport::writeFile(path + QStringLiteral(".novo"), "^XA^FDoutro programa^FS^XZ\n");
                    EXPECT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".novo")).constData(), name.constData()), 0);
                } else {
                    const int other = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    EXPECT_EQ(::write(other, "OUTRO\n", 6), 6);
                    ::close(other);
                }
            }
            if (call == 1)
                return true;
            atTheStop = QFile::exists(path) ? readFile(path) : "<sem arquivo>";
            return false;
        });
        size_t sent = 0;
        const QString message = messageOf([&] {
            d.beginPrint(&watcher);
            // A send every 10 ms: the watcher is told again after a few.
            for (; sent < print.size(); sent += 700) {
                d.EnviaString(std::string_view(print).substr(sent, 700));
                ::poll(nullptr, 0, 10);
            }
            d.endPrint();
        });
        sent = std::min(sent + 700, print.size());
        const std::string after = QFile::exists(path) ? readFile(path) : "<sem arquivo>";
        EXPECT_EQ(after, atTheStop);
        QString told = QString::fromUtf8(c.told);
        if (told.contains(QLatin1String("%1")))
            told = told.arg(bytesText(after.size()), bytesText(std::min(after.size(), sent)));
        EXPECT_EQ(message, QStringLiteral("Impressão cancelada pelo usuário (porta %1)\n").arg(path) + told);
        EXPECT_LT(sent, print.size());
        d.Desativar();
    }
}

#ifdef BRISVANE_HAVE_CUPS
namespace {

// A private CUPS scheduler with the raw queue "Etiquetas" to a network printer of the test's own, on from the
// start unless the test says otherwise.
class CupsJobTest : public ::testing::Test
{
protected:
    void SetUp() override { start({}); }
    void start(testsupport::QueuePrinter::Settings settings)
    {
        cups.reset();
        printer = std::make_unique<testsupport::QueuePrinter>(settings);
        ASSERT_GT(printer->port(), 0);
        cups = testsupport::PrivateCups::start(queue, printer->port());
        if (!cups)
            GTEST_SKIP() << "cupsd (Debian's cups) is not installed or does not start here";
        d.Desativar();
        d.setPorta(QStringLiteral("RAW:") + queue);
        d.Ativar();
    }
    void TearDown() override
    {
        d.abortPrint();
        cups.reset();
        printer.reset();
    }
    bool printerWasCalled() const { return printer->bytesRead() > 0 || !printer->connections().empty(); }
    // The print's labels: `pieces` sends of 100 labels.
    static std::string labels(int pieces = 40)
    {
        std::string one;
        for (int i = 0; i < 100; ++i)
            one += "^XA^FO10,10^FDetiqueta " + std::to_string(i) + "^FS^XZ\n";
        std::string all;
        for (int i = 0; i < pieces; ++i)
            all += one;
        return all;
    }
    // A print of `pieces` sends of 100 labels each, watched by `watcher`.
    QString print(PrintMonitor &watcher, int pieces = 40)
    {
        const std::string all = labels(pieces);
        const size_t piece = all.size() / size_t(pieces);
        return messageOf([&] {
            d.beginPrint(&watcher);
            for (int i = 0; i < pieces; ++i)
                d.EnviaString(std::string_view(all).substr(size_t(i) * piece, piece));
            d.endPrint();
        });
    }

    const QString queue = QStringLiteral("Etiquetas");
    std::unique_ptr<testsupport::QueuePrinter> printer;
    std::unique_ptr<testsupport::PrivateCups> cups;
    TBrsDevice d;
};

// Watches a print: keeps what the print waits on as it was told, and answers as `answer` says.
class JobWatcher : public PrintMonitor
{
public:
    explicit JobWatcher(std::function<bool(const PrintProgress &)> answer) : m_answer(std::move(answer)) {}
    bool keepGoing(const PrintProgress &p) override
    {
        if (!p.waitingFor.isEmpty() && (said.isEmpty() || said.back() != p.waitingFor))
            said << p.waitingFor;
        return m_answer(p);
    }
    QStringList said;

private:
    std::function<bool(const PrintProgress &)> m_answer;
};

} // namespace

// An administrator cancels the job while its document is handed over: the print fails, saying so, every time.
TEST_F(CupsJobTest, AJobCancelledInTheQueueWhileHandedOverFailsThePrint)
{
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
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
        EXPECT_EQ(jobs.all, round);
        EXPECT_EQ(jobs.cancelled, round);
    }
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

// The scheduler goes away while the print waits for its job in a stopped queue: the print does not wait for ever
// for news that cannot come. It fails within the bound, saying it could not learn of the job and that the job may
// have stayed in the queue, and nothing reaches the printer.
TEST_F(CupsJobTest, ASchedulerThatGoesAwayWhileTheJobWaitsEndsTheWait)
{
    d.Desativar();
    d.setBusyTimeOut(1500);
    d.Ativar();
    ASSERT_TRUE(cups->pause(queue));
    int job = 0;
    bool stopped = false;
    JobWatcher watcher([&](const PrintProgress &p) {
        if (!job)
            job = cups->activeJob(queue);
        const QString waits = QStringLiteral("A fila Etiquetas está parada.\nO trabalho %1 será impresso quando ela for reativada.");
        if (!stopped && job && p.waitingFor == waits.arg(job)) {
            cups->stop();
            stopped = true;
        }
        return true;
    });
    const auto start = Clock::now();
    const QString message = print(watcher);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível saber do trabalho de impressão %1 na fila Etiquetas: a "
                                                  "conexão com o serviço de impressão (CUPS) foi perdida")
                                       .arg(job)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("; o trabalho de impressão %1 pode ter ficado na fila Etiquetas: o serviço de "
                                                "impressão não respondeu ao pedido para cancelá-lo (porta RAW:Etiquetas)\n")
                                     .arg(job)))
        << message.toStdString();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(cups->restart());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
    ASSERT_TRUE(cups->idle(queue));
    EXPECT_FALSE(printerWasCalled());
}

// A print is done when the queue has printed its job, not when the job is handed over: a job that waits in a
// stopped queue, held, or for a printer that is off keeps the print waiting, and its watcher is told why. When
// the queue goes on, the print ends once the printer has it, whole and once; when the watcher stops it
// (Cancelar), the job is cancelled and nothing of it prints, even once the queue goes on (a job the queue was
// sending to its printer, though, may have reached it in part, and the message says so).
TEST_F(CupsJobTest, AJobThatWaitsInTheQueueKeepsThePrintWaitingAndSaysWhy)
{
    enum Wait { Stopped, Held, PrinterOff };
    struct Case
    {
        const char *name;
        Wait wait;
        bool stopped; // the watcher stops the print (else the queue goes on)
        const char *said; // what the print waits on, its job's number as %1
    } cases[] = {
        {"stopped queue, started again", Stopped, false, "A fila Etiquetas está parada.\nO trabalho %1 será impresso quando ela for reativada."},
        {"stopped queue, cancelled", Stopped, true, "A fila Etiquetas está parada.\nO trabalho %1 será impresso quando ela for reativada."},
        {"held job, released", Held, false, "O trabalho %1 está retido na fila Etiquetas.\nSerá impresso quando for liberado."},
        {"held job, cancelled", Held, true, "O trabalho %1 está retido na fila Etiquetas.\nSerá impresso quando for liberado."},
        {"printer off, switched on", PrinterOff, false,
         "A fila Etiquetas está enviando o trabalho %1 à impressora.\nÚltimo aviso da fila: a impressora pode estar desligada ou fora da rede."},
        {"printer off, cancelled", PrinterOff, true,
         "A fila Etiquetas está enviando o trabalho %1 à impressora.\nÚltimo aviso da fila: a impressora pode estar desligada ou fora da rede."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QueuePrinter::Settings printerSettings;
        printerSettings.on = c.wait != PrinterOff;
        start(printerSettings);
        if (!cups)
            return;
        if (c.wait == Stopped) {
            ASSERT_TRUE(cups->pause(queue));
        }
        if (c.wait == Held) {
            ASSERT_TRUE(cups->holdNewJobs(queue));
        }
        int job = 0;
        bool goneOn = false;
        JobWatcher watcher([&](const PrintProgress &p) {
            if (!job)
                job = cups->activeJob(queue);
            // Told of the wait, the clerk cancels, or the queue goes on.
            if (!job || p.waitingFor != QString::fromUtf8(c.said).arg(job))
                return true;
            if (c.stopped)
                return false;
            if (!goneOn) {
                goneOn = true;
                if (c.wait == Stopped)
                    cups->resume(queue);
                else if (c.wait == Held)
                    cups->release(job);
                else
                    printer->switchOn();
            }
            return true;
        });
        const std::string all = labels();
        const auto start = Clock::now();
        const QString message = print(watcher);
        const auto took = Clock::now() - start;
        ASSERT_GT(job, 0);
        EXPECT_TRUE(watcher.said.contains(QString::fromUtf8(c.said).arg(job))) << watcher.said.join(" | ").toStdString();
        if (c.stopped) {
            // A job the queue was sending is cancelled: the queue cannot tell how much of it the printer had.
            EXPECT_EQ(message, QStringLiteral("Impressão cancelada pelo usuário (porta RAW:Etiquetas)\nA impressão foi "
                                              "interrompida e o seu trabalho foi cancelado na fila") +
                                   (c.wait == PrinterOff ? QStringLiteral(", que já o enviava à impressora: parte dela pode ter "
                                                                          "sido impressa. Confira as últimas etiquetas antes de "
                                                                          "imprimir de novo.")
                                                         : QStringLiteral(": nada dela será impresso.")));
            // The queue goes on: nothing of the cancelled print comes out.
            cups->resume(queue);
            printer->switchOn();
            ASSERT_TRUE(cups->idle(queue));
            EXPECT_EQ(cups->jobs(queue).cancelled, 1);
            ::poll(nullptr, 0, 500);
            EXPECT_FALSE(printerWasCalled());
        } else {
            EXPECT_EQ(message, QStringLiteral("<nenhum erro>"));
            EXPECT_EQ(d.printTaken(), all.size());
            // Done only once the printer had it: the connection ended with every byte, once.
            const std::vector<std::string> got = printer->connections();
            ASSERT_EQ(got.size(), 1u);
            EXPECT_TRUE(got[0] == all) << got[0].size() << " of " << all.size() << " bytes";
            EXPECT_EQ(cups->jobs(queue).completed, 1);
        }
        EXPECT_LT(took, std::chrono::seconds(40));
    }
}

// A queue stopped while it sends the job to the printer takes the job back to wait, and would send it whole
// again once started: the printer would print twice what it already had. The print fails, saying so and that
// part of it may have printed, and its job is cancelled: started again, the queue sends nothing more.
TEST_F(CupsJobTest, AQueueStoppedHalfWayFailsThePrintAndSendsNothingAgain)
{
    // A printer reading 40 KB/s through a 4 KiB buffer: the queue is still sending when it is stopped.
    start({true, 40000, 4096});
    if (!cups)
        return;
    bool paused = false;
    int job = 0;
    JobWatcher watcher([&](const PrintProgress &) {
        if (!job)
            job = cups->activeJob(queue);
        if (!paused && printer->bytesRead() >= 30000)
            paused = cups->pause(queue);
        return true;
    });
    const std::string all = labels(40);
    const QString message = print(watcher, 40);
    ASSERT_TRUE(paused);
    ASSERT_GT(job, 0);
    EXPECT_EQ(message, QStringLiteral("A fila Etiquetas parou durante o envio do trabalho de impressão %1 à impressora: "
                                      "reativada, ela o enviaria inteiro de novo (porta RAW:Etiquetas)\nA impressão foi "
                                      "interrompida e o seu trabalho foi cancelado na fila, que já o enviava à impressora: "
                                      "parte dela pode ter sido impressa. Confira as últimas etiquetas antes de imprimir de novo.")
                           .arg(job));
    ASSERT_TRUE(cups->resume(queue));
    ASSERT_TRUE(cups->idle(queue));
    EXPECT_EQ(cups->jobs(queue).cancelled, 1);
    ASSERT_TRUE(printer->waitForConnections(1));
    ::poll(nullptr, 0, 1000);
    // The printer had what the queue sent before it stopped (the system may have held it all for the printer by
    // then), once.
    const std::vector<std::string> got = printer->connections();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GE(got[0].size(), 30000u);
    EXPECT_LE(got[0].size(), all.size());
    EXPECT_EQ(all.compare(0, got[0].size(), got[0]), 0);
}
#endif
