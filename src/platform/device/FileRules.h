#pragma once
// What becomes of a file port's print that failed or was stopped, as a plain function of what the file is now:
// cut back out of the file when the file still holds what it held before the print followed by the print's own
// bytes, and only then; a file another program emptied, wrote to, replaced or removed during the print is left
// as it is, and the person printing is told what it holds.
#include <QString>
#include <cstdint>

namespace platform::device {

struct StoppedFileReading
{
    bool sameFile = true;       // the port's name still names the file the print wrote to
    std::uint64_t sizeAtStart = 0;
    std::uint64_t sizeNow = 0;
    std::uint64_t written = 0;  // bytes the print wrote to the file
    bool startsAsItDid = true;  // the file's first bytes are those it had when the print began
};

enum class StoppedFile { CutBack, LeftChanged, LeftReplaced };

StoppedFile stoppedFile(const StoppedFileReading &r);

// What the person printing is told of the file, after the reason the print stopped.
QString stoppedFileText(StoppedFile what, const StoppedFileReading &r);

} // namespace platform::device
