#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, EncodesDecodesAndFormats)
{
    const TDateTime d = encodeDate(2024, 5, 1);
    EXPECT_EQ(d, 45413.0);
    EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
    const TDateTime t = encodeTime(8, 30, 5, 120);
    const TDateTime dt = d + t;
    EXPECT_EQ(dateOf(dt), d);
    EXPECT_NEAR(timeOf(dt), t, 1e-9);
    EXPECT_EQ(formatDateTime("dd/mm/yyyy hh:nn:ss.zzz", dt), "01/05/2024 08:30:05.120");
    EXPECT_EQ(formatDateTime("yyyy-mm-dd\"T\"hh:nn", dt), "2024-05-01T08:30");
    EXPECT_EQ(toQDateTime(dt), QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5, 120)));
    EXPECT_NEAR(fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5, 120))), dt, 1e-9);
    EXPECT_THROW(encodeDate(2023, 2, 29), ConversionError);
    EXPECT_THROW(encodeTime(24, 0, 0, 0), ConversionError);
}

TEST(Format, FixedDecimalsRoundHalfAwayFromZeroAsWritten)
{
    struct Case { double value; int decimals; const char *text; };
    const Case cases[] = {
        {12.5, 2, "12,50"}, {0, 2, "0,00"}, {0.285, 2, "0,29"}, {1.005, 2, "1,01"},
        {-0.001, 2, "0,00"}, {-1.5, 0, "-2"}, {999.995, 2, "1000,00"}, {1234567.891, 2, "1234567,89"},
        {0.1 + 0.2, 1, "0,3"}, {2.675, 2, "2,68"}, {1e-20, 3, "0,000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(formatMoney(1234.5), "1.234,50");
    EXPECT_EQ(formatMoney(-1234567.5), "-1.234.567,50");
    EXPECT_EQ(formatMoney(999.999), "1.000,00");
    EXPECT_EQ(formatFixed(12.5, 2, u'.'), "12.50");
}
