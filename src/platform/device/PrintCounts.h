#pragma once
// A print's counts as the clerk reads them: in the progress window while it runs, and in its message when it
// stopped half way. Composed in one place from the counts alone, so both say the same.
#include "platform/device/TBrsDevice.h"

#include <QString>
#include <cstdint>

namespace platform::device {

// Whether the print counts labels (its caller told how many it holds), or bytes alone.
bool countsLabels(const PrintProgress &p);

// What a print had done when it stopped: `written` bytes written to the port, `taken` of them acknowledged by
// the printer, `left` of them gone out towards it (taken or not). Past what it took, what had left is on its
// way and may still arrive. A print taken back whole (a queue's job cancelled, a file cut back) has nothing
// taken and nothing on its way.
PrintProgress countsAtStop(std::uint64_t written, std::uint64_t taken, std::uint64_t left, bool droppedWhole);

// While the print runs, when it counts labels: "Etiquetas recebidas pela impressora: 61 de 300, mais 4 a
// caminho", then on a line of its own "(17.408 bytes recebidos, 1.448 a caminho, de 85.000 enviados até
// agora)"; otherwise the bytes alone: "Bytes recebidos pela impressora: 17.408, 1.448 a caminho, de 85.000
// enviados até agora". The print's size is known only at its end: bytes count against those sent so far.
// What the print waits on (PrintProgress::waitingFor: a queue's job held or stopped) follows on a line of its own.
QString progressText(const PrintProgress &p);

// When it stopped half way, what the printer has of it: "A impressão foi interrompida: a impressora recebeu 40
// de 120 etiquetas, e mais 5 já estavam a caminho e podem ter sido impressas (… bytes recebidos, … a caminho,
// de … enviados até a interrupção)." when the print counts labels, otherwise the bytes alone.
QString stoppedText(const PrintProgress &p);

// The message of a stopped print: `reason` (naming the port), then on a line of its own what the printer has
// of it, or, when the print was taken back whole, what the port says of that (`droppedWholeText`).
QString stoppedMessage(const QString &reason, const PrintProgress &p, const QString &droppedWholeText = {});

} // namespace platform::device
