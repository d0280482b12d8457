#include "labelprinter/LabelCount.h"

#include <algorithm>
#include <iterator>

namespace labelprinter {

void PrintLabels::addJob(std::uint64_t sentBefore, const std::vector<JobLabel> &labels)
{
    long long upTo = m_marks.empty() ? 0 : m_marks.back().labelsUpTo;
    for (const JobLabel &l : labels) {
        upTo += std::max(l.labels, 0LL);
        m_marks.push_back({sentBefore + l.end, upTo});
    }
}

long long PrintLabels::labelsWithin(std::uint64_t bytes) const
{
    const auto past = std::upper_bound(m_marks.begin(), m_marks.end(), bytes,
                                       [](std::uint64_t b, const Mark &m) { return b < m.end; });
    return past == m_marks.begin() ? 0 : std::prev(past)->labelsUpTo;
}

LabelCount PrintLabels::count(std::uint64_t taken, std::uint64_t onTheWay) const
{
    LabelCount c;
    c.taken = labelsWithin(taken);
    c.onTheWay = labelsWithin(taken + onTheWay) - c.taken;
    return c;
}

} // namespace labelprinter
