#pragma once
// Shared test helpers: a temporary folder standing in for the executable's folder, and file helpers.
#include "platform/error.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>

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

} // namespace testsupport
