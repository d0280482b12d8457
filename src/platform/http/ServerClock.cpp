#include "platform/http/ServerClock.h"

#include "platform/datetime.h"

#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace platform::http {

namespace {

int monthOf(QStringView name)
{
    static const QString months[] = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                     QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                     QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                     QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const auto it = std::find(std::begin(months), std::end(months), name);
    return it == std::end(months) ? 0 : int(it - std::begin(months)) + 1;
}

// A two-digit year of the RFC 850 form: the year of those last digits that is at most 50 years ahead.
int fullYear(int twoDigits)
{
    const int thisYear = QDateTime::currentDateTimeUtc().date().year();
    int year = thisYear - thisYear % 100 + twoDigits;
    if (year > thisYear + 50)
        year -= 100;
    return year;
}

struct ServerClock
{
    std::mutex mutex;
    std::optional<QDateTime> stated;
    qint64 pcMsecs = 0;
    std::chrono::steady_clock::time_point steady;
};

ServerClock &serverClock()
{
    static ServerClock clock;
    return clock;
}

} // namespace

std::optional<QDateTime> parseHttpDate(QByteArrayView text)
{
    // Names and "GMT" are case-sensitive, the blanks single, except the day of the asctime form, padded to two.
    static const QRegularExpression imfFixdate(
        QStringLiteral(R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d\d) ([A-Z][a-z]{2}) (\d{4}) (\d\d):(\d\d):(\d\d) GMT$)"));
    static const QRegularExpression rfc850(QStringLiteral(
        R"(^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\d\d)-([A-Z][a-z]{2})-(\d\d) (\d\d):(\d\d):(\d\d) GMT$)"));
    static const QRegularExpression asctime(
        QStringLiteral(R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ([ \d]\d) (\d\d):(\d\d):(\d\d) (\d{4})$)"));

    const QString s = QString::fromLatin1(text).trimmed();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (const auto m = imfFixdate.match(s); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = monthOf(m.capturedView(2));
        year = m.captured(3).toInt();
        hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    } else if (const auto m = rfc850.match(s); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = monthOf(m.capturedView(2));
        year = fullYear(m.captured(3).toInt());
        hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    } else if (const auto m = asctime.match(s); m.hasMatch()) {
        month = monthOf(m.capturedView(1));
        day = m.captured(2).trimmed().toInt();
        hour = m.captured(3).toInt(), minute = m.captured(4).toInt(), second = m.captured(5).toInt();
        year = m.captured(6).toInt();
    } else {
        return std::nullopt;
    }
    // A leap second is read as the second before it.
    if (second == 60)
        second = 59;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 1970 || year >= 3000 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

void noteServerDate(const QDateTime &stated, qint64 pcMsecs, std::chrono::steady_clock::time_point steady)
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    // Replies of requests on other threads may be noted out of order: the one that came last wins.
    if (c.stated && steady < c.steady)
        return;
    c.stated = stated;
    c.pcMsecs = pcMsecs;
    c.steady = steady;
}

std::optional<QDateTime> serverNow()
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    if (!c.stated)
        return std::nullopt;
    // The time since the reply, by the longer of the PC's two clocks: the steady one stops while the PC sleeps,
    // the wall clock may be set back in between. Either alone could make the server's present earlier than it
    // is, and leave out what the server did since.
    const qint64 byWallClock = platform::nowMsecsSinceEpoch() - c.pcMsecs;
    const qint64 bySteadyClock =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c.steady).count();
    return c.stated->addMSecs(std::max({byWallClock, bySteadyClock, qint64(0)}));
}

void forgetServerClockForTests()
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    c.stated.reset();
}

} // namespace platform::http
