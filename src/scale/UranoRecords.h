#pragma once
// The price fields of the Urano files.
#include "scale/Currency.h"

#include <string>

namespace urano {

// "000000.00": at least six integer digits, the separator, two decimals rounded halves away from zero, "-"
// in front of a negative price; a price of a million or more gets more digits.
std::string precoUrano(Currency valor, char separador);
// URF32: grouped thousands and two decimals, blanks in front up to 9 characters (a longer text keeps its
// first 9), every separator written as a comma: 1234.5 gives " 1,234,50".
std::string precoURF32(Currency valor);

} // namespace urano
