/*
 * Answers where the program's folder is and finds files whose names differ from the request in
 * letter case. appPath() and caseVariantsNotice() build on appDir(), which prefers the override
 * and otherwise asks for the executable's folder. The override is shared state, read and written
 * under one mutex. caseVariants() orders the matches and findCaseInsensitive() takes the first, so
 * the notice names as used the same file the lookup picks.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <mutex>

namespace platform {
namespace {
std::mutex overrideMutex;
QString overrideDir;

QString executableDir()
{
    // Qt needs an application object to know this folder; before one exists the link
    // /proc/self/exe gives it, which ties that branch to Linux.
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
    // A relative folder is fixed against the working directory at this moment, so a later change
    // of directory does not move it.
    overrideDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QStringList caseVariants(const QString &dir, const QString &name)
{
    QStringList found;
    const QDir d(dir);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &entry : d.entryList(filter, QDir::NoSort))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found << entry;
    // A fixed order, whatever order the file system lists them in: the name as asked, then by character code.
    std::sort(found.begin(), found.end(), [&name](const QString &a, const QString &b) {
        if ((a == name) != (b == name))
            return a == name;
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    return found;
}

QString findCaseInsensitive(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    if (info.exists() || info.isSymLink())
        return path;
    const QStringList found = caseVariants(info.path(), info.fileName());
    return found.isEmpty() ? path : QDir(info.path()).filePath(found.first());
}

QString findCaseInsensitive(const QString &dir, const QString &name)
{
    return findCaseInsensitive(QDir(dir).filePath(name));
}

QString caseVariantsNotice(const QStringList &names)
{
    QStringList paragraphs;
    for (const QString &name : names) {
        const QStringList found = caseVariants(appDir(), name);
        if (found.size() < 2)
            continue;
        QStringList quoted;
        for (const QString &entry : found)
            quoted << u'"' + entry + u'"';
        paragraphs << QStringLiteral("Na pasta \"%1\" há arquivos cujos nomes diferem só nas maiúsculas e minúsculas: "
                                     "%2. Os programas usam %3 e não leem %4. Apague ou renomeie o que não deve valer.")
                          .arg(appDir(), quoted.join(QStringLiteral(", ")), quoted.first(),
                               quoted.mid(1).join(QStringLiteral(", ")));
    }
    return paragraphs.join(u'\n');
}

} // namespace platform
