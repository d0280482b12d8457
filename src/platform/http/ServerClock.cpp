#include "platform/http/ServerClock.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <ctime>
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
    qint64 runningAtReply = 0;
};

std::atomic<qint64> g_sleepForTests{0};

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

std::optional<qint64> parseHttpAge(QByteArrayView text)
{
    // A list (two caches that each wrote one) counts by its first member, as caches read it.
    const QByteArray first = text.toByteArray().split(',').front().trimmed();
    if (first.isEmpty() || !std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    constexpr qint64 Greatest = qint64(1) << 31;
    qint64 seconds = 0;
    for (const char c : first)
        seconds = std::min(seconds * 10 + (c - '0'), Greatest);
    return seconds;
}

std::optional<QDateTime> statedPresent(const QDateTime &date, std::optional<qint64> ageSeconds)
{
    const QDateTime present = date.addSecs(ageSeconds.value_or(0));
    if (present.date().year() >= 3000)
        return std::nullopt;
    return present;
}

qint64 runningMsecs()
{
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000 + g_sleepForTests.load();
}

void noteServerDate(const QDateTime &stated, qint64 runningAtReply)
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    // Replies of requests on other threads may be noted out of order: the one that came last wins.
    if (c.stated && runningAtReply < c.runningAtReply)
        return;
    c.stated = stated;
    c.runningAtReply = runningAtReply;
}

std::optional<QDateTime> serverNow()
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    if (!c.stated)
        return std::nullopt;
    // Counted on by the time the PC has run since the reply, sleep included: the PC's clock may be set back or
    // forward in between (a clock put right by years), and the server's present must move by neither, or the
    // end of a search could fall before what the server did since, or years past its present.
    return c.stated->addMSecs(std::max<qint64>(runningMsecs() - c.runningAtReply, 0));
}

void forgetServerClockForTests()
{
    ServerClock &c = serverClock();
    std::lock_guard lock(c.mutex);
    c.stated.reset();
}

void setSleepForTests(qint64 msecs) { g_sleepForTests.store(msecs); }

} // namespace platform::http
