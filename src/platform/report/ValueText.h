#pragma once
// The text a report shows for a field's value: through the format the template gives, or else the field's
// own display format, with the programs' pt-BR conventions.
#include <QString>
#include <QVariant>

namespace platform::report {

// `format` is a number pattern ("#,##0.00", "0.000", literal text around it allowed: "R$ #,##0.00"), a
// date pattern ("dd/mm/yyyy"), or a named format: "reais" (the whole reais of the value rounded to cents,
// with thousands dots), "centavos" (its two cent digits), "upper", "lower", "trim". An empty format shows
// numbers in general form ("12,5"), dates as dd/mm/yyyy and texts as they are.
QString formatValue(const QVariant &value, const QString &format);

// The number in a text written either way ("12,50", "12.5", "1.234,50"); false when it is not one.
bool parseNumber(const QString &text, double &out);

} // namespace platform::report
