/*
 * Sorts a stopped print into one of three outcomes and words each for the person printing. Neither
 * function touches the file: the port truncates it itself, and takes the CutBack text only once
 * that succeeded.
 */
#include "platform/device/FileRules.h"

#include "platform/format.h"

#include <algorithm>

namespace platform::device {

StoppedFile stoppedFile(const StoppedFileReading &r)
{
    // Tested first, because the size and first bytes were read from the file held open, which the
    // name may no longer reach.
    if (!r.sameFile)
        return StoppedFile::LeftReplaced;
    // Anything but the print's bytes after what was there: some of what follows the start is not the print's.
    if (!r.startsAsItDid || r.sizeNow != r.sizeAtStart + r.written)
        return StoppedFile::LeftChanged;
    return StoppedFile::CutBack;
}

QString stoppedFileText(StoppedFile what, const StoppedFileReading &r)
{
    switch (what) {
    case StoppedFile::CutBack: return QStringLiteral("A impressão foi interrompida e retirada do arquivo: nada dela ficou nele.");
    case StoppedFile::LeftReplaced:
        return QStringLiteral("A impressão foi interrompida, mas outro programa trocou ou apagou o arquivo durante ela: o "
                              "arquivo com esse nome foi deixado como está, e nada desta impressão está nele.");
    case StoppedFile::LeftChanged: break;
    }
    const auto bytes = [](std::uint64_t n) { return platform::formatFloat(QStringLiteral("#,##0"), double(n)); };
    // With 50 bytes written and 30 in the file now, both numbers are 30: the print's share cannot
    // exceed the file.
    return QStringLiteral("A impressão foi interrompida, mas outro programa mudou o arquivo durante ela (esvaziou, trocou "
                          "o começo ou também gravou nele): o arquivo foi deixado como está, com %1 bytes, dos quais até "
                          "%2, no fim, podem ser desta impressão.")
        .arg(bytes(r.sizeNow), bytes(std::min(r.sizeNow, r.written)));
}

} // namespace platform::device
