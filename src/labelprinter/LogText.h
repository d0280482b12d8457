#pragma once
// Printer bytes as a log line shows them: printable ASCII as it is, control bytes by name ("[STX]", "[CR]",
// "[LF]", "[ESC]"), any other byte as its decimal value in brackets ("[231]").
#include <string>
#include <string_view>

namespace labelprinter {

std::string readableBytes(std::string_view bytes);

} // namespace labelprinter
