#pragma once
// The server's clock as its replies state it. Every HTTP reply carries the server's present in its Date header
// (GMT); the request code notes the latest one, with this PC's clocks at the moment it came, so that the
// server's present can be told later whatever this PC's clock says (another time zone, set wrong, a flat clock
// battery). The programs talk to one server, so one clock is kept per process; any thread may note and read it.
#include <QByteArrayView>
#include <QDateTime>
#include <optional>

namespace platform::http {

// An HTTP date: the IMF-fixdate that servers send ("Sun, 06 Nov 1994 08:49:37 GMT"), or one of the two
// obsolete forms ("Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"), as a UTC date-time.
// Anything else, and dates no clock shows today (before 1970 or from the year 3000 on), give nothing.
std::optional<QDateTime> parseHttpDate(QByteArrayView text);

// The seconds of an Age header (how long a cache has kept the reply since the server wrote it, RFC 9111): the
// digits of its first member, at most 2^31 as caches hold them; nothing for anything else.
std::optional<qint64> parseHttpAge(QByteArrayView text);

// The server's present as a reply states it: its Date, on by its Age when a cache kept it. Nothing when the sum
// is past what any clock shows today (the year 3000).
std::optional<QDateTime> statedPresent(const QDateTime &date, std::optional<qint64> ageSeconds);

// How long this PC has been running, in milliseconds, counting the time it slept; setting the PC's clock does
// not move it. The server's present is counted on with it from the latest Date.
qint64 runningMsecs();

// A reply came stating `stated` as the server's present, when runningMsecs() read `runningAtReply`.
void noteServerDate(const QDateTime &stated, qint64 runningAtReply);

// The server's present (UTC), counted from the Date (and Age) of the latest reply that gave one; nothing before
// any did.
std::optional<QDateTime> serverNow();

// Tests only: as if no reply had given a Date yet.
void forgetServerClockForTests();
// Tests only: runningMsecs() reads this many milliseconds more, as if the PC had slept that long (0 puts it
// back).
void setSleepForTests(qint64 msecs);

} // namespace platform::http
