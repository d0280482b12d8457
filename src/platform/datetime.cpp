/*
 * Converts between calendar values, QDateTime and a day count held in a double: the whole part is
 * days from 30 December 1899, the fraction is the time of day. Before that date the whole part is
 * negative, yet the fraction still counts forward from midnight, so -1.25 is 06:00 on 29 December
 * 1899. Decoding takes the two parts separately, and formatting builds on the decoders. Both
 * current-time functions add one shared clock shift, held in an atomic.
 */
#include "platform/datetime.h"

#include "platform/error.h"

#include <QDate>
#include <atomic>
#include <cmath>

namespace platform {
namespace {
const QDate Epoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Milliseconds of the day, rounded as the value's fraction allows.
qint64 msOfDay(TDateTime value)
{
    double frac = std::fabs(value - std::trunc(value));
    qint64 ms = qint64(std::llround(frac * MsPerDay));
    // A fraction just below 1 can round up to a full day, which would decode as hour 24. It is
    // held at 23:59:59.999, since the date part is truncated separately and would not move on.
    return ms >= qint64(MsPerDay) ? qint64(MsPerDay) - 1 : ms;
}
} // namespace

bool tryEncodeDate(int year, int month, int day, TDateTime &out)
{
    // On failure out keeps its old value. 1 January 1900 gives 2.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = double(Epoch.daysTo(QDate(year, month, day)));
    return true;
}

TDateTime encodeDate(int year, int month, int day)
{
    TDateTime out = 0;
    if (!tryEncodeDate(year, month, day, out))
        throw ConversionError(QStringLiteral("Data inválida: %1/%2/%3")
                                  .arg(day, 2, 10, QChar(u'0'))
                                  .arg(month, 2, 10, QChar(u'0'))
                                  .arg(year, 4, 10, QChar(u'0')));
    return out;
}

TDateTime encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw ConversionError(QStringLiteral("Hora inválida: %1:%2:%3")
                                  .arg(hour, 2, 10, QChar(u'0'))
                                  .arg(minute, 2, 10, QChar(u'0'))
                                  .arg(second, 2, 10, QChar(u'0')));
    // Noon is 43200000 ms, which gives 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MsPerDay;
}

void decodeDate(TDateTime value, int &year, int &month, int &day)
{
    const QDate d = Epoch.addDays(qint64(std::trunc(value)));
    year = d.year();
    month = d.month();
    day = d.day();
}

void decodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    qint64 ms = msOfDay(value);
    hour = int(ms / 3600000);
    // For 45296789 ms the hour is 12, then 754 whole minutes leave 34, 45296 whole seconds leave
    // 56, and 789 ms remain.
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

TDateTime dateOf(TDateTime value) { return std::trunc(value); }

TDateTime timeOf(TDateTime value) { return double(msOfDay(value)) / MsPerDay; }

namespace {
// Days added to the PC's clock by tests that move it (a token past its validity, a clock behind the ERP's).
std::atomic<double> g_clockShiftDays{0};
} // namespace

TDateTime now() { return fromQDateTime(QDateTime::currentDateTime()) + g_clockShiftDays.load(); }

qint64 nowMsecsSinceEpoch()
{
    // The same shift as in now(), turned into milliseconds, so both clocks move together: 1.5 days
    // adds 129600000.
    return QDateTime::currentMSecsSinceEpoch() + qint64(std::llround(g_clockShiftDays.load() * MsPerDay));
}

void setClockShiftForTests(double days) { g_clockShiftDays.store(days); }

TDateTime fromQDateTime(const QDateTime &value)
{
    // An invalid value becomes 0, the same number as midnight on 30 December 1899.
    if (!value.isValid())
        return 0;
    const double days = double(Epoch.daysTo(value.date()));
    const double time = value.time().msecsSinceStartOfDay() / MsPerDay;
    // Before day zero the time is subtracted to push the value further from zero, as msOfDay
    // ignores the sign: day -1 at 06:00 becomes -1.25, not -0.75.
    return days >= 0 ? days + time : days - time;
}

QDateTime toQDateTime(TDateTime value)
{
    int y, m, d, h, mi, s, ms;
    decodeDate(value, y, m, d);
    decodeTime(value, h, mi, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

QString formatDateTime(const QString &format, TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDate(value, y, mo, d);
    decodeTime(value, h, mi, s, ms);
    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype j = i;
        while (j < n && format[j].toLower() == c)
            ++j;
        return j - i;
    };
    auto num = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar(u'0')); };
    while (i < n) {
        const QChar c = format[i].toLower();
        qsizetype len = 1;
        // Quoted text is copied without its quotes and its letters are not read as codes; an
        // unclosed quote runs to the end of the format.
        if (format[i] == u'"') {
            qsizetype close = format.indexOf(u'"', i + 1);
            if (close < 0)
                close = n;
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == u'y') {
            len = run(c);
            out += len <= 2 ? num(y % 100, 2) : num(y, 4);
        } else if (c == u'm') {
            // m is the month wherever it stands; minutes are written n, as in "hh:nn".
            len = std::min<qsizetype>(run(c), 2);
            out += len == 2 ? num(mo, 2) : QString::number(mo);
        } else if (c == u'd') {
            len = std::min<qsizetype>(run(c), 2);
            out += len == 2 ? num(d, 2) : QString::number(d);
        } else if (c == u'h') {
            len = std::min<qsizetype>(run(c), 2);
            out += len == 2 ? num(h, 2) : QString::number(h);
        } else if (c == u'n') {
            len = std::min<qsizetype>(run(c), 2);
            out += len == 2 ? num(mi, 2) : QString::number(mi);
        } else if (c == u's') {
            len = std::min<qsizetype>(run(c), 2);
            out += len == 2 ? num(s, 2) : QString::number(s);
        } else if (c == u'z') {
            len = run(c);
            // With 7 ms, "zzz" gives 007 and "z" gives 7.
            out += len >= 3 ? num(ms, 3) : QString::number(ms);
        } else {
            out += format[i];
        }
        i += len;
    }
    return out;
}

} // namespace platform
