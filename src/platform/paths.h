#pragma once
// The Windows folder "C:\Velmor\" and "the folder of the running executable" are both the folder of the
// running executable: it holds the INI files, Report/, imagens/, Balanca/ and Temp/.
#include <QString>

namespace platform {

// Folder of the running executable, without a trailing separator.
QString appDir();
// A file or folder name inside appDir().
QString appPath(const QString &name);
// Tests point the programs at a temporary folder; an empty text restores the executable's folder.
void setAppDirOverride(const QString &dir);

// The entry of `dir` whose name equals `name` without regard to letter case (as Windows compares file
// names); `dir`/`name` itself when there is none.
QString findCaseInsensitive(const QString &dir, const QString &name);

} // namespace platform
