#pragma once
// The default column name of a property: an underscore before each capital that follows a lower-case letter
// or a digit, then all upper case (ValorTotal -> VALOR_TOTAL, Cbo2002 -> CBO2002, PIS -> PIS).
#include <string>
#include <string_view>

namespace platform::orm {

std::string defaultColumnName(std::string_view property);

// The generator name of a table when none is declared: "GEN_" + table + "_ID".
std::string defaultSequenceName(std::string_view table);

} // namespace platform::orm
