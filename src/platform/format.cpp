#include "platform/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

QString formatFixed(double value, int decimals, QChar decimalSeparator, QChar thousandsSeparator)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // 15 significant digits, as a person reads the value; then round half away from zero in decimal.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde±XX
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // The integer part has exponent+1 digits; place the point.
    int pointPos = exponent + 1; // digits before the decimal point
    if (pointPos <= 0) {
        digits.insert(0, size_t(1 - pointPos), '0');
        pointPos = 1;
    }
    if (int(digits.size()) < pointPos + decimals + 1)
        digits.append(size_t(pointPos + decimals + 1 - int(digits.size())), '0');
    const bool roundUp = digits[size_t(pointPos + decimals)] >= '5';
    digits.resize(size_t(pointPos + decimals));
    if (roundUp) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++pointPos;
        } else {
            ++digits[size_t(i)];
        }
    }
    std::string intPart = digits.substr(0, size_t(pointPos));
    const std::string fracPart = digits.substr(size_t(pointPos));
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    QString out;
    const bool isZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !isZero)
        out += u'-';
    for (size_t i = 0; i < intPart.size(); ++i) {
        if (!thousandsSeparator.isNull() && i > 0 && (intPart.size() - i) % 3 == 0)
            out += thousandsSeparator;
        out += QChar(intPart[i]);
    }
    if (decimals > 0) {
        out += decimalSeparator;
        out += QString::fromLatin1(fracPart.data(), qsizetype(fracPart.size()));
    }
    return out;
}

} // namespace platform
