/*
 * Writes numbers as text without asking the locale. formatFixed rounds on a string of decimal
 * digits instead of on the binary value. formatFloat splits a pattern into prefix, number and
 * suffix, lets formatFixed write the magnitude, and then adjusts decimals, leading digits,
 * grouping and sign to the pattern.
 */
#include "platform/format.h"

#include <algorithm>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QStringList>

namespace platform {

// For 0.285 at 2 places the digits are "285000000000000" with exponent -1; a zero goes in front,
// the digit after "028" is 5, and "029" is written as "0,29".
QString formatFixed(double value, int decimals, QChar decimalSeparator, QChar thousandsSeparator)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    // Infinities and NaN have no digits to work on; they give a bare "0", without decimals.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // 15 significant digits, as a person reads the value; then round half away from zero in decimal.
    // The digits of "%.14e", without the C library's formatted printing (a price is formatted per label).
    char buf[64];
    // The sign is left out here and put back at the end, which makes the rounding symmetric. The
    // longest result, such as 1.79769313486232e+308, takes 21 characters, so the buffer always
    // suffices.
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14).ptr;
    // buf: d.dddddddddddddde±XX
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    const char *exp = std::find(buf, end, 'e') + 1;
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is stepped over: "+03" is read as 3 and
    // "-01" as -1.
    std::from_chars(exp + (*exp == '+'), end, exponent);
    // The integer part has exponent+1 digits; place the point.
    int pointPos = exponent + 1; // digits before the decimal point
    // Small values get zeros in front: 0.05 has exponent -2, so two zeros make "005..." with the
    // point after the first digit.
    if (pointPos <= 0) {
        digits.insert(0, size_t(1 - pointPos), '0');
        pointPos = 1;
    }
    // Makes sure the digit that decides the rounding exists: 1e20 at 2 places needs 24 digits and
    // has 15.
    if (int(digits.size()) < pointPos + decimals + 1)
        digits.append(size_t(pointPos + decimals + 1 - int(digits.size())), '0');
    const bool roundUp = digits[size_t(pointPos + decimals)] >= '5';
    digits.resize(size_t(pointPos + decimals));
    if (roundUp) {
        int i = int(digits.size()) - 1;
        // The carry runs left through nines. 9.995 at 2 places leaves "999", which becomes "000",
        // then "1000" with the point moved one to the right: "10,00".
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
    // Tested after rounding, so -0.004 at 2 places gives "0,00" without a minus.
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

namespace platform {

namespace {

bool isPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

} // namespace

// -1234.5 through "R$ #,##0.00" gives "-R$ 1.234,50": the sign goes before the prefix.
QString formatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        value = 0;
    // Sections: positive;negative. A quoted ';' does not split.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            // Quote marks stay in the section, because the scans below need them to skip quoted
            // '#' and '0'; literal drops them.
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
            continue;
        }
        if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    QString section = sections.value(0);
    bool negativeSection = false;
    // With an empty second section, as in "0.00;", negative values use the first one and keep
    // their minus. Sections after the second are ignored.
    if (value < 0 && sections.size() > 1 && !sections.value(1).isEmpty()) {
        section = sections.value(1);
        negativeSection = true;
    }

    // Split into prefix, number placeholders, suffix.
    QString prefix, suffix;
    int numberStart = -1, numberEnd = -1;
    {
        QChar q;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section[i];
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                q = c;
                continue;
            }
            if (c == u'#' || c == u'0') {
                if (numberStart < 0)
                    numberStart = i;
                numberEnd = i + 1;
            }
        }
    }
    const auto literal = [](const QString &text) {
        QString out;
        QChar q;
        for (QChar c : text) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == u'"' || c == u'\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without '#' or '0' outside quotes is plain text; the value is not written at all.
    if (numberStart < 0)
        return literal(section);
    // Extend the number over placeholder punctuation directly attached ("#,##0.00").
    while (numberStart > 0 && isPlaceholder(section[numberStart - 1]))
        --numberStart;
    while (numberEnd < section.size() && isPlaceholder(section[numberEnd]))
        ++numberEnd;
    prefix = literal(section.left(numberStart));
    suffix = literal(section.mid(numberEnd));
    const QString number = section.mid(numberStart, numberEnd - numberStart);

    const int point = number.indexOf(u'.');
    const QString intPart = point < 0 ? number : number.left(point);
    const QString fracPart = point < 0 ? QString() : number.mid(point + 1);
    const bool grouping = intPart.contains(u',');
    // "#,##0.0##" gives minInt 1, minDec 1 and maxDec 3.
    const int minInt = int(intPart.count(u'0'));
    const int minDec = int(fracPart.count(u'0'));
    const int maxDec = minDec + int(fracPart.count(u'#'));

    QString text = formatFixed(std::fabs(value), maxDec, u',', grouping ? u'.' : QChar());
    // Drop optional decimals that are zero.
    if (maxDec > minDec) {
        const int comma = text.indexOf(u',');
        int keep = text.size();
        // 2.5 through "0.0##" comes as "2,500" and is cut to "2,5". With "0.##", 2 loses both
        // decimals, and the comma left at the end goes too.
        while (keep > comma + 1 + minDec && text[keep - 1] == u'0')
            --keep;
        if (keep == comma + 1)
            keep = comma;
        text.truncate(keep);
    }
    // Integer digits: "#" alone writes no leading zero ("#.00" gives ",50"); "0" pads.
    int intDigitsEnd = text.indexOf(u',');
    if (intDigitsEnd < 0)
        intDigitsEnd = text.size();
    QString digits = text.left(intDigitsEnd);
    const QString rest = text.mid(intDigitsEnd);
    QString plain = digits;
    plain.remove(u'.');
    // Zero through "#" therefore writes no digit, only the prefix and suffix.
    if (plain == QLatin1String("0") && minInt == 0)
        digits.clear();
    while (int(QString(digits).remove(u'.').size()) < minInt) {
        digits.prepend(u'0');
    }
    // Padding adds zeros without separators, so the groups are built anew: 12 through "0,000"
    // becomes "0012" and then "0.012".
    if (grouping) {
        QString p = QString(digits).remove(u'.');
        QString g;
        for (int i = 0; i < p.size(); ++i) {
            if (i > 0 && (p.size() - i) % 3 == 0)
                g += u'.';
            g += p[i];
        }
        digits = g;
    }
    // Judged on the rounded text, so -0.001 through "0.00" has no minus.
    const bool isZero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    QString sign = (value < 0 && !negativeSection && !isZero) ? QStringLiteral("-") : QString();
    return sign + prefix + digits + rest + suffix;
}

} // namespace platform
