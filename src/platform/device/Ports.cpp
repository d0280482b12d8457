// The kinds of port a port text can name, and the text-to-port mapping.
#include "platform/device/TBrsDevice.h"
#include "platform/device/UsbPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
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
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#ifdef BRISVANE_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace platform::device {
namespace {

// Connecting to a network printer waits at least this long.
constexpr int kConnectMs = 3000;
// At the end of a print, how long a network printer is given to take all it was sent. A printer still
// reading then is alive and has the print; the window must not wait for it to print.
constexpr int kHandOverMs = 2000;
// A printer that throws a job away does so as it takes the bytes in, so a reset this soon after the
// printer last acknowledged bytes (or after the last write) is that job's loss. Printers, firewalls and NAT
// drop idle connections only after seconds or minutes: a later reset of a connection whose every byte was
// acknowledged ended an idle connection, and the next job reconnects as after a close.
constexpr int kGiveUpMs = 500;
// A printer is taken for vanished when it has answered nothing for at least this long at the end of the wait
// and left unanswered two retransmissions, or two window probes, in a row: the second for as long as the
// kernel itself waits for an answer, or a third sent after it. A live printer answers each at once, but the
// kernel may skip the answer to a probe that follows the previous one too closely (never to two in a row),
// and a lossy link may lose one.
constexpr int kSilentMs = 1000;
// How long past the bound a printer that answered shortly before it, and still owes an answer, is given to
// answer again or to be found silent. Retransmissions and probes back off from 200 ms on a local network, so
// the second goes out 0.6 s after the printer's last answer; later on a slow link or a busy computer.
constexpr int kLastWordMs = 3000;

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

// Writes everything; the port may stall for at most timeOutMs at a time. The deadline is kept by the
// clock, not by poll alone: the parallel port driver has no poll of its own and always says "ready", so a
// printer that is off line would otherwise be retried for ever. Sockets are written without SIGPIPE, so a
// printer that drops the connection is a failed send, not the end of the program.
void writeAll(int fd, std::string_view bytes, int timeOutMs, const QString &porta, bool socket)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
    bool stalledAfterReady = false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
            stalledAfterReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EPIPE || (socket && errno == ECONNRESET)))
            fail(porta, QStringLiteral("A impressora fechou a conexão"));
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            fail(porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
        if (stalledAfterReady) {
            // The device said "ready" and still took nothing: wait a little instead of spinning.
            pollRetrying(nullptr, 0, int(std::min<long long>(left, 20)));
            stalledAfterReady = false;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        const int r = pollRetrying(&p, 1, int(left));
        if (r == 0)
            fail(porta, QStringLiteral("Tempo esgotado ao enviar dados para a impressora"));
        if (r < 0)
            fail(porta, QStringLiteral("Erro ao enviar dados para a impressora"), errno);
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            fail(porta, QStringLiteral("A impressora fechou a conexão"));
        stalledAfterReady = true;
    }
}

class FdPort : public Port
{
public:
    FdPort(QString porta, int timeOutMs, bool socket = false)
        : m_porta(std::move(porta)), m_timeOut(timeOutMs), m_socket(socket)
    {
    }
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
        writeAll(m_fd, bytes, m_timeOut, m_porta, m_socket);
    }

protected:
    void closeFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QString m_porta;
    int m_timeOut;
    bool m_socket;
    int m_fd = -1;
};

// A plain file: created when missing, each send appended.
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
};

// A character device (parallel or USB printer): never created, written without blocking forever.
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
    }

protected:
    QString m_path;
};

// A serial line at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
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
    }
};

// A raw TCP connection (port 9100 unless the text names another).
class TcpPort : public FdPort
{
public:
    TcpPort(QString porta, QString host, QString service, int writeTimeOutMs, int connectTimeOutMs)
        : FdPort(std::move(porta), writeTimeOutMs, true), m_host(std::move(host)), m_service(std::move(service)),
          m_connectTimeOut(connectTimeOutMs)
    {
    }
    void open() override
    {
        m_sent = false;
        m_unconfirmed = false;
        m_shut = false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        const int rc = ::getaddrinfo(m_host.toUtf8().constData(), m_service.toUtf8().constData(), &hints, &list);
        if (rc != 0 || !list)
            fail(m_porta, QStringLiteral("Endereço não encontrado: ") + m_host);
        int lastErr = 0;
        for (addrinfo *ai = list; ai; ai = ai->ai_next) {
            m_fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
            if (m_fd < 0) {
                lastErr = errno;
                continue;
            }
            if (connectWithin(ai, lastErr))
                break;
            closeFd();
        }
        ::freeaddrinfo(list);
        if (m_fd < 0)
            fail(m_porta, QStringLiteral("Não foi possível conectar à impressora"), lastErr ? lastErr : ETIMEDOUT);
    }
    // The printer's stack acknowledges bytes as soon as they are in its buffer, so a printer that gives up
    // half way (it closes with the rest unread, which resets the connection) may do so after the last write
    // already looked done. Closing our side and waiting for the printer to close its own, as print spoolers
    // do, tells the two apart: a printer that read to the end closes cleanly, one that threw bytes away
    // resets. The wait is bounded once per print, here, and not after every write: layouts send one job
    // per row, and a busy printer would otherwise hold the window for the bound once per row.
    //
    // A printer still reading at the bound has the job; one that vanished (switched off, cable pulled) has
    // not, and looks alike but for its silence: a live printer, even a paused one, acknowledges bytes, our
    // end of the connection, and the window probes. So at the bound, with anything of ours unacknowledged
    // (bytes, or our end: a printer whose stack took the whole job and then vanished never acknowledges it),
    // the printer must show it is still there: an answer at or after the bound, or nothing of ours awaiting
    // an answer (a paused printer that answered its last probe). Its silence is judged at the end of the
    // wait, so that answers early in the wait do not hide the silence that followed: a second without an
    // answer while our retransmissions or probes go unanswered is a vanished printer. While the printer owes
    // an answer and is not yet silent that long, the wait goes on a little past the bound; a live printer
    // ends it with its next answer.
    void close() override
    {
        QString lost;
        if (m_fd >= 0 && m_unconfirmed) {
            // A connection the printer already ended is judged as the next job would judge it.
            const PeerState state = peerState();
            m_waitStart = Clock::now();
            m_deadline = m_waitStart + std::chrono::milliseconds(kHandOverMs);
            if (state != PeerState::Open) {
                if (earlierJobLost(state))
                    lost = QStringLiteral("A impressora fechou a conexão");
            } else {
                const Ack acked = awaitAcknowledged();
                End end = acked == Ack::Lost ? End::Lost : awaitPeerEnd();
                // A printer that ended the connection before acknowledging every byte did not take them.
                if (end == End::Ended && unacknowledgedBytes() > 0)
                    end = End::Lost;
                const Life life = end == End::Bound && outstanding() > 0 ? awaitLastWord() : Life::Alive;
                if (end == End::Lost || life == Life::Lost)
                    lost = QStringLiteral("A impressora fechou a conexão");
                else if (life == Life::Vanished)
                    lost = QStringLiteral("A impressora não respondeu");
            }
        }
        m_unconfirmed = false;
        FdPort::close();
        if (!lost.isEmpty())
            fail(m_porta, lost);
    }
    // Printers close connections that stay idle, and a write to a connection the printer already closed still
    // succeeds here: the bytes are lost and only the next job would fail. So a closed connection is found
    // before sending and opened again once; the job goes only to a connection the printer still holds. A
    // connection that could not be opened again is tried once more by the next job. A connection that ended
    // with an earlier job not taken whole is not replaced: that job lost bytes.
    void write(std::string_view bytes) override
    {
        const PeerState state = m_fd < 0 ? PeerState::Closed : peerState();
        if (state != PeerState::Open && m_sent && earlierJobLost(state)) {
            closeFd();
            m_unconfirmed = false;
            fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
        }
        if (state != PeerState::Open) {
            closeFd();
            try {
                open();
            } catch (const DeviceError &) {
                closeFd();
            }
            if (m_fd < 0 || peerState() != PeerState::Open) {
                closeFd();
                fail(m_porta, QStringLiteral("A impressora fechou a conexão"));
            }
        }
        FdPort::write(bytes);
        m_sent = true;
        m_unconfirmed = true;
        m_lastWrite = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    enum class PeerState { Open, Closed, Reset };

    int msLeft() const
    {
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count()));
    }

    // Whether the connection was reset: the pending error of the socket, taken.
    bool wasReset()
    {
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        return soErr != 0;
    }

    // Whether the printer still holds the connection, closed it, or reset it. Bytes it sent (status
    // replies) are read and dropped on the way.
    PeerState peerState()
    {
        for (int round = 0; round < 64; ++round) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            const int r = pollRetrying(&p, 1, 0);
            if (r <= 0)
                return PeerState::Open;
            if (p.revents & POLLERR)
                return wasReset() ? PeerState::Reset : PeerState::Closed;
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0)
                return PeerState::Closed;
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? PeerState::Reset : PeerState::Closed;
            if (n < 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLNVAL)))
                return PeerState::Closed;
        }
        return PeerState::Open;
    }

    // Bytes written that the printer has not acknowledged. The count outlives a close or reset of the
    // connection, so it still tells afterwards whether the printer got everything.
    int outstanding() const
    {
        int n = 0;
        return ::ioctl(m_fd, SIOCOUTQ, &n) == 0 ? n : 0;
    }

    // Whether the connection the printer ended took an earlier job with it: bytes were left unacknowledged,
    // or the printer reset it while still taking the job in.
    bool earlierJobLost(PeerState state) const
    {
        if (outstanding() > 0)
            return true;
        if (state != PeerState::Reset)
            return false;
        auto quietMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastWrite).count();
        tcp_info info{};
        socklen_t len = sizeof info;
        if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
            len >= offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv)
            quietMs = std::min<long long>(quietMs, info.tcpi_last_ack_recv);
        return quietMs < kGiveUpMs;
    }

    tcp_info connectionInfo() const
    {
        tcp_info info{};
        socklen_t len = sizeof info;
        if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
            len < offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv)
            return {};
        return info;
    }

    // Bytes written that the printer has not acknowledged, leaving out our end of the connection.
    int unacknowledgedBytes() const
    {
        const int n = outstanding();
        const tcp_info info = connectionInfo();
        const bool endUnacknowledged =
            m_shut && (info.tcpi_state == TCP_FIN_WAIT1 || info.tcpi_state == TCP_CLOSING || info.tcpi_state == TCP_LAST_ACK);
        return endUnacknowledged ? n - 1 : n;
    }

    enum class Life { Alive, Vanished, Lost };

    // At the bound, with something of ours unacknowledged: waits, at most kLastWordMs past the bound, until
    // the printer shows it is there (Alive) or is found silent (Vanished); Lost when it closes or resets the
    // connection with bytes unacknowledged.
    Life awaitLastWord()
    {
        const auto giveUp = m_deadline + std::chrono::milliseconds(kLastWordMs);
        std::optional<Clock::time_point> secondUnanswered; // when two asks in a row were first seen unanswered
        for (;;) {
            if (outstanding() <= 0)
                return Life::Alive;
            const PeerState state = peerState();
            if (state != PeerState::Open)
                return state == PeerState::Reset || unacknowledgedBytes() > 0 ? Life::Lost : Life::Alive;
            const tcp_info info = connectionInfo();
            if (info.tcpi_state == 0)
                return Life::Alive; // the system tells nothing of the connection
            const auto now = Clock::now();
            const long long sinceBound = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_deadline).count();
            const long long silentMs = std::min(info.tcpi_last_ack_recv, info.tcpi_last_data_recv);
            if (silentMs <= sinceBound)
                return Life::Alive; // answered at or after the bound
            if (info.tcpi_unacked == 0 && info.tcpi_probes == 0)
                return Life::Alive; // owes no answer: a paused printer that answered its last probe
            const int unanswered = std::max<int>(info.tcpi_retransmits, info.tcpi_probes);
            if (unanswered >= 2 && !secondUnanswered)
                secondUnanswered = now;
            // As long as the kernel's own retransmission time-out: srtt + 4 rttvar, at least 200 ms.
            const long long answerMs = std::max<long long>(200, (info.tcpi_rtt + 4LL * info.tcpi_rttvar) / 1000);
            if (silentMs >= kSilentMs &&
                (unanswered >= 3 || (secondUnanswered && now - *secondUnanswered >= std::chrono::milliseconds(answerMs))))
                return Life::Vanished;
            if (now >= giveUp) {
                // On a slow or lossy link answers come seldom: silent through the whole wait is vanished.
                const long long waitedMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - m_waitStart).count();
                return silentMs >= waitedMs ? Life::Vanished : Life::Alive;
            }
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            pollRetrying(&p, 1, 10);
        }
    }

    enum class Ack { All, Bound, Lost };

    // Waits until the printer has acknowledged every byte written (All), or the bound passes with the
    // connection alive (Bound). Lost when the printer closed or reset it with bytes outstanding.
    Ack awaitAcknowledged()
    {
        for (;;) {
            if (outstanding() <= 0)
                return Ack::All;
            const PeerState state = peerState();
            if (state != PeerState::Open)
                return Ack::Lost;
            const int left = msLeft();
            if (left <= 0)
                return Ack::Bound;
            // No event tells of an acknowledgement: look again shortly, or as soon as the printer answers.
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            pollRetrying(&p, 1, std::min(left, 10));
        }
    }

    enum class End { Ended, Bound, Lost };

    // Ends our side and waits, within the bound, for the printer to end its own (Ended). Lost when the printer
    // reset the connection, Bound when it still holds it.
    End awaitPeerEnd()
    {
        ::shutdown(m_fd, SHUT_WR);
        m_shut = true;
        for (;;) {
            pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
            const int r = pollRetrying(&p, 1, msLeft());
            if (r <= 0)
                return End::Bound; // still reading, or nothing to say
            if (p.revents & POLLERR)
                return wasReset() ? End::Lost : End::Ended;
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0)
                return End::Ended;
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return errno == ECONNRESET ? End::Lost : End::Ended;
            if (n < 0 && (p.revents & (POLLHUP | POLLNVAL)))
                return End::Ended;
        }
    }

    bool connectWithin(addrinfo *ai, int &err)
    {
        if (::connect(m_fd, ai->ai_addr, ai->ai_addrlen) == 0)
            return true;
        if (errno != EINPROGRESS) {
            err = errno;
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        const int r = pollRetrying(&p, 1, m_connectTimeOut);
        if (r <= 0) {
            err = r == 0 ? ETIMEDOUT : errno;
            return false;
        }
        int soErr = 0;
        socklen_t len = sizeof soErr;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
        err = soErr;
        return soErr == 0;
    }

    QString m_host, m_service;
    int m_connectTimeOut;
    bool m_sent = false;        // this connection carried a job
    bool m_unconfirmed = false; // a job was written whole and the printer has not yet ended cleanly
    bool m_shut = false;        // our end of the connection was sent
    Clock::time_point m_lastWrite{};
    Clock::time_point m_waitStart{};
    Clock::time_point m_deadline{};
};

#ifdef BRISVANE_HAVE_CUPS
// Each send becomes one raw job on the queue.
class CupsPort : public Port
{
public:
    CupsPort(QString porta, QString queue) : m_porta(std::move(porta)), m_queue(std::move(queue)) {}
    void open() override
    {
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.toUtf8().constData(), nullptr);
        if (!dest)
            fail(m_porta, QStringLiteral("Fila de impressão não encontrada: ") + m_queue);
        cupsFreeDests(1, dest);
    }
    void close() override {}
    void write(std::string_view bytes) override
    {
        const QByteArray queue = m_queue.toUtf8();
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), "Brisvane", 0, nullptr);
        if (job <= 0)
            fail(m_porta, QStringLiteral("Não foi possível criar o trabalho de impressão: ") +
                              QString::fromUtf8(cupsLastErrorString()));
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, "Brisvane", CUPS_FORMAT_RAW, 1) !=
                HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK) {
            const QString err = QString::fromUtf8(cupsLastErrorString());
            cupsCancelJob(queue.constData(), job);
            fail(m_porta, QStringLiteral("Erro ao enviar o trabalho de impressão: ") + err);
        }
    }

private:
    QString m_porta, m_queue;
};
#endif

std::unique_ptr<Port> cupsPort(const QString &porta, const QString &queue)
{
#ifdef BRISVANE_HAVE_CUPS
    return std::make_unique<CupsPort>(porta, queue);
#else
    (void)queue;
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
        return std::make_unique<TcpPort>(porta, p.a, p.b, busyTimeOut(settings),
                                         std::max(settings.timeOutMs, kConnectMs));
    case Kind::Usb: {
        UsbPrinter usb;
        if (!findUsbPrinter(p.a, settings, usb))
            fail(porta, QStringLiteral("Impressora USB não encontrada: ") + p.a);
        return std::make_unique<CharDevicePort>(porta, usb.devicePath, busyTimeOut(settings));
    }
    case Kind::Raw:
        if (p.a.isEmpty())
            fail(porta, QStringLiteral("Fila de impressão não informada"));
        return cupsPort(porta, p.a);
    case Kind::Share:
        if (!isThisMachine(p.a))
            fail(porta, QStringLiteral("Impressoras compartilhadas de outro computador não são suportadas; "
                                       "instale a impressora como fila local e use RAW:fila"));
        return cupsPort(porta, p.b);
    case Kind::Parallel:
        return std::make_unique<CharDevicePort>(porta, p.a, busyTimeOut(settings));
    case Kind::Serial: return std::make_unique<SerialPort>(porta, p.a, settings.timeOutMs);
    case Kind::File: return std::make_unique<FilePort>(porta, settings.timeOutMs);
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
    case Kind::File: return QStringLiteral("Arquivo: ") + p.a;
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
