#pragma once
// The left margin of the label printer settings against what each printer language takes. The margin is in
// the settings' unit (millimetres) while each language bounds its positions in its own (ZPL II in dots, PPLA
// in tenths of millimetres), so the margins that print are found by drawing: a margin prints when the writers
// take every position it gives. Nothing is sent while a margin is tried.
#include "labelprinter/BrsETQ.h"

#include <QString>
#include <functional>
#include <optional>

namespace labels {

// A printer language as the clerk knows it; empty for the model without a language.
QString nomeDaLinguagem(TBrsETQModelo modelo);

// Draws a print with a left margin and says what the writers made of it: their message when they refused a
// position, nothing when everything was taken. Larger margins give larger positions.
using ProvaDeMargem = std::function<std::optional<QString>(int margem)>;

// Refuses the component's left margin when the print `oQue` ("o tipo de etiqueta 4 (gôndola 100x30)") draws
// without a margin but not with it: the message names the setting, the margins from 0 up to the largest that
// prints, the language and the writers' own words. Does nothing when the margin prints.
void verificarMargemEsquerda(const TBrsETQ &etq, const QString &oQue, const ProvaDeMargem &prova);

// Draws `desenho` on a copy of the component that sends nothing, with left margin `margem`: the writers'
// message when they refused something, or nothing.
std::optional<QString> provarDesenho(const TBrsETQ &etq, int margem, const std::function<void(TBrsETQ &)> &desenho);

} // namespace labels
