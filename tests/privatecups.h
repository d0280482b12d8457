#pragma once
// A CUPS scheduler of the test's own: Debian's cupsd, run from a temporary folder with its limits left at their
// defaults, listening only on a local socket in that folder, with one raw queue that sends its jobs to a
// socket printer on 127.0.0.1 of the test's own (the "socket" backend, as a shop's queue to a network printer).
// The client library of this process is pointed at it, so "RAW:queue" ports print there. Real queues are never
// touched. Every wait is bounded.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cups/cups.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PrivateCups
{
public:
    static constexpr const char *kDaemon = "/usr/sbin/cupsd";

    // The scheduler, answering, with queue `queue` to the printer at 127.0.0.1:`printerPort`; nullptr when
    // cupsd is not installed or does not start here.
    static std::unique_ptr<PrivateCups> start(const QString &queue, int printerPort)
    {
        if (::access(kDaemon, X_OK) != 0 || !QFile::exists(QStringLiteral("/usr/lib/cups/backend/socket")))
            return nullptr;
        std::unique_ptr<PrivateCups> cups(new PrivateCups);
        if (!cups->m_dir.isValid())
            return nullptr;
        const QString d = cups->m_dir.path();
        // The backends run as the scheduler's user "lp": they must reach the spool folder.
        ::chmod(QFile::encodeName(d).constData(), 0755);
        for (const char *sub : {"spool", "cache", "state", "tmp", "log"})
            QDir(d).mkpath(QLatin1String(sub));
        cups->m_socket = d + QStringLiteral("/cups.sock");
        write(d + QStringLiteral("/cupsd.conf"), QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                                                "DefaultAuthType None\n<Location />\nOrder allow,deny\n"
                                                                "Allow all\n</Location>\n<Policy default>\n<Limit All>\n"
                                                                "Order deny,allow\n</Limit>\n</Policy>\n")
                                                     .arg(cups->m_socket));
        write(d + QStringLiteral("/cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
                             "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                             "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n")
                  .arg(d));
        write(d + QStringLiteral("/printers.conf"),
              QStringLiteral("<Printer %1>\nState Idle\nAccepting Yes\nDeviceURI socket://127.0.0.1:%2\nInfo %1\n"
                             "Shared No\n</Printer>\n")
                  .arg(queue)
                  .arg(printerPort));
        if (!cups->launch())
            return nullptr;
        ::setenv("CUPS_SERVER", QFile::encodeName(cups->m_socket).constData(), 1);
        cupsSetServer(QFile::encodeName(cups->m_socket).constData());
        return cups;
    }

    ~PrivateCups()
    {
        cupsSetServer(nullptr);
        ::unsetenv("CUPS_SERVER");
        stop();
    }

    // Stops the scheduler, as the first half of a restart: its jobs stay in its spool. Waits at most 5 s for it
    // to end, then kills it.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 500 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            ::poll(nullptr, 0, 10);
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    // Starts the scheduler again after stop(), with the jobs it kept; true once it answers.
    bool restart()
    {
        stop();
        return launch();
    }

    // The id of a job of the queue waiting or printing; 0 when there is none.
    int activeJob(const QString &queue) const
    {
        cups_job_t *list = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        const int id = n > 0 ? list[0].id : 0;
        cupsFreeJobs(n, list);
        return id;
    }
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // The queue stops printing, as `cupsdisable` stops it (its jobs wait), or prints again (`cupsenable`).
    bool pause(const QString &queue) const { return askQueue(IPP_OP_PAUSE_PRINTER, queue); }
    bool resume(const QString &queue) const { return askQueue(IPP_OP_RESUME_PRINTER, queue); }
    // From now on the queue holds every new job until it is released, as a queue set up to hold jobs.
    bool holdNewJobs(const QString &queue) const
    {
        return askQueue(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue, [](ipp_t *request) {
            ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "job-hold-until-default", nullptr, "indefinite");
        });
    }
    // A held job goes on to print.
    bool release(int job) const
    {
        ipp_t *request = ippNewRequest(IPP_OP_RELEASE_JOB);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
        return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }

    // The jobs the queue has had (pending, printing, done or cancelled), by state.
    struct Jobs
    {
        int all = 0, completed = 0, cancelled = 0, aborted = 0, active = 0;
    };
    Jobs jobs(const QString &queue) const
    {
        Jobs j;
        cups_job_t *list = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i) {
            ++j.all;
            switch (list[i].state) {
            case IPP_JSTATE_COMPLETED: ++j.completed; break;
            case IPP_JSTATE_CANCELED: ++j.cancelled; break;
            case IPP_JSTATE_ABORTED: ++j.aborted; break;
            default: ++j.active; break;
            }
        }
        cupsFreeJobs(n, list);
        return j;
    }

    // Waits (at most `limitMs`) until the queue has no job waiting or printing.
    bool idle(const QString &queue, int limitMs = 30000) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (jobs(queue).active > 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            ::poll(nullptr, 0, 20);
        }
        return true;
    }

    QString errorLog() const
    {
        QFile f(m_dir.path() + QStringLiteral("/log/error_log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    PrivateCups() = default;

    // An operation on the queue as its administrator, with what `more` adds to the request.
    static bool askQueue(ipp_op_t op, const QString &queue, void (*more)(ipp_t *) = nullptr)
    {
        ipp_t *request = ippNewRequest(op);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         queue.toUtf8().constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        if (more)
            more(request);
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
        return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }

    bool launch()
    {
        const QString d = m_dir.path();
        const QByteArray conf = QFile::encodeName(d + QStringLiteral("/cupsd.conf"));
        const QByteArray files = QFile::encodeName(d + QStringLiteral("/cups-files.conf"));
        const QByteArray out = QFile::encodeName(d + QStringLiteral("/log/out"));
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execl(kDaemon, kDaemon, "-f", "-c", conf.constData(), "-s", files.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        return m_pid > 0 && answers();
    }

    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    // Whether the scheduler answers on its socket within 10 s.
    bool answers() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const QByteArray path = QFile::encodeName(m_socket);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(m_pid, nullptr, WNOHANG) != 0)
                return false;
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
            const bool up = s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
            if (s >= 0)
                ::close(s);
            if (up)
                return true;
            ::poll(nullptr, 0, 20);
        }
        return false;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/brisvane-cups-XXXXXX")};
    QString m_socket;
    pid_t m_pid = -1;
};

} // namespace testsupport
