#pragma once
// The scalar member types of mapped classes, without any Qt dependency. Moments and days are counts of days
// since 30 December 1899 (the fraction is the time of day), the same representation as platform::TDateTime.

namespace platform::orm {

using TDateTime = double;
using TDate = double;
using Extended = long double;

} // namespace platform::orm
