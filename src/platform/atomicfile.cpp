#include "platform/atomicfile.h"

#include "platform/error.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The six characters that mkstemp puts in place of XXXXXX.
constexpr std::size_t kSuffixLength = 6;
// Between the target's name and the six characters: hidden files of that shape that are not ours (a user's
// ".Brisvane.ini.backup", a file-sync tool's ".Brisvane.ini.Ab12Cd") never match it.
constexpr std::string_view kMarker = "brisvane-";

bool isTemporarySuffix(std::string_view s)
{
    if (s.size() != kSuffixLength)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

std::string encoded(const QString &s)
{
    return QFile::encodeName(s).toStdString();
}

// What a temporary's name adds to its stem: a dot before it, and a dot, the marker and the six characters after.
constexpr std::size_t kAdded = 2 + kMarker.size() + kSuffixLength;

// "~" and eight hexadecimal digits of a hash of the target's name, at the end of a shortened stem: the
// temporaries of two long names that begin alike are still told apart.
std::string shortenedTag(std::string_view name)
{
    std::uint32_t h = 2166136261u; // FNV-1a
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag = "~";
    for (int shift = 28; shift >= 0; shift -= 4)
        tag += digits[(h >> shift) & 0xF];
    return tag;
}

// The longest name a file in `folder` may have, in bytes.
std::size_t nameLimit(const std::string &folder)
{
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

// The part of the temporary's name between its first dot and the marker: the target's name, or where that
// would make the temporary's name longer than `room` bytes, the name's first characters (cut between whole
// UTF-8 characters, so the name stays readable) and its tag. A target name that the folder allows is then
// never refused for its temporary's sake.
std::string temporaryStem(std::string_view name, std::size_t room)
{
    if (name.size() + kAdded <= room)
        return std::string(name);
    const std::string tag = shortenedTag(name);
    std::size_t keep = room > kAdded + tag.size() ? std::min(room - kAdded - tag.size(), name.size()) : 0;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(name.substr(0, keep)) + tag;
}

// Whether `entry` is ".STEM." + marker + six letters or digits, for a STEM that the writer gives a target named
// `name`: the name itself, or (shortened) the beginning of it and its tag.
bool isTemporaryName(std::string_view entry, std::string_view name)
{
    const std::size_t tail = 1 + kMarker.size() + kSuffixLength;
    if (entry.size() < 1 + tail || entry.front() != '.')
        return false;
    const std::string_view stem = entry.substr(1, entry.size() - 1 - tail);
    const std::string_view after = entry.substr(1 + stem.size());
    if (after.front() != '.' || after.substr(1, kMarker.size()) != kMarker ||
        !isTemporarySuffix(after.substr(1 + kMarker.size())))
        return false;
    if (stem == name)
        return true;
    const std::string tag = shortenedTag(name);
    if (stem.size() < tag.size() || stem.substr(stem.size() - tag.size()) != tag)
        return false;
    const std::string_view start = stem.substr(0, stem.size() - tag.size());
    return start.size() < name.size() && name.substr(0, start.size()) == start;
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for every thread).
// Read at each new file: new files are rare, and the mask is the process's to change.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(value & 0777);
            }
    return mode_t(022);
}

// The file a link names (following links to links); the path itself when it is no link. A file written
// through a link takes the place of the link's file, as an editor saving it would, and the link stays.
std::string throughLinks(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0)
            return current;
        link.resize(std::size_t(n));
        if (link.front() != '/') {
            const std::size_t slash = current.rfind('/');
            link = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
        current = link;
    }
    return current;
}

// Folder part (with its slash) and name part of an encoded path.
std::pair<std::string, std::string> splitPath(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

} // namespace

AtomicFile::AtomicFile(QString target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    // The name goes before the lock, so no cleaner ever finds this temporary unlocked.
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
}

void AtomicFile::fail(int error) const
{
    m_error = error;
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(m_target, osErrorText(error)));
}

bool AtomicFile::isTemporaryOf(std::string_view entry, std::string_view name)
{
    return isTemporaryName(entry, name);
}

void AtomicFile::open()
{
    m_path = throughLinks(encoded(m_target));
    const std::string &target = m_path;
    const auto parts = splitPath(target);
    const std::string &folder = parts.first;
    const std::string &name = parts.second;
    // A name the folder does not allow is refused before anything is made. The temporary's own name is kept
    // within NAME_MAX bytes even where the folder counts its limit in other units (a FAT stick: 255
    // characters, whatever their bytes), so it fits wherever the target does.
    const std::size_t limit = nameLimit(folder);
    if (name.size() > limit)
        fail(ENAMETOOLONG);
    const std::string stem = temporaryStem(name, std::min(limit, std::size_t(NAME_MAX)));
    removeStale(QFile::decodeName(QByteArray::fromStdString(folder.empty() ? std::string(".") : folder)),
                [&name](std::string_view entry) { return isTemporaryOf(entry, name); });
    // A cleaner of another run may take the new file for a stale one in the moment before it is locked; then
    // it is made again.
    for (int attempt = 0;; ++attempt) {
        std::string pattern = folder + "." + stem + "." + std::string(kMarker) + std::string(kSuffixLength, 'X');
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
    // The new file gets the permissions and owner of the one it replaces, or the usual permissions for a new
    // file.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) {
        ::fchmod(m_fd, existing.st_mode & 07777);
        if (::fchown(m_fd, existing.st_uid, existing.st_gid) != 0) {
            // Only the superuser may give a file to another owner; anyone else already owns what it writes.
        }
    } else {
        ::fchmod(m_fd, 0666 & ~currentUmask());
    }
}

void AtomicFile::write(std::string_view bytes)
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

std::string AtomicFile::readAll() const
{
    if (m_fd < 0)
        return {};
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0)
        fail(errno);
    return readAt(0, std::size_t(size));
}

std::string AtomicFile::readAt(std::uint64_t offset, std::size_t size) const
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

void AtomicFile::truncate()
{
    if (m_fd < 0)
        return;
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) < 0)
        fail(errno);
}

void AtomicFile::commit()
{
    if (m_fd < 0)
        open(); // an empty content still makes its file
    // Some file systems report a full disk only when the data goes to disk: that happens here, before the
    // old file is given up.
    while (::fsync(m_fd) != 0)
        if (errno != EINTR)
            fail(errno);
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        fail(errno);
    m_committed = true;
    const int fd = m_fd;
    m_fd = -1;
    ::close(fd); // the content is on disk already; the file is in place
    // The new name too, so that a power cut does not bring the older file back. The file is in place
    // already: a folder that cannot be synced changes nothing of that.
    const std::string folder = splitPath(m_path).first;
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void AtomicFile::removeStale(const QString &folder, const QStringList &names)
{
    std::vector<std::string> wanted;
    for (const QString &n : names)
        wanted.push_back(encoded(n));
    removeStale(folder, [&](std::string_view entry) {
        for (const std::string &n : wanted)
            if (isTemporaryOf(entry, n))
                return true;
        return false;
    });
}

void AtomicFile::removeStale(const QString &folder, const std::function<bool(std::string_view)> &isTemporary)
{
    DIR *dir = ::opendir(encoded(folder).c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (!isTemporary(e->d_name))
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

} // namespace platform
