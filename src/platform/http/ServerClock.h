#pragma once
// The server's clock as its replies state it. Every HTTP reply carries the server's present in its Date header
// (GMT); the request code notes the latest one, with this PC's clocks at the moment it came, so that the
// server's present can be told later whatever this PC's clock says (another time zone, set wrong, a flat clock
// battery). The programs talk to one server, so one clock is kept per process; any thread may note and read it.
#include <QByteArrayView>
#include <QDateTime>
#include <chrono>
#include <optional>

namespace platform::http {

// An HTTP date: the IMF-fixdate that servers send ("Sun, 06 Nov 1994 08:49:37 GMT"), or one of the two
// obsolete forms ("Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"), as a UTC date-time.
// Anything else, and dates no clock shows today (before 1970 or from the year 3000 on), give nothing.
std::optional<QDateTime> parseHttpDate(QByteArrayView text);

// A reply came stating `stated` as the server's present; `pcMsecs` is this PC's clock then (as
// platform::nowMsecsSinceEpoch() reads it) and `steady` its steady clock.
void noteServerDate(const QDateTime &stated, qint64 pcMsecs, std::chrono::steady_clock::time_point steady);

// The server's present (UTC), counted from the Date of the latest reply that gave one; nothing before any did.
std::optional<QDateTime> serverNow();

// Tests only: as if no reply had given a Date yet.
void forgetServerClockForTests();

} // namespace platform::http
