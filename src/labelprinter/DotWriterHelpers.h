#pragma once
// Pieces shared by the writers whose languages place everything in printer dots and keep pictures in
// printer memory under short names (EPL 2 and TSPL): measures, bar width checks and picture uploads.
#include "labelprinter/BrsETQClass.h"

#include <QString>
#include <string>
#include <string_view>

namespace dotwriter {

// Raises `message` when `value` lies outside lo..hi.
void checkRange(int value, int lo, int hi, const QString &message);

// A measure in the writer's unit converted to dots.
inline std::string dots(TBrsETQClass &writer, int value)
{
    return std::to_string(writer.ConverterUnidade(etqDots, value));
}

// "x,y" in dots.
std::string position(TBrsETQClass &writer, int horizontal, int vertical);

// The far corner of a box: start + size, added in the caller's unit (an overflow raises a clear message).
int farEdge(int start, int size);

// The larger of two line thicknesses in dots, at least 1.
int thicknessDots(TBrsETQClass &writer, int espVertical, int espHorizontal);

// The bar width checks of both languages. The narrow bar first meets the range of its kind: kinds found
// anywhere in `narrowKinds` (a plain substring test, so short kind codes match too) take 2..4, the kind
// `strictKind` 3..4, every other kind 1..10; then the general narrow and wide ranges and their order.
void checkBarWidths(const std::string &kind, int narrow, int wide, std::string_view narrowKinds,
                    std::string_view strictKind);

// Commands are single lines of printable bytes: a line break inside a text would end the command there and
// make the rest of the text a printer command of its own (a copy count, a print), and other control bytes
// (below 0x20, and DEL) are commands the printer obeys at once (reset, cancel, status). Texts and barcode
// data come from the ERP, so every such byte prints as a blank. Used by PPLA, EPL 2 and TSPL.
std::string singleLine(std::string text);

// Picture names in printer memory: ASCII letters and digits only, at most 8, in upper case.
std::string pictureName(std::string_view name);

// A picture upload accepts only monochrome PCX; an empty type counts as PCX, otherwise its last three
// characters decide. Returns the stream's bytes from its start.
const std::string &monochromePcxBytes(MemoryStream &stream, std::string_view tipo);

} // namespace dotwriter
