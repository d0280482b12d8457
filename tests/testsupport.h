#pragma once
// Shared test helpers: a temporary folder standing in for the executable's folder, and file helpers.
#include "ownnamespaces.h"
#include "platform/error.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <net/if.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Texts in test failures as text, not as a list of code units.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *os) { *os << texts.join(QStringLiteral(" | ")).toStdString(); }

namespace testsupport {

// Points the programs' "folder of the running executable" at a fresh temporary folder for one test.
class TempAppDir
{
public:
    TempAppDir() { platform::setAppDirOverride(m_dir.path()); }
    ~TempAppDir() { platform::setAppDirOverride({}); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
};

inline std::string readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

inline void writeFile(const QString &path, const std::string &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
}

// UTF-8 text as a file that a Windows editor saves as "Unicode": UTF-16 with its byte-order mark, little
// endian, or big endian ("Unicode big endian").
inline std::string utf16File(const std::string &utf8, bool bigEndian = false)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::string out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

// Golden files live under tests/data.
inline QString dataPath(const QString &relative)
{
    return QDir(QStringLiteral(BRISVANE_TEST_DATA)).filePath(relative);
}

// The message of the platform::Exception that `f` raises, or "<nenhum erro>".
inline QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nenhum erro>");
}

// While it lives, every write that would take any file of this process past `bytes` fails, as on a disk that
// fills up at that point: the kernel writes what fits, then refuses the rest (the file size limit, with its
// signal ignored so the write reports the error instead).
class DiskFullAfter
{
public:
    explicit DiskFullAfter(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullAfter()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    DiskFullAfter(const DiskFullAfter &) = delete;
    DiskFullAfter &operator=(const DiskFullAfter &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Every entry of a folder, hidden ones included, sorted by name.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The threads of this process whose name begins with `name`.
inline int threadsNamed(const char *name)
{
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        count += comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(name);
    }
    return count;
}

// Runs each of `bodies` in a child process of its own, all at once, once `enter` has made each child what the
// test needs (namespaces, mounts), and returns what each body returned, in order; nullopt for a child whose
// `enter` failed, that is, where no such child can be made here. Each child is given at most `limitS` seconds.
inline std::vector<std::optional<std::string>> inChildProcesses(const std::function<bool()> &enter,
                                                                const std::vector<std::function<std::string()>> &bodies,
                                                                int limitS = 60)
{
    // A child has only the thread that forked it, but every lock of the process as it was at that moment. A
    // thread that is ending while we fork can leave a lock of the sanitizers' allocator or of their record of
    // ended threads held in the child, whose own threads then hang at their next allocation or as they end: the
    // child is killed at its limit with nothing said. Qt's pool threads end by themselves 30 s after their last
    // work (image scaling in the window tests), at a moment of their own, which on a busy machine can fall among
    // the forks. They are ended first, and waited for until they have left the process: Qt's wait returns while
    // the system thread is still on its way out. Both waits together for 10 s at most: a pool task that never
    // ends leaves the children to their own limit, never the test hanging here.
    const auto poolGoneBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QThreadPool::globalInstance()->waitForDone(10000);
    while (threadsNamed("Thread (pooled)") > 0 && std::chrono::steady_clock::now() < poolGoneBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct Child
    {
        pid_t pid = -1;
        int out = -1;
        std::string text;
    };
    std::vector<Child> children(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            continue;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The pipes of the children made before belong to the parent alone.
            for (std::size_t j = 0; j < i; ++j)
                ::close(children[j].out);
            ::close(fds[0]);
            if (!enter())
                ::_exit(3);
            const std::string out = bodies[i]();
            const bool sent = ::write(fds[1], out.data(), out.size()) == ssize_t(out.size());
            ::_exit(sent ? 0 : 4);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            continue;
        }
        children[i].pid = pid;
        children[i].out = fds[0];
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitS);
    for (;;) {
        std::vector<pollfd> open;
        for (const Child &c : children)
            if (c.out >= 0)
                open.push_back({c.out, POLLIN, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (open.empty() || left.count() <= 0 || ::poll(open.data(), open.size(), int(left.count())) <= 0)
            break;
        for (Child &c : children) {
            if (c.out < 0)
                continue;
            pollfd p{c.out, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1)
                continue;
            char buf[4096];
            const ssize_t n = ::read(c.out, buf, sizeof buf);
            if (n > 0) {
                c.text.append(buf, std::size_t(n));
            } else {
                ::close(c.out);
                c.out = -1;
            }
        }
    }
    std::vector<std::optional<std::string>> results;
    for (Child &c : children) {
        if (c.out >= 0) {
            ::kill(c.pid, SIGKILL); // past its time: its result is what it wrote so far
            ::close(c.out);
        }
        int status = 0;
        if (c.pid > 0)
            ::waitpid(c.pid, &status, 0);
        if (c.pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 3)) {
            results.emplace_back(std::nullopt);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        results.emplace_back(std::move(c.text));
    }
    return results;
}

// Runs `body` in a child process once `enter` has made the child what the test needs (namespaces, mounts) and
// returns what the body returned; nullopt when `enter` failed, that is, when no such child can be made here.
inline std::optional<std::string> inChildProcess(const std::function<bool()> &enter,
                                                 const std::function<std::string()> &body)
{
    return inChildProcesses(enter, {body}).front();
}

// Brings the loopback link of this process's network up or takes it down, as a cable is plugged or pulled.
inline bool setLoopbackUp(bool up)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    ifreq link{};
    std::strncpy(link.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &link) == 0;
    if (ok) {
        link.ifr_flags = short(up ? link.ifr_flags | IFF_UP : link.ifr_flags & ~IFF_UP);
        ok = ::ioctl(s, SIOCSIFFLAGS, &link) == 0;
    }
    ::close(s);
    return ok;
}

// Runs `body` in a child process with a network of its own, its loopback up, and returns what it returned;
// nullopt when no such network can be made here. Whatever the body does to that network ends with the child.
inline std::optional<std::string> inPrivateNetwork(const std::function<std::string()> &body)
{
    return inChildProcess([] { return unshareAsAllowed(CLONE_NEWNET) && setLoopbackUp(true); }, body);
}

// The address that `intoPrivateNetworkDroppingPackets` makes unreachable.
inline constexpr const char *DroppingAddress = "10.77.0.2";

// Gives this process a network of its own (loopback up) in which DroppingAddress and the `addresses` - 1 that
// follow it (10.77.0.2, 10.77.0.3, ...) lie behind a link where nobody ever answers: every packet sent there
// vanishes, as to a host that is switched off or filtered. False when such a network cannot be made here.
inline bool intoPrivateNetworkDroppingPacketsTo(int addresses)
{
    if (!unshareAsAllowed(CLONE_NEWNET))
        return false;
    const std::string a = "drp" + std::to_string(::getpid()) + "a";
    const std::string b = "drp" + std::to_string(::getpid()) + "b";
    std::string neighbours;
    for (int i = 0; i < addresses; ++i)
        neighbours += " && ip neigh replace 10.77.0." + std::to_string(2 + i) + " lladdr 02:00:00:00:77:99 dev " + a +
                      " nud permanent";
    const std::string cmd = "{ ip link set lo up && ip link add " + a + " type veth peer name " + b + " && ip link set " +
                            a + " up && ip link set " + b + " up && ip addr add 10.77.0.1/24 dev " + a + neighbours +
                            "; } >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline bool intoPrivateNetworkDroppingPackets()
{
    return intoPrivateNetworkDroppingPacketsTo(1);
}

// A host name that no hosts file knows: only a name server can resolve it.
inline constexpr const char *NameOnlyNameServersKnow = "erp.velmor.exemplo";

// Gives this process the network of intoPrivateNetworkDroppingPacketsTo and a mount namespace of its own in
// which /etc/resolv.conf names `servers` name servers at the addresses that drop every packet (as when the
// shop's internet link is down), followed by the lines `more` (a search domain, options). False when this
// cannot be made here.
inline bool intoPrivateNetworkWithSilentNameServers(int servers, const std::string &more = {})
{
    // Private before anything is mounted: the bind mount below must never reach the system's own file.
    if (!unshareAsAllowed(CLONE_NEWNS) || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    std::string conf;
    for (int i = 0; i < servers; ++i)
        conf += "nameserver 10.77.0." + std::to_string(2 + i) + "\n";
    conf += more;
    char path[] = "/tmp/resolv-conf-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, conf.data(), conf.size()) == ssize_t(conf.size());
    ::close(fd);
    // The mount keeps the file for as long as this process lives; its name goes at once.
    const bool bound = written && ::mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    ::unlink(path);
    return bound && intoPrivateNetworkDroppingPacketsTo(servers);
}

// Threads and open descriptors of this process, for tests that check nothing piles up.
inline int entriesIn(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
inline int threadCount() { return entriesIn("/proc/self/task"); }
inline int openDescriptorCount() { return entriesIn("/proc/self/fd"); }

} // namespace testsupport
