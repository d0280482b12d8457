/*
 * Turns a field's value into the text a report prints. formatValue tries the named text formats
 * first, then dates, booleans, the two halves of a money amount and last number patterns, so an
 * earlier match hides the later ones. Numbers held as text pass through toNumber to parseNumber,
 * and a value that can't be read as a number is shown as its own text.
 */
#include "platform/report/ValueText.h"

#include "platform/format.h"

#include <QDateTime>

#include <cmath>

namespace platform::report {

namespace {

bool isNumberPattern(const QString &f)
{
    return f.contains(u'0') || f.contains(u'#');
}

QString generalNumber(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". Very large or very
    // small values come out with an exponent, which the next step replaces by two decimals.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e'))
        s = formatFixed(v, 2);
    s.replace(u'.', u',');
    return s;
}

bool toNumber(const QVariant &value, double &out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out = value.toDouble();
        return true;
    case QMetaType::QString:
        return parseNumber(value.toString(), out);
    default:
        if (value.isNull())
            return false;
        return parseNumber(value.toString(), out);
    }
}

QString dateText(const QDateTime &dt, const QString &format)
{
    QString qtFormat = format;
    // Months must be replaced before minutes: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm". In
    // the other order the minutes would turn into months too.
    qtFormat.replace(QLatin1String("mm"), QLatin1String("MM")).replace(QLatin1String("nn"), QLatin1String("mm"));
    return dt.toString(qtFormat);
}

} // namespace

bool parseNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const qsizetype comma = t.lastIndexOf(u',');
    const qsizetype dot = t.lastIndexOf(u'.');
    // With both separators present, the last one is the decimal mark. A lone dot or comma is taken
    // as decimal, so "1.234" is read as 1.234, not as a thousand; "1,234,567" fails.
    if (comma >= 0 && dot >= 0) {
        if (comma > dot) { // 1.234,50
            t.remove(u'.');
            t.replace(u',', u'.');
        } else { // 1,234.50
            t.remove(u',');
        }
    } else if (comma >= 0) {
        t.replace(u',', u'.');
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

QString formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QString f = format;
    if (f == QLatin1String("upper"))
        return value.toString().toUpper();
    if (f == QLatin1String("lower"))
        return value.toString().toLower();
    if (f == QLatin1String("trim"))
        return value.toString().trimmed();
    const int type = value.typeId();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        const QDateTime dt = type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        return dateText(dt, f.isEmpty() ? QStringLiteral("dd/mm/yyyy") : f);
    }
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (f == QLatin1String("reais") || f == QLatin1String("centavos")) {
        double v = 0;
        if (!toNumber(value, v))
            return value.toString();
        // Both halves are cut from the same rounded text, so a carry reaches both: 1.999 gives "2"
        // and "00".
        const QString money = formatFixed(v, 2, u',', u'.');
        const qsizetype comma = money.lastIndexOf(u',');
        return f == QLatin1String("reais") ? money.left(comma) : money.mid(comma + 1);
    }
    // A format without 0 or # is ignored here.
    if (f.isEmpty() || !isNumberPattern(f)) {
        if (type == QMetaType::Double || type == QMetaType::Float)
            return generalNumber(value.toDouble());
        return value.toString();
    }
    double v = 0;
    if (!toNumber(value, v))
        return value.toString();
    return formatFloat(f, v);
}

} // namespace platform::report
