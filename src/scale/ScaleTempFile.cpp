#include "scale/ScaleTempFile.h"

#include "platform/error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The six characters that mkstemp puts in place of XXXXXX.
constexpr std::size_t kSuffixLength = 6;

bool isTemporarySuffix(std::string_view s)
{
    if (s.size() != kSuffixLength)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Whether `entry` is ".NAME.XXXXXX" for one of the names.
bool isTemporaryOf(std::string_view entry, const std::vector<std::string> &names)
{
    if (entry.size() < kSuffixLength + 3 || entry.front() != '.' || entry[entry.size() - kSuffixLength - 1] != '.')
        return false;
    if (!isTemporarySuffix(entry.substr(entry.size() - kSuffixLength)))
        return false;
    const std::string_view name = entry.substr(1, entry.size() - kSuffixLength - 2);
    for (const std::string &n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

ScaleTempFile::ScaleTempFile(QString target) : m_target(std::move(target)) {}

ScaleTempFile::~ScaleTempFile()
{
    // The name goes before the lock, so no cleaner ever finds this temporary unlocked.
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
}

void ScaleTempFile::fail(int error) const
{
    throw platform::FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                  .arg(m_target, QString::fromLocal8Bit(std::strerror(error))));
}

void ScaleTempFile::open()
{
    const std::string target = QFile::encodeName(m_target).toStdString();
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A cleaner of another run may take the new file for a stale one in the moment before it is locked; then
    // it is made again.
    for (int attempt = 0;; ++attempt) {
        std::string pattern = folder + "." + name + "." + std::string(kSuffixLength, 'X');
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            fail(errno);
        ::flock(m_fd, LOCK_EX);
        struct stat byName, byFd;
        if ((::stat(pattern.c_str(), &byName) == 0 && ::fstat(m_fd, &byFd) == 0 && byName.st_ino == byFd.st_ino &&
             byName.st_dev == byFd.st_dev) || attempt == 3) {
            m_tempPath = pattern;
            break;
        }
        ::close(m_fd);
    }
    // The new file gets the permissions of the one it replaces, or the usual ones for a new file.
    struct stat existing;
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    ::fchmod(m_fd, mode);
}

void ScaleTempFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        open();
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        bytes.remove_prefix(std::size_t(n));
    }
}

std::string ScaleTempFile::readAll() const
{
    if (m_fd < 0)
        return {};
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0)
        fail(errno);
    return readAt(0, std::size_t(size));
}

std::string ScaleTempFile::readAt(std::uint64_t offset, std::size_t size) const
{
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += std::size_t(n);
    }
    return out;
}

void ScaleTempFile::truncate()
{
    if (m_fd < 0)
        return;
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) < 0)
        fail(errno);
}

void ScaleTempFile::commit()
{
    if (m_fd < 0)
        open(); // an empty content still makes its file
    // No forced flush to disk: the files are rebuilt from the ERP on every load, and the rename already gives
    // readers either the old file or the new one.
    const std::string target = QFile::encodeName(m_target).toStdString();
    if (::rename(m_tempPath.c_str(), target.c_str()) != 0)
        fail(errno);
    m_committed = true;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
}

void ScaleTempFile::removeStale(const QString &folder, const QStringList &names)
{
    std::vector<std::string> wanted;
    for (const QString &n : names)
        wanted.push_back(QFile::encodeName(n).toStdString());
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (!isTemporaryOf(e->d_name, wanted))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Unlocked means its writer is gone: a writer locks its temporary at once and removes its name
        // before it lets the lock go.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}
