/*
 * Checks dates and times held as one floating-point count of days, and numbers written with a
 * decimal comma. The whole part counts days from 30 December 1899 and the fraction is the time of
 * day, so a date and a time can simply be added. Rounding works on a value's decimal digits, and
 * the last test checks the source of those digits.
 */
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

using namespace platform;

TEST(DateTime, EncodesDecodesAndFormats)
{
    const TDateTime d = encodeDate(2024, 5, 1);
    EXPECT_EQ(d, 45413.0);
    EXPECT_EQ(encodeDate(1899, 12, 30), 0.0);
    const TDateTime t = encodeTime(8, 30, 5, 120);
    const TDateTime dt = d + t;
    EXPECT_EQ(dateOf(dt), d);
    // Adding the time to a number near 45413 costs its lowest bits. The tolerance of 1e-9 day is
    // about 0.09 ms, finer than the milliseconds shown.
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
    // The double nearest 1.005 lies just below the half, yet must give 1,01. A negative value that
    // rounds to zero loses its sign, as -0.001 does.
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

// Money texts start from the value's 15 significant digits, taken from std::to_chars because printf is too
// slow for a price on every label; the two must agree digit for digit for every magnitude a price or a weight
// can have, halves at the rounding place included.
TEST(Format, FifteenDigitsAgreeWithPrintf)
{
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> mantissa(0.0, 10.0);
    std::uniform_int_distribution<int> exponent(-6, 15);
    for (int i = 0; i < 200000; ++i) {
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        // Every third value is put on a half cent, such as 12.34 + 0.005, where one differing
        // digit could change the rounded cent.
        if (i % 3 == 0)
            value = std::round(value * 100.0) / 100.0 + 0.005;
        char viaPrintf[64];
        std::snprintf(viaPrintf, sizeof viaPrintf, "%.14e", value);
        char viaToChars[64];
        // to_chars writes no terminator, so one byte is held back for it.
        const auto end = std::to_chars(viaToChars, viaToChars + sizeof viaToChars - 1, value,
                                       std::chars_format::scientific, 14).ptr;
        *end = '\0';
        ASSERT_STREQ(viaToChars, viaPrintf) << value;
    }
    EXPECT_EQ(formatMoney(67343757.895), "67.343.757,90");
    EXPECT_EQ(formatMoney(0.005), "0,01");
    EXPECT_EQ(formatMoney(-0.004), "0,00");
}
