#pragma once
// Four-decimal fixed-point amount (prices, weights, nutrients): a 64-bit integer of ten-thousandths, so
// scale fields are computed in integer arithmetic and never pick up binary rounding.
#include <cstdint>

class Currency
{
public:
    constexpr Currency() = default;

    // An amount from its whole number of ten-thousandths: fromRaw(159000) is 15.90.
    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    // A whole number of units: fromUnits(5) is 5.0000.
    static constexpr Currency fromUnits(std::int64_t units) { return fromRaw(units * 10000); }
    // A binary floating-point value rounded to the nearest ten-thousandth, halves to the even neighbour.
    // Throws EBrsCargaBal for a value that is not a number or does not fit.
    static Currency fromDouble(double value);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / 10000.0; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.m_raw == b.m_raw; }

private:
    std::int64_t m_raw = 0;
};
