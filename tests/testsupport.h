#pragma once
// Shared test helpers: a temporary folder standing in for the executable's folder, and file helpers.
#include "platform/error.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <string>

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

} // namespace testsupport
