// The kinds of port a port text can name, and the text-to-port mapping.
#include "platform/device/TBrsDevice.h"
#include "platform/device/UsbPrinters.h"
#include "platform/net/TcpLink.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#ifdef BRISVANE_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace platform::device {
namespace {

namespace net = platform::net;

// A network printer is taken as vanished (switched off, unplugged, its link down) only once this many
// transmissions of ours in a row have gone unanswered, each given its time: retransmissions of the print's
// bytes, window probes while the printer's input is full, retransmissions of our end of the connection, and
// the connection's opening packets (SYN). Counted in transmissions, never in seconds: a delay spike or a few
// lost packets in a row make a long silence, not many unanswered transmissions, since the pause between two
// of them grows (0.2, 0.4, 0.8 s on a local network) up to kRetransmitAtMostEveryMs. A printer that is on
// answers each one it gets, even a paused one (its window probes).
// Fifteen is the bound Linux itself keeps for window probes (tcp_retries2, 15 unless the administrator set it
// otherwise), which no connection can raise: while the printer's window is shut the system gives the
// connection up at the fifteenth probe unanswered, and that end is reported as this count's.
// The odds for a live printer: on a link that loses 20 % of its packets each way a transmission's round trip
// fails with p = 1 - 0.8 x 0.8 = 0.36, fifteen in a row with p^15 = 2.2e-7; a print of 300 labels (some 50 KB)
// meets at most a few hundred transmissions that could start such a run (each retransmission time-out and
// window probe), so a live printer is stopped about once in 10,000 to 50,000 prints at 20 % loss each way. At
// 10 % each way p^15 = 1.5e-11; on a 5 % link, a printer pausing (its probes 1.2 s apart) has them go fifteen
// in a row unanswered with p^15 = 7e-16. At 30 % each way p = 0.51 and p^15 = 4.1e-5: about one print in 100
// stopped, which a bound no connection can raise does not let us better. A delay spike holds every
// transmission for its length: a 5 s spike holds six (at 0, 0.2, 0.6, 1.4, 2.6, 3.8 s), a spike must last
// some 16 s to hold fifteen. A printer switched off is reported some 16 s after its last answer on a local
// network (0.2 + 0.4 + 0.8 + 12 x 1.2 s, then the fifteenth's time), up to some 19 s on a slow link (1.2 s
// apart from the first), within the write time-out of 30 s. Measured: bench/print-ports/bench_print_links.
constexpr int kUnanswered = 15;
// The longest pause between two retransmissions (or window probes) of a connection to a printer, so that the
// transmissions above come about a second apart at most instead of backing off to two minutes. Linux 6.15 and
// later take it per connection (TCP_RTO_MAX_MS); an older kernel refuses it and keeps its own back-off (0.2 s
// doubling to two minutes, 1 s doubling for SYNs), so that there a printer switched off during a print is
// found by the write time-out ("Tempo esgotado", 30 s without progress) before fifteen transmissions go
// unanswered, and a connection to a printer switched off fails at the write time-out after the five SYNs
// sent by then.
constexpr int kRetransmitAtMostEveryMs = 1200;
// Once a network printer has acknowledged every byte of a print and our end of the connection, how long it is
// given to end the connection in turn. A printer that threw bytes away resets it instead; a printer that
// keeps the connection open has acknowledged everything: only the reset is an error. Not evidence of a
// printer that vanished (that is counted above): the printer has just answered.
constexpr int kHandOverMs = 2000;
// A printer that throws a job away does so as it takes the bytes in, so a reset this soon after the
// printer last acknowledged bytes (or after the last write) is that job's loss, whether it comes while the
// print is sent or at its end. Printers, firewalls and NAT drop idle connections only after seconds or
// minutes: a later reset of a connection whose every byte was acknowledged ended an idle connection, and the
// next job reconnects as after a close.
constexpr int kGiveUpMs = 1000;
// How often a wait on the printer looks again and tells the print's watcher how far it is.
constexpr int kLookMs = 20;

// The system's reason in Portuguese for the failures a printer port meets; others as the system says.
QString sysError(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case ENOENT: return QStringLiteral("não existe");
    case ENODEV:
    case ENXIO: return QStringLiteral("dispositivo não encontrado ou desligado");
    case EBUSY: return QStringLiteral("dispositivo em uso");
    case EIO: return QStringLiteral("erro de entrada e saída no dispositivo");
    case ENOSPC: return QStringLiteral("sem espaço no disco");
    case EFBIG: return QStringLiteral("o arquivo passou do tamanho permitido");
    case EISDIR: return QStringLiteral("é uma pasta");
    case ENOTTY: return QStringLiteral("não é um terminal");
    case ECONNREFUSED: return QStringLiteral("conexão recusada");
    case ECONNRESET:
    case EPIPE: return QStringLiteral("conexão encerrada pela impressora");
    case ETIMEDOUT: return QStringLiteral("tempo esgotado");
    case EHOSTUNREACH:
    case ENETUNREACH: return QStringLiteral("endereço inalcançável");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

[[noreturn]] void fail(const QString &porta, const QString &what, int err = 0)
{
    QString msg = what + QStringLiteral(" (porta ") + porta + QLatin1Char(')');
    if (err)
        msg += QStringLiteral(": ") + sysError(err);
    throw DeviceError(msg);
}

int pollRetrying(pollfd *p, nfds_t n, int ms)
{
    int r;
    do
        r = ::poll(p, n, ms);
    while (r < 0 && errno == EINTR);
    return r;
}

// While it lives, a write to a pipe whose reader went away fails with EPIPE instead of raising SIGPIPE, which
// would end the program. A SIGPIPE it raised is taken back; one pending before is left as it was.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalHeld()
    {
        if (!m_wasPending) {
            const timespec now{0, 0};
            while (::sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    sigset_t m_pipe{}, m_old{};
    bool m_wasPending = false;
};

// Writes everything; the port may stall for at most timeOutMs at a time: a device that takes bytes, however
// slowly, is waited for. The deadline is kept by the clock, not by poll alone: the parallel port driver has no
// poll of its own and always says "ready", so a printer that is off line would otherwise be retried for ever.
// `accepted` counts what the device took; `onWait` runs while it takes nothing.
void writeAll(int fd, std::string_view bytes, int timeOutMs, const QString &porta, std::uint64_t &accepted,
              const std::function<void()> &onWait)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
    bool stalledAfterReady = false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n;
        int err;
        {
            const PipeSignalHeld held;
            n = ::write(fd, bytes.data() + done, bytes.size() - done);
            err = errno;
        }
        errno = err;
        if (n > 0) {
            done += size_t(n);
            accepted += std::uint64_t(n);
            deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
            stalledAfterReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            fail(porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
        if (onWait)
            onWait();
        if (stalledAfterReady) {
            // The device said "ready" and still took nothing: wait a little instead of spinning.
            pollRetrying(nullptr, 0, int(std::min<long long>(left, kLookMs)));
            stalledAfterReady = false;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = pollRetrying(&p, 1, int(std::min<long long>(left, 5 * kLookMs)));
        if (r < 0)
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), EIO);
        stalledAfterReady = r > 0;
    }
}

class FdPort : public Port
{
public:
    FdPort(QString porta, int timeOutMs) : m_porta(std::move(porta)), m_timeOut(timeOutMs) {}
    ~FdPort() override { closeFd(); }
    void close() override
    {
        if (m_fd >= 0 && ::close(m_fd) != 0 && errno != EINTR) {
            m_fd = -1;
            fail(m_porta, QStringLiteral("Erro ao fechar a porta"), errno);
        }
        m_fd = -1;
    }
    void write(std::string_view bytes) override
    {
        if (m_fd < 0)
            fail(m_porta, QStringLiteral("A porta não está aberta"));
        writeAll(m_fd, bytes, m_timeOut, m_porta, m_accepted, onWait);
    }
    void beginPrint() override { m_accepted = 0; }
    std::uint64_t taken(std::uint64_t) const override { return m_accepted; }
    void abortPrint() noexcept override { closeFd(); }

protected:
    void closeFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QString m_porta;
    int m_timeOut;
    int m_fd = -1;
    std::uint64_t m_accepted = 0; // bytes of the print the device took
};

// A plain file: created when missing, each send appended. A print is done when it is on the disk; a print that
// fails or is stopped is cut back out of the file, so the next one does not follow half a label.
class FilePort : public FdPort
{
public:
    FilePort(QString porta, int timeOutMs) : FdPort(std::move(porta), timeOutMs) {}
    void open() override
    {
        m_fd = ::open(QFile::encodeName(m_porta).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_fd < 0)
            fail(m_porta, QStringLiteral("Não foi possível abrir o arquivo de saída"), errno);
    }
    void beginPrint() override
    {
        FdPort::beginPrint();
        struct stat st{};
        m_printStart.reset();
        m_cutBack = false;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_printStart = st.st_size;
    }
    void endPrint() override
    {
        if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
            fail(m_porta, QStringLiteral("Erro ao gravar o arquivo de saída"), errno);
        m_printStart.reset();
    }
    void abortPrint() noexcept override
    {
        m_cutBack = m_fd >= 0 && m_printStart && ::ftruncate(m_fd, *m_printStart) == 0;
        if (m_cutBack)
            ::fsync(m_fd);
        m_printStart.reset();
        closeFd();
    }
    QString droppedWhole() const override
    {
        return m_cutBack ? QStringLiteral("A impressão foi interrompida e retirada do arquivo: nada dela ficou nele.")
                         : QString();
    }

private:
    std::optional<off_t> m_printStart; // the file's size when the print began
    bool m_cutBack = false;            // the last print abandoned was cut back out of the file
};

// A character device (parallel or USB printer, a terminal line) or a pipe: never created, written without
// blocking for ever. What the driver took is what the printer took, unless the driver holds bytes for it: a
// pipe's or a line's bytes count once they left its queue, and a print is done when the queue is empty.
class CharDevicePort : public FdPort
{
public:
    CharDevicePort(QString porta, QString path, int timeOutMs)
        : FdPort(std::move(porta), timeOutMs), m_path(std::move(path))
    {
    }
    void open() override
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            fail(m_porta, QStringLiteral("Não foi possível abrir o dispositivo ") + m_path, errno);
        m_holds = holdsOf(m_fd);
        termios tio{};
        if (m_holds != Holds::Nothing && m_holds != Holds::Pipe && ::tcgetattr(m_fd, &tio) == 0 && (tio.c_oflag & OPOST)) {
            // The line keeps the set-up it was given, but label bytes go out as they are: no output translation.
            tio.c_oflag &= ~OPOST;
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    void beginPrint() override
    {
        FdPort::beginPrint();
        m_left = 0;
        m_ended = false;
    }
    std::uint64_t taken(std::uint64_t) const override
    {
        switch (m_holds) {
        case Holds::Nothing: return m_accepted;
        case Holds::Pty:
            // The other end's reads are not seen from here: what is known is that the terminal holds at most
            // its buffers.
            return m_ended ? m_accepted : m_accepted - std::min<std::uint64_t>(m_accepted, kPtyHoldsAtMost);
        case Holds::Pipe:
        case Holds::Line:
            if (const std::optional<int> q = queued())
                m_left = m_accepted - std::min<std::uint64_t>(m_accepted, std::uint64_t(*q));
            // A device gone away tells nothing more: what had left its queue when it last told.
            return m_left;
        }
        return m_accepted;
    }
    // Waits while the queue shrinks; a queue that keeps every byte for the time-out fails the print.
    void endPrint() override
    {
        using Clock = std::chrono::steady_clock;
        if (m_fd < 0)
            return;
        std::optional<int> last = queued();
        auto deadline = Clock::now() + std::chrono::milliseconds(m_timeOut);
        while (last && *last > 0) {
            if (Clock::now() >= deadline)
                fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            if (onWait)
                onWait();
            pollRetrying(nullptr, 0, kLookMs);
            const std::optional<int> now = queued();
            if (!now)
                fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
            if (*now < *last)
                deadline = Clock::now() + std::chrono::milliseconds(m_timeOut);
            last = now;
        }
        m_ended = true;
    }
    // What a line or a pseudo-terminal still holds is dropped, so nothing of the print comes out later.
    void abortPrint() noexcept override
    {
        if (m_fd >= 0 && (m_holds == Holds::Line || m_holds == Holds::Pty))
            ::tcflush(m_fd, TCOFLUSH);
        closeFd();
    }

protected:
    // What the driver holds for the printer, and how it is seen.
    enum class Holds {
        Nothing, // the driver takes what the printer takes (parallel, USB) or does not tell
        Pipe,    // a pipe: its unread bytes
        Line,    // a terminal line: its output queue
        Pty,     // a pseudo-terminal: its queue is the other end's unread input, not seen from here
    };
    // Unix98 pseudo-terminal slaves (devices.txt: majors 136-143).
    static constexpr unsigned kPtyMajorFirst = 136, kPtyMajorLast = 143;
    // A pseudo-terminal holds at most the other end's input buffers: 64 KiB waiting for its line discipline,
    // and 4 KiB in it.
    static constexpr std::uint64_t kPtyHoldsAtMost = 65536 + 4096;

    static Holds holdsOf(int fd)
    {
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return Holds::Nothing;
        if (S_ISFIFO(st.st_mode))
            return Holds::Pipe;
        if (!S_ISCHR(st.st_mode) || !::isatty(fd))
            return Holds::Nothing;
        const unsigned maj = major(st.st_rdev);
        return maj >= kPtyMajorFirst && maj <= kPtyMajorLast ? Holds::Pty : Holds::Line;
    }

    // Bytes the driver holds, not yet taken by the printer; 0 when it holds none or does not tell, nothing
    // when it can no longer tell (the device went away).
    std::optional<int> queued() const
    {
        int n = 0;
        if (m_fd < 0)
            return std::nullopt;
        switch (m_holds) {
        case Holds::Pipe: return ::ioctl(m_fd, FIONREAD, &n) == 0 ? std::optional<int>(n) : std::nullopt;
        case Holds::Line: return ::ioctl(m_fd, TIOCOUTQ, &n) == 0 ? std::optional<int>(n) : std::nullopt;
        case Holds::Nothing:
        case Holds::Pty: return 0;
        }
        return 0;
    }

    QString m_path;
    Holds m_holds = Holds::Nothing;
    mutable std::uint64_t m_left = 0; // bytes of the print known to have left the driver's queue
    bool m_ended = false;             // the print ended with the driver's queue empty
};

// A serial line at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control. A print is done when the
// line has sent its last byte: the output queue is drained, waiting while it shrinks.
class SerialPort : public CharDevicePort
{
public:
    using CharDevicePort::CharDevicePort;
    void open() override
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            fail(m_porta, QStringLiteral("Não foi possível abrir a porta serial ") + m_path, errno);
        termios tio{};
        if (::tcgetattr(m_fd, &tio) != 0) {
            const int err = errno;
            closeFd();
            fail(m_porta, QStringLiteral("Não é uma porta serial: ") + m_path, err);
        }
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
            const int err = errno;
            closeFd();
            fail(m_porta, QStringLiteral("Não foi possível configurar a porta serial ") + m_path, err);
        }
        m_holds = Holds::Line;
    }
    void endPrint() override
    {
        if (m_fd < 0)
            return;
        CharDevicePort::endPrint();
        // The queue is empty: what is left is the byte on the wire.
        if (::tcdrain(m_fd) != 0 && errno != EINTR)
            fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
    }
};

// Whether a port text that names no other kind of port names a device (a character device or a pipe, maybe
// through a link), to be written as one, rather than a file.
bool namesADevice(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// A raw TCP connection (port 9100 unless the text names another), one per print.
class TcpPort : public FdPort
{
public:
    TcpPort(QString porta, QString host, QString service, int writeTimeOutMs)
        : FdPort(std::move(porta), writeTimeOutMs), m_host(std::move(host)), m_service(std::move(service))
    {
    }
    void open() override
    {
        m_sent = false;
        m_shut = false;
        m_unsentAtAbort.reset();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const int rc = ::getaddrinfo(m_host.toUtf8().constData(), m_service.toUtf8().constData(), &hints, &list);
        if (rc != 0 || !list)
            fail(m_porta, QStringLiteral("Endereço não encontrado: ") + m_host);
        int lastErr = 0;
        int unanswered = 0;
        try {
            for (addrinfo *ai = list; ai; ai = ai->ai_next) {
                m_fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
                if (m_fd < 0) {
                    lastErr = errno;
                    continue;
                }
                if (connectCounting(ai, lastErr, unanswered))
                    break;
                closeFd();
            }
        } catch (...) {
            closeFd();
            ::freeaddrinfo(list);
            throw;
        }
        ::freeaddrinfo(list);
        if (m_fd >= 0)
            return;
        if (unanswered > 0 && (lastErr == ETIMEDOUT || lastErr == EHOSTUNREACH || lastErr == ENETUNREACH))
            throw DeviceError(QStringLiteral("Não foi possível conectar à impressora (porta %1): ").arg(m_porta) +
                              noAnswer(unanswered));
        fail(m_porta, QStringLiteral("Não foi possível conectar à impressora"), lastErr ? lastErr : ETIMEDOUT);
    }
    // Printers close connections that stay idle, and a write to a connection the printer already closed still
    // succeeds here: the bytes are lost and only the next job would fail. So a closed connection is found
    // before sending and opened again once; the job goes only to a connection the printer still holds. A
    // connection that ended with bytes not taken is not replaced: they were lost. A connection whose print
    // ended is not used again.
    void write(std::string_view bytes) override
    {
        PeerState state = m_fd < 0 || m_shut ? PeerState::Closed : peerState();
        if (state == PeerState::Gone && !m_shut)
            failUnanswered();
        if (state != PeerState::Open && !m_shut && m_sent && earlierJobLost(state)) {
            closeFd();
            fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        }
        if (state != PeerState::Open) {
            closeFd();
            try {
                open();
            } catch (const PrintError &) {
                throw; // stopped by the person watching the print
            } catch (const DeviceError &) {
                closeFd();
            }
            if (m_fd < 0 || peerState() != PeerState::Open) {
                closeFd();
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            }
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
                m_accepted += std::uint64_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == ETIMEDOUT)
                failUnanswered();
            if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
            awaitPrinter(Goal::Room);
        }
        m_sent = true;
        m_lastWrite = Clock::now();
    }
    // Bytes written are the printer's once it acknowledges them: its stack holds them for it to read.
    std::uint64_t taken(std::uint64_t) const override
    {
        const std::uint64_t queued = std::uint64_t(unacknowledgedBytes());
        return m_accepted - std::min(m_accepted, queued);
    }
    // Bytes that left for the printer: all written but those still in the system's queue, never sent. Once the
    // print is dropped, those that had left by then: the reset sends nothing more.
    std::uint64_t leftFor(std::uint64_t) const override
    {
        const std::uint64_t unsent = m_fd >= 0 ? std::uint64_t(std::max(notSent(), 0)) : m_unsentAtAbort.value_or(0);
        return m_accepted - std::min(m_accepted, unsent);
    }
    // The print is done when the printer has acknowledged every byte: however slowly it reads, the print
    // waits while it takes bytes. Then our side of the connection ends and the printer ends its own; a printer
    // that reads to the end closes cleanly, one that threw bytes away resets.
    void endPrint() override
    {
        if (m_fd < 0 || m_shut || !m_sent)
            return;
        awaitPrinter(Goal::AllTaken);
        const PeerState state = peerState();
        if (state == PeerState::Gone)
            failUnanswered();
        // A printer that cut the print off resets the connection as it takes the bytes in, its stack having
        // acknowledged every one: the print's end is no clean end then, whenever it looks.
        if (state != PeerState::Open && earlierJobLost(state))
            fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        if (state != PeerState::Open)
            return; // the printer ended the connection after taking everything
        awaitPeerEnd();
    }
    // A reset, so that nothing the system still holds for the printer goes out later, when the link or the
    // printer comes back.
    void abortPrint() noexcept override
    {
        if (m_fd >= 0) {
            net::resetOnClose(m_fd);
            m_unsentAtAbort = std::uint64_t(std::max(notSent(), 0));
        }
        closeFd();
    }

private:
    using Clock = std::chrono::steady_clock;
    // Gone: the system itself gave the connection up, its transmissions unanswered (see kUnanswered).
    enum class PeerState { Open, Closed, Reset, Gone };
    enum class Goal { Room, AllTaken };

    // Waits until the connection has room for more bytes, or until the printer has acknowledged every byte,
    // for as long as the printer keeps acknowledging. Fails when it takes nothing for the write time-out,
    // when it vanished (kUnanswered), or when it ends the connection with bytes unacknowledged.
    void awaitPrinter(Goal goal)
    {
        int last = outstanding();
        auto deadline = Clock::now() + std::chrono::milliseconds(m_timeOut);
        for (;;) {
            const int queued = outstanding();
            if (goal == Goal::AllTaken && queued <= 0)
                return;
            const PeerState state = peerState();
            if (state == PeerState::Gone)
                failUnanswered();
            // A printer that ended the connection after acknowledging every byte (an idle connection dropped
            // well after) has them; otherwise it threw some away.
            if (state != PeerState::Open) {
                if (goal == Goal::AllTaken && !earlierJobLost(state))
                    return;
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            }
            const auto now = Clock::now();
            if (queued < last)
                deadline = now + std::chrono::milliseconds(m_timeOut);
            last = queued;
            if (unanswered() >= kUnanswered)
                failUnanswered();
            if (now >= deadline)
                fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            if (onWait)
                onWait();
            // No event tells of an acknowledgement: look again shortly, or as soon as the printer answers.
            pollfd p{m_fd, short(POLLIN | POLLRDHUP | (goal == Goal::Room ? POLLOUT : 0)), 0};
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
            if (pollRetrying(&p, 1, std::clamp(left, 1, kLookMs)) > 0 && goal == Goal::Room && (p.revents & POLLOUT))
                return;
        }
    }

    // Ends our side and waits for the printer to acknowledge it: a printer whose stack took the whole print
    // and then vanished never does, while a live one does at once, or once it has room (its window probes
    // answered meanwhile). Unanswered, our end is retransmitted, and counted as every transmission is. Once
    // acknowledged, the printer is given kHandOverMs to end its own side; a reset is the print's loss.
    void awaitPeerEnd()
    {
        ::shutdown(m_fd, SHUT_WR);
        m_shut = true;
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeOut);
        std::optional<Clock::time_point> handedOver;
        for (;;) {
            const PeerState state = peerState();
            if (state == PeerState::Gone)
                failUnanswered();
            if (state == PeerState::Reset)
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            if (state == PeerState::Closed)
                return;
            const auto now = Clock::now();
            if (outstanding() <= 0) {
                if (!handedOver)
                    handedOver = now + std::chrono::milliseconds(kHandOverMs);
                if (now >= *handedOver)
                    return; // the printer holds the connection, with everything
            } else {
                if (unanswered() >= kUnanswered)
                    failUnanswered();
                if (now >= deadline)
                    fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            }
            if (onWait)
                onWait();
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            pollRetrying(&p, 1, kLookMs);
        }
    }

    // Transmissions of ours in a row that the printer left unanswered, each given its time (the last counts
    // once the next has left): retransmissions of bytes or of our end in flight (the first transmission
    // unanswered, then each retransmission but the last), window probes while the printer's input is full
    // (all but the last, the first having no transmission before it awaiting an answer), SYNs while
    // connecting. Any answer that moves the connection on sets them back to 0; an answer to a window probe
    // (the printer still full) too. A SYN unanswered has its time too.
    int unanswered() const
    {
        const net::TcpReading info = connectionInfo();
        if (info.state == 0)
            return 0;
        return std::max<int>(info.retransmits, info.probes - 1);
    }

    // The printer vanished: by this port's count, or by the system's own, which gives the connection up after
    // so many window probes unanswered in a row (tcp_retries2, 15 unless the administrator set it otherwise;
    // by then every one of them had its time) before the count above reaches its bound.
    [[noreturn]] void failUnanswered()
    {
        const net::TcpReading info = connectionInfo();
        const int n = info.is(net::TcpState::Close) ? std::max<int>(info.retransmits, info.probes) : unanswered();
        throw DeviceError(QStringLiteral("A impressora não respondeu (porta %1)").arg(m_porta) +
                          (n > 0 ? QStringLiteral(": ") + noAnswer(n) : QString()));
    }

    static QString noAnswer(int n)
    {
        return QStringLiteral("%1 envios seguidos sem resposta").arg(n);
    }

    // Whether the connection ended, and how: the pending error of the socket, taken.
    PeerState endedBy()
    {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        return byError(soErr);
    }
    static PeerState byError(int err)
    {
        if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH)
            return PeerState::Gone;
        return err != 0 ? PeerState::Reset : PeerState::Closed;
    }

    // Whether the printer still holds the connection, closed it, reset it, or is gone. Bytes it sent (status
    // replies) are read and dropped on the way.
    PeerState peerState()
    {
        for (int round = 0; round < 64; ++round) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            const int r = pollRetrying(&p, 1, 0);
            if (r <= 0)
                return PeerState::Open;
            if (p.revents & POLLERR)
                return endedBy();
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0)
                return PeerState::Closed;
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? PeerState::Reset : byError(errno);
            if (n < 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLNVAL)))
                return PeerState::Closed;
        }
        return PeerState::Open;
    }

    // Bytes written that the printer has not acknowledged, and our end of the connection once sent and
    // unacknowledged (the system counts it as one more). The count outlives a close or reset of the
    // connection, so it still tells afterwards whether the printer got everything.
    int outstanding() const
    {
        int n = 0;
        return m_fd >= 0 && ::ioctl(m_fd, SIOCOUTQ, &n) == 0 ? n : 0;
    }
    // Of the bytes written, those the printer has not acknowledged, and of those the bytes that never left the
    // computer: our end of the connection left out.
    int unacknowledgedBytes() const { return std::max(0, outstanding() - (m_shut ? 1 : 0)); }
    int notSent() const
    {
        int n = 0;
        return std::max(0, m_fd >= 0 && ::ioctl(m_fd, SIOCOUTQNSD, &n) == 0 ? n - (m_shut ? 1 : 0) : 0);
    }

    // Whether the connection the printer ended took bytes with it: bytes were left unacknowledged, or the
    // printer reset it while still taking them in.
    bool earlierJobLost(PeerState state) const
    {
        if (outstanding() > 0)
            return true;
        if (state != PeerState::Reset)
            return false;
        auto quietMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastWrite).count();
        const net::TcpReading info = connectionInfo();
        if (info.state != 0)
            quietMs = std::min<long long>(quietMs, info.lastAckRecvMs);
        return quietMs < kGiveUpMs;
    }

    net::TcpReading connectionInfo() const { return net::readTcp(m_fd).value_or(net::TcpReading{}); }

    // Retransmissions come at most kRetransmitAtMostEveryMs apart, SYNs too, and the system gives the
    // connection up no sooner than this port's own count would (the SYNs by their number; the rest by time,
    // which the write time-out and the count always reach first), so that the count decides.
    void countTransmissions()
    {
        net::capRetransmissions(m_fd, kRetransmitAtMostEveryMs);
        const int syns = kUnanswered;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_SYNCNT, &syns, sizeof syns);
        const unsigned userTimeOut = unsigned(m_timeOut) + unsigned(kUnanswered + 2) * kRetransmitAtMostEveryMs;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeOut, sizeof userTimeOut);
    }

    // Connects, waiting while the SYNs go unanswered fewer than kUnanswered in a row, and at most the write
    // time-out (a kernel that cannot shorten their back-off sends only five by then). `unanswered` tells how
    // many went unanswered when it fails.
    bool connectCounting(addrinfo *ai, int &err, int &unanswered)
    {
        countTransmissions();
        if (::connect(m_fd, ai->ai_addr, ai->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            err = errno;
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeOut);
        for (;;) {
            pollfd p{m_fd, POLLOUT, 0};
            const int r = pollRetrying(&p, 1, kLookMs);
            if (r < 0) {
                err = errno;
                return false;
            }
            // Read before the outcome: once the system gives up, the connection tells nothing more.
            const net::TcpReading info = connectionInfo();
            if (info.state != 0)
                unanswered = std::max<int>(unanswered, info.retransmits);
            if (r > 0) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                err = soErr;
                if (soErr == ETIMEDOUT)
                    unanswered = std::max(unanswered + 1, kUnanswered);
                return soErr == 0;
            }
            if (unanswered >= kUnanswered || Clock::now() >= deadline) {
                err = ETIMEDOUT;
                unanswered = std::max(unanswered, 1);
                return false;
            }
            if (onWait)
                onWait();
        }
    }

    QString m_host, m_service;
    bool m_sent = false; // this connection carried bytes
    bool m_shut = false; // our end of the connection was sent: its print has ended
    Clock::time_point m_lastWrite{};
    std::optional<std::uint64_t> m_unsentAtAbort; // bytes that had not left when the print was dropped
};

#ifdef BRISVANE_HAVE_CUPS
// A print is one raw job on the queue, whatever its size: created when the print starts, its document
// streamed to the queue as it is written, and handed to the printer when the print ends. A print that fails or
// is stopped cancels its job, so nothing of it is printed; a job cancelled, aborted or stopped in the queue
// while its document was handed over fails the print. The job has a connection to the queue of its own.
class CupsPort : public Port
{
public:
    CupsPort(QString porta, QString queue, int answerMs)
        : m_porta(std::move(porta)), m_queue(std::move(queue).toUtf8()), m_answerMs(answerMs)
    {
    }
    ~CupsPort() override { abortPrint(); }
    void open() override
    {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.constData(), nullptr);
        if (!dest)
            fail(m_porta, QStringLiteral("Fila de impressão não encontrada: ") + QString::fromUtf8(m_queue));
        cupsFreeDests(1, dest);
    }
    void close() override { abortPrint(); }
    // The job is created by the print's first bytes: a print that sends nothing makes no job.
    void beginPrint() override
    {
        abortPrint();
        m_leftJob = 0;
    }
    void write(std::string_view bytes) override
    {
        if (!m_http)
            startJob();
        if (cupsWriteRequestData(m_http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
    }
    void endPrint() override
    {
        if (!m_http)
            return;
        if (cupsFinishDocument(m_http, m_queue.constData()) != IPP_STATUS_OK)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
        const QString fate = jobFate();
        if (!fate.isEmpty()) {
            dropJob(); // a stopped job would print once its printer starts again
            fail(m_porta, fate);
        }
        httpClose(m_http);
        m_http = nullptr;
        m_job = 0;
    }
    // The unfinished document's connection is dropped first: the queue then holds a job without a document,
    // which is cancelled.
    void abortPrint() noexcept override
    {
        closeJobConnection();
        if (m_job > 0 && !cancelOnce(m_job, kCancelMs))
            m_leftJob = m_job;
        m_job = 0;
    }
    QString droppedWhole() const override
    {
        return m_leftJob ? QString()
                         : QStringLiteral("A impressão foi interrompida e o seu trabalho foi cancelado na fila: nada dela será impresso.");
    }
    // A job that could not be cancelled holds what the queue took of it; the printer has none of it yet.
    std::uint64_t taken(std::uint64_t written) const override { return m_leftJob ? 0 : written; }

private:
    // How long the queue may take to answer a request.
    static constexpr int kQueueMs = 30000;
    // How long one request to cancel a job may wait for the scheduler to answer.
    static constexpr int kCancelMs = 2000;
    // How often a scheduler that did not answer is asked again.
    static constexpr int kAskAgainMs = 100;

    void startJob()
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kQueueMs, nullptr);
        if (!m_http) {
            const int err = errno;
            fail(m_porta, QStringLiteral("Não foi possível conectar ao serviço de impressão (CUPS)"), err ? err : ECONNREFUSED);
        }
        m_job = cupsCreateJob(m_http, m_queue.constData(), "Brisvane", 0, nullptr);
        if (m_job <= 0)
            failJob(QStringLiteral("Não foi possível criar o trabalho de impressão: "));
        if (cupsStartDocument(m_http, m_queue.constData(), m_job, "Brisvane", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
            failJob(QStringLiteral("Erro ao enviar o trabalho de impressão: "));
    }

    void closeJobConnection() noexcept
    {
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
    }

    // Why the last request to the scheduler failed: the scheduler's own answer, or, when none came (the library
    // then still tells the status of an earlier answer, "successful-ok"), the lost connection.
    QString whyNot() const
    {
        const int err = m_http ? httpError(m_http) : errno;
        const ipp_status_t status = cupsLastError();
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && err == 0)
            return QString::fromUtf8(cupsLastErrorString());
        QString why = QStringLiteral("a conexão com o serviço de impressão (CUPS) foi perdida");
        if (err != 0 && err != EPIPE && err != ECONNRESET)
            why += QStringLiteral(" (") + sysError(err) + QLatin1Char(')');
        return why;
    }

    // The state the queue gives the job once its document was handed over: empty when the job goes on to
    // the printer (pending, held, printing or printed) or when the queue does not say; else why it will not.
    QString jobFate() const
    {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", m_job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        static const char *const wanted[] = {"job-state", "job-state-reasons"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        ipp_t *response = cupsDoRequest(m_http, request, "/");
        if (!response)
            return {};
        ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        const int value = state ? ippGetInteger(state, 0) : 0;
        QString fate;
        if (value == IPP_JSTATE_CANCELED)
            fate = QStringLiteral("foi cancelado na fila");
        else if (value == IPP_JSTATE_ABORTED)
            fate = QStringLiteral("foi abortado na fila");
        else if (value == IPP_JSTATE_STOPPED)
            fate = QStringLiteral("foi parado na fila");
        if (!fate.isEmpty()) {
            fate = QStringLiteral("O trabalho de impressão %1 ").arg(m_job) + fate + QLatin1Char(' ') +
                   QString::fromUtf8(m_queue) + QStringLiteral(" e não será impresso");
            QStringList reasons;
            ipp_attribute_t *why = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
            for (int i = 0; why && i < ippGetCount(why); ++i)
                if (const char *r = ippGetString(why, i, nullptr);
                    r && std::strcmp(r, "none") != 0 && std::strcmp(r, "processing-to-stop-point") != 0)
                    reasons << reasonText(r);
            if (!reasons.isEmpty())
                fate += QStringLiteral(": ") + reasons.join(QStringLiteral(", "));
        }
        ippDelete(response);
        return fate;
    }

    static QString reasonText(const char *keyword)
    {
        static const std::pair<const char *, const char *> known[] = {
            {"job-canceled-by-user", "cancelado por um usuário"},
            {"job-canceled-by-operator", "cancelado pelo administrador"},
            {"job-canceled-at-device", "cancelado na impressora"},
            {"aborted-by-system", "abortado pelo serviço de impressão"},
            {"job-aborted-by-system", "abortado pelo serviço de impressão"},
            {"printer-stopped", "a fila está parada"},
            {"job-stopped", "o trabalho foi parado"},
            {"job-hold-until-specified", "o trabalho foi retido"},
            {"document-format-error", "formato de documento recusado"},
            {"job-data-insufficient", "o trabalho chegou sem dados"},
        };
        for (const auto &[key, text] : known)
            if (std::strcmp(keyword, key) == 0)
                return QString::fromUtf8(text);
        return QString::fromUtf8(keyword);
    }

    // Asks the scheduler once, on a connection of its own, to cancel the job; true once the job will not
    // print (cancelled now, or already ended or gone).
    bool cancelOnce(int job, int waitMs) const noexcept
    {
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, waitMs, nullptr);
        if (!http)
            return false;
        const ipp_status_t status = cupsCancelJob2(http, m_queue.constData(), job, 0);
        httpClose(http);
        return status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_NOT_FOUND;
    }

    // Cancels the job after a failure. A scheduler that does not answer (restarting) is asked again until it
    // does, within the bound; the print's watcher is told meanwhile and may stop the waiting. False, and the
    // job is left, when it could not be cancelled.
    bool dropJob()
    {
        using Clock = std::chrono::steady_clock;
        closeJobConnection();
        const int job = m_job;
        m_job = 0;
        if (job <= 0)
            return true;
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_answerMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (cancelOnce(job, int(std::clamp<long long>(left, 1, kCancelMs))))
                return true;
            if (Clock::now() >= deadline)
                break;
            try {
                if (onWait)
                    onWait();
            } catch (...) {
                break; // the watcher stopped waiting
            }
            pollRetrying(nullptr, 0, kAskAgainMs);
        }
        m_leftJob = job;
        return false;
    }

    [[noreturn]] void failJob(const QString &what)
    {
        QString message = what + whyNot();
        if (!dropJob())
            message += QStringLiteral("; o trabalho de impressão %1 pode ter ficado na fila %2: o serviço de impressão "
                                      "não respondeu ao pedido para cancelá-lo")
                           .arg(m_leftJob)
                           .arg(QString::fromUtf8(m_queue));
        fail(m_porta, message);
    }

    QString m_porta;
    QByteArray m_queue;
    int m_answerMs;        // how long a scheduler that stopped answering is asked again to cancel a job
    http_t *m_http = nullptr;
    int m_job = 0;
    int m_leftJob = 0;     // a job of the print that could not be cancelled
};
#endif

std::unique_ptr<Port> cupsPort(const QString &porta, const QString &queue, int answerMs)
{
#ifdef BRISVANE_HAVE_CUPS
    return std::make_unique<CupsPort>(porta, queue, answerMs);
#else
    (void)queue;
    (void)answerMs;
    fail(porta, QStringLiteral("Este programa foi compilado sem suporte a filas de impressão (CUPS)"));
#endif
}

bool isThisMachine(const QString &host)
{
    if (host == QLatin1String(".") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("127.0.0.1"))
        return true;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    const QString self = QString::fromLocal8Bit(name);
    return host.compare(self, Qt::CaseInsensitive) == 0 ||
           host.compare(self.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0;
}

int busyTimeOut(const PortSettings &settings) { return std::max(settings.timeOutMs, settings.busyTimeOutMs); }

enum class Kind { None, Tcp, Usb, Raw, Share, Parallel, Serial, File };

struct Parsed
{
    Kind kind = Kind::None;
    QString a, b; // host and port, queue, device path, share host and share
};

Parsed parsePort(const QString &porta, const PortSettings &settings)
{
    Parsed p;
    if (porta.isEmpty())
        return p;
    static const QRegularExpression lpt(QStringLiteral("^LPT([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression share(QStringLiteral("^\\\\\\\\([^\\\\]+)\\\\([^\\\\]+)\\\\?$"));
    QRegularExpressionMatch m;
    if (porta.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Tcp;
        QString rest = porta.mid(4).trimmed();
        QString service = QStringLiteral("9100");
        if (rest.startsWith(QLatin1Char('['))) { // [IPv6]:port
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close > 0) {
                if (rest.mid(close + 1).startsWith(QLatin1Char(':')))
                    service = rest.mid(close + 2);
                rest = rest.mid(1, close - 1);
            }
        } else if (rest.count(QLatin1Char(':')) == 1) {
            service = rest.section(QLatin1Char(':'), 1);
            rest = rest.section(QLatin1Char(':'), 0, 0);
        }
        p.a = rest;
        p.b = service.isEmpty() ? QStringLiteral("9100") : service;
    } else if (porta.startsWith(QLatin1String("USB:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Usb;
        p.a = porta.mid(4);
    } else if (porta.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive)) {
        p.kind = Kind::Raw;
        p.a = porta.mid(4);
    } else if ((m = share.match(porta)).hasMatch()) {
        p.kind = Kind::Share;
        p.a = m.captured(1);
        p.b = m.captured(2);
    } else if ((m = lpt.match(porta)).hasMatch()) {
        p.kind = Kind::Parallel;
        p.a = settings.devRoot + QStringLiteral("/lp") + QString::number(m.captured(1).toInt() - 1);
    } else if ((m = com.match(porta)).hasMatch()) {
        p.kind = Kind::Serial;
        p.a = settings.devRoot + QStringLiteral("/ttyS") + QString::number(m.captured(1).toInt() - 1);
    } else if (porta.startsWith(QLatin1String("/dev/tty"))) {
        p.kind = Kind::Serial;
        p.a = porta;
    } else {
        p.kind = Kind::File;
        p.a = porta;
    }
    return p;
}

} // namespace

std::unique_ptr<Port> createPort(const QString &porta, const PortSettings &settings)
{
    const Parsed p = parsePort(porta, settings);
    switch (p.kind) {
    case Kind::None: return nullptr;
    case Kind::Tcp:
        if (p.a.isEmpty())
            fail(porta, QStringLiteral("Endereço da impressora não informado"));
        return std::make_unique<TcpPort>(porta, p.a, p.b, busyTimeOut(settings));
    case Kind::Usb: {
        UsbPrinter usb;
        if (!findUsbPrinter(p.a, settings, usb))
            fail(porta, QStringLiteral("Impressora USB não encontrada: ") + p.a);
        return std::make_unique<CharDevicePort>(porta, usb.devicePath, busyTimeOut(settings));
    }
    case Kind::Raw:
        if (p.a.isEmpty())
            fail(porta, QStringLiteral("Fila de impressão não informada"));
        return cupsPort(porta, p.a, busyTimeOut(settings));
    case Kind::Share:
        if (!isThisMachine(p.a))
            fail(porta, QStringLiteral("Impressoras compartilhadas de outro computador não são suportadas; "
                                       "instale a impressora como fila local e use RAW:fila"));
        return cupsPort(porta, p.b, busyTimeOut(settings));
    case Kind::Parallel:
        return std::make_unique<CharDevicePort>(porta, p.a, busyTimeOut(settings));
    case Kind::Serial: return std::make_unique<SerialPort>(porta, p.a, settings.timeOutMs);
    case Kind::File:
        if (namesADevice(p.a))
            return std::make_unique<CharDevicePort>(porta, p.a, busyTimeOut(settings));
        return std::make_unique<FilePort>(porta, settings.timeOutMs);
    }
    return nullptr;
}

QString describePort(const QString &porta, const PortSettings &settings)
{
    const Parsed p = parsePort(porta, settings);
    const QString timeOut = QStringLiteral(" - TimeOut: ") + QString::number(settings.timeOutMs);
    switch (p.kind) {
    case Kind::None: return QStringLiteral("Nenhum");
    case Kind::Tcp: return QStringLiteral("TCP: ") + p.a + QLatin1Char(':') + p.b + timeOut;
    case Kind::Usb: return QStringLiteral("USB: ") + p.a;
    case Kind::Raw: return QStringLiteral("Fila RAW: ") + p.a;
    case Kind::Share: return QStringLiteral("Compartilhamento: ") + p.a + QStringLiteral(" fila ") + p.b;
    case Kind::Parallel: return QStringLiteral("Paralela: ") + p.a;
    case Kind::Serial: return QStringLiteral("Serial: ") + p.a + QStringLiteral(" 9600,8,N,1") + timeOut;
    case Kind::File: return (namesADevice(p.a) ? QStringLiteral("Dispositivo: ") : QStringLiteral("Arquivo: ")) + p.a;
    }
    return {};
}

QStringList rawQueueNames()
{
    QStringList out;
#ifdef BRISVANE_HAVE_CUPS
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
#endif
    return out;
}

} // namespace platform::device
