#include "scale/ScaleTempFile.h"

#include "platform/error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ScaleTempFile::ScaleTempFile(QString target) : m_target(std::move(target)) {}

ScaleTempFile::~ScaleTempFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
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
    std::string pattern = folder + "." + name + ".XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        fail(errno);
    m_tempPath = pattern;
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
    if (::close(m_fd) != 0) {
        m_fd = -1;
        fail(errno);
    }
    m_fd = -1;
    const std::string target = QFile::encodeName(m_target).toStdString();
    if (::rename(m_tempPath.c_str(), target.c_str()) != 0)
        fail(errno);
    m_committed = true;
}
