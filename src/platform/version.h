#pragma once
// Each program carries its four-part file version in an ELF section of its own, placed there by the build
// (the Windows version resource's stand-in). Any file can be asked for it; a file without it has none.
#include <QString>
#include <array>
#include <optional>

namespace platform {

using FileVersion = std::array<int, 4>;

std::optional<FileVersion> readFileVersion(const QString &path);
// The running executable's own file.
QString executablePath();

} // namespace platform
