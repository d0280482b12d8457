// The ports written through a file descriptor of the system: a plain file, a character device (parallel or USB
// printer, a terminal line) or a pipe, and a serial line.
#include "platform/device/Deadline.h"
#include "platform/device/FileRules.h"
#include "platform/device/PortKinds.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <optional>
#include <string>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform::device {
namespace {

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
    Deadline deadline(timeOutMs);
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
            deadline.renew();
            stalledAfterReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
        if (deadline.passed())
            fail(porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
        if (onWait)
            onWait();
        if (stalledAfterReady) {
            // The device said "ready" and still took nothing: wait a little instead of spinning.
            pollRetrying(nullptr, 0, deadline.nextLookMs(kLookMs));
            stalledAfterReady = false;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = pollRetrying(&p, 1, deadline.nextLookMs(5 * kLookMs));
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
    void close() override { closeOrFail(m_fd, m_porta); }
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
    void closeFd() noexcept { closeQuietly(m_fd); }
    QString m_porta;
    int m_timeOut;
    int m_fd = -1;
    std::uint64_t m_accepted = 0; // bytes of the print the device took
};

// A plain file: created when missing, each send appended. A print is done when it is on the disk; a print that
// fails or is stopped is cut back out of the file, so the next one does not follow half a label, unless another
// program changed the file meanwhile (FileRules.h).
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
        m_start.reset();
        m_stopped.reset();
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_start = Start{std::uint64_t(st.st_size), head(m_fd, std::uint64_t(st.st_size))};
    }
    void endPrint() override
    {
        if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
            fail(m_porta, QStringLiteral("Erro ao gravar o arquivo de saída"), errno);
        m_start.reset();
    }
    void abortPrint() noexcept override
    {
        if (m_fd >= 0 && m_start) {
            const StoppedFileReading now = reading();
            const StoppedFile what = stoppedFile(now);
            if (what != StoppedFile::CutBack || (::ftruncate(m_fd, off_t(m_start->size)) == 0 && ::fsync(m_fd) == 0))
                m_stopped = stoppedFileText(what, now);
        }
        m_start.reset();
        closeFd();
    }
    QString droppedWhole() const override { return m_stopped.value_or(QString()); }

private:
    // How much of a file's beginning tells whether it still starts as it did.
    static constexpr std::uint64_t kHeadBytes = 4096;

    struct Start
    {
        std::uint64_t size; // the file's size when the print began
        std::string head;   // its first bytes then
    };

    static std::string head(int fd, std::uint64_t size)
    {
        std::string bytes(size_t(std::min(size, kHeadBytes)), '\0');
        const ssize_t n = bytes.empty() ? 0 : ::pread(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(size_t(std::max<ssize_t>(n, 0)));
        return bytes;
    }

    // What the file is now, against what it was when the print began.
    StoppedFileReading reading() const
    {
        StoppedFileReading r;
        r.sizeAtStart = m_start->size;
        r.written = m_accepted;
        struct stat open{}, named{};
        if (::fstat(m_fd, &open) != 0)
            return r;
        r.sizeNow = std::uint64_t(open.st_size);
        r.sameFile = ::stat(QFile::encodeName(m_porta).constData(), &named) == 0 && named.st_dev == open.st_dev &&
                     named.st_ino == open.st_ino;
        r.startsAsItDid = head(m_fd, std::min(r.sizeNow, m_start->size)) == m_start->head;
        return r;
    }

    std::optional<Start> m_start;     // the file when the print began, while it runs
    std::optional<QString> m_stopped; // what the last print abandoned left in the file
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
        openDevice(O_WRONLY, QStringLiteral("Não foi possível abrir o dispositivo "));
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
        if (m_fd < 0)
            return;
        std::optional<int> last = queued();
        Deadline deadline(m_timeOut);
        while (last && *last > 0) {
            if (deadline.passed())
                fail(m_porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
            if (onWait)
                onWait();
            pollRetrying(nullptr, 0, kLookMs);
            const std::optional<int> now = queued();
            if (!now)
                fail(m_porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
            if (*now < *last)
                deadline.renew();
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
    // Opens the device at m_path as m_fd (`access`: O_WRONLY or O_RDWR), never creating it and never blocking; one
    // that is not there is a printer not connected, any other failure is `what` followed by the path.
    void openDevice(int access, const QString &what)
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0 && deviceMissing(errno))
            failMissingDevice(m_porta, m_path, errno);
        if (m_fd < 0)
            fail(m_porta, what + m_path, errno);
    }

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
        openDevice(O_RDWR, QStringLiteral("Não foi possível abrir a porta serial "));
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

} // namespace

// Whether a port text that names no other kind of port names a device (a character device or a pipe, maybe
// through a link), to be written as one, rather than a file.
bool namesADevice(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

bool landsInDevices(const QString &path, const QString &devRoot)
{
    // A link that names no file yet (a device's node gone) is where the file would be made.
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    const auto within = [&folder](const QString &root) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        return !canonical.isEmpty() && (folder == canonical || folder.startsWith(canonical + QLatin1Char('/')));
    };
    return !folder.isEmpty() && (within(QStringLiteral("/dev")) || within(devRoot));
}

std::unique_ptr<Port> filePort(const QString &porta, int timeOutMs) { return std::make_unique<FilePort>(porta, timeOutMs); }

std::unique_ptr<Port> charDevicePort(const QString &porta, const QString &path, int timeOutMs)
{
    return std::make_unique<CharDevicePort>(porta, path, timeOutMs);
}

std::unique_ptr<Port> serialPort(const QString &porta, const QString &path, int timeOutMs)
{
    return std::make_unique<SerialPort>(porta, path, timeOutMs);
}

} // namespace platform::device
