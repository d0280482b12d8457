#pragma once
// The Windows folder "C:\Velmor\" and "the folder of the running executable" are both the folder of the
// running executable: it holds the INI files, Report/, imagens/, Balanca/ and Temp/.
#include <QString>
#include <QStringList>

namespace platform {

// Folder of the running executable, without a trailing separator.
QString appDir();
// A file or folder name inside appDir().
QString appPath(const QString &name);
// Tests point the programs at a temporary folder; an empty text restores the executable's folder.
void setAppDirOverride(const QString &dir);

// The entries of `dir` whose names equal `name` without regard to letter case (as Windows compares file
// names), in the order one of them is chosen: `name` itself first, then the others in the order of their
// character codes (capitals before small letters: "BRISVANE.INI", "Brisvane.INI", "brisvane.ini").
QStringList caseVariants(const QString &dir, const QString &name);
// `path` when it names an entry (a dangling link included); otherwise the first of caseVariants() in its folder;
// `path` itself when there is none (where a new file is then created).
QString findCaseInsensitive(const QString &path);
// The same for `name` in `dir`.
QString findCaseInsensitive(const QString &dir, const QString &name);

// For the settings files `names` of appDir() that stand there under more than one spelling of their name,
// which one the programs use and which they do not read, in Portuguese for the user; "" when every name has
// at most one file.
QString caseVariantsNotice(const QStringList &names);

} // namespace platform
