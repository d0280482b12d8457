#pragma once
// Number texts with the programs' fixed pt-BR conventions ("1.234,50"), whatever the Linux locale; no
// program-wide format state.
#include <QString>

namespace platform {

// `value` rounded half away from zero at `decimals` places, as the decimal text a person would write
// (15 significant digits first, so 0.285 is 0.29 and not 0.28).
QString formatFixed(double value, int decimals, QChar decimalSeparator = u',', QChar thousandsSeparator = QChar());
// "1.234,50"
inline QString formatMoney(double value, int decimals = 2) { return formatFixed(value, decimals, u',', u'.'); }

// `value` through a number pattern as grids and reports declare them ("#,##0.00", "0.000", "R$ #,##0.00"):
// ',' in the integer part groups thousands, '.' starts the decimals, '0' is a digit always written and '#' one
// written only when needed; quoted text and other characters are copied. A second section after ';' is used
// for negative values (written without the minus sign). The text uses pt-BR separators ("1.234,50").
QString formatFloat(const QString &pattern, double value);

} // namespace platform
