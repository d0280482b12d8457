#pragma once
// How far a label print is, as the clerk reads it in the print's progress window.
#include "platform/device/TBrsDevice.h"

#include <QString>

namespace labels {

// What the progress window says: the labels (or bytes) the printer acknowledged, and those on their way, of
// what was sent so far (platform::device::progressText, which a stopped print's message matches). What is on
// its way has left for the printer without its acknowledgement yet: if the print stops now, it may print. What the
// print waits on, when the port says (a queue's job held or in a stopped queue), follows on a line of its own.
QString textoDoProgresso(const platform::device::PrintProgress &p);

// Where the bar stands: labels taken of the print's labels when it counts them, otherwise bytes taken of those
// sent so far.
struct PosicaoDoProgresso
{
    long long valor, maximo;
};
PosicaoDoProgresso posicaoDoProgresso(const platform::device::PrintProgress &p);

} // namespace labels
