#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace platform {
namespace {
std::mutex overrideMutex;
QString overrideDir;

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}
} // namespace

QString appDir()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!overrideDir.isEmpty())
            return overrideDir;
    }
    return executableDir();
}

QString appPath(const QString &name)
{
    return QDir(appDir()).filePath(name);
}

void setAppDirOverride(const QString &dir)
{
    std::lock_guard lock(overrideMutex);
    overrideDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString findCaseInsensitive(const QString &dir, const QString &name)
{
    QDir d(dir);
    if (d.exists(name))
        return d.filePath(name);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(entry);
    return d.filePath(name);
}

} // namespace platform
