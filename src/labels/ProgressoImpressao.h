#pragma once
// How far a label print is, as the clerk reads it in the print's progress window.
#include "platform/device/TBrsDevice.h"

#include <QString>

namespace labels {

// "Etiquetas recebidas pela impressora: 61 de 300, mais 4 a caminho", then on a line of its own "(17.408 bytes
// recebidos, 1.448 a caminho, de 85.000 enviados até agora)" when the print counts labels, otherwise the bytes alone. What is on its way has
// left for the printer without its acknowledgement yet: if the print stops now, it may print all the same. What
// the print waits on, when the port says (a queue's job held or in a stopped queue), follows on lines of its own.
QString textoDoProgresso(const platform::device::PrintProgress &p);

// Where the bar stands: labels taken of the print's labels when it counts them, otherwise bytes taken of those
// sent so far.
struct PosicaoDoProgresso
{
    long long valor, maximo;
};
PosicaoDoProgresso posicaoDoProgresso(const platform::device::PrintProgress &p);

} // namespace labels
