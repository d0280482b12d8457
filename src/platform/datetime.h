#pragma once
// Date-time values as the programs handle them: a count of days since 30 December 1899 whose fraction is
// the time of day; 0 means "no date". Keeps "midnight of a date", "the time of day of a value" and
// "0 when there is no date" exact.
#include <QDateTime>
#include <QString>

namespace platform {

using TDateTime = double;

TDateTime encodeDate(int year, int month, int day);                // throws ConversionError
TDateTime encodeTime(int hour, int minute, int second, int msec);  // throws ConversionError
bool tryEncodeDate(int year, int month, int day, TDateTime &out);
void decodeDate(TDateTime value, int &year, int &month, int &day);
void decodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
TDateTime dateOf(TDateTime value);
TDateTime timeOf(TDateTime value);
TDateTime now();
// The same clock as now() (tests move both), as milliseconds since 1970-01-01 00:00 UTC.
qint64 nowMsecsSinceEpoch();
// Tests only: now() reads the PC's clock moved by this many days (0 puts it back).
void setClockShiftForTests(double days);

TDateTime fromQDateTime(const QDateTime &value);
QDateTime toQDateTime(TDateTime value);

// Formats with the letters of the Delphi format strings: yyyy yy mm m dd d hh h nn n ss s zzz, the date
// separator "/" and the time separator ":"; anything else is copied; text in double quotes is literal.
QString formatDateTime(const QString &format, TDateTime value);

} // namespace platform
