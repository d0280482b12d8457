/*
 * Tells how many labels a printer has from byte counts alone. For each job, labelsOfSentJob moves
 * the ends of the print commands from the built bytes to the sent ones with endsInSent, then gives
 * each command its labels with shareCount. Its result has the form addJob takes, which turns
 * offsets in a job into offsets in the print and keeps a running total. Jobs must be added in
 * sending order, because count searches the marks as a sorted list.
 */
#include "labelprinter/LabelCount.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace labelprinter {

void PrintLabels::addJob(std::uint64_t sentBefore, const std::vector<JobLabel> &labels)
{
    // The total goes on from the previous job: after 5 labels, a job of 2 and 3 adds marks of 7
    // and 10.
    long long upTo = m_marks.empty() ? 0 : m_marks.back().labelsUpTo;
    for (const JobLabel &l : labels) {
        upTo += std::max(l.labels, 0LL);
        m_marks.push_back({sentBefore + l.end, upTo});
    }
}

long long PrintLabels::labelsWithin(std::uint64_t bytes) const
{
    // Finds the first mark that ends past `bytes`, so a command ending exactly there counts: with
    // ends 10, 20 and 30, 20 bytes give the total of the second mark.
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

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

} // namespace

std::optional<std::vector<std::uint64_t>> endsInSent(std::string_view built, std::string_view sent,
                                                     const std::vector<std::uint64_t> &ends, bool withLineEnd)
{
    std::vector<std::uint64_t> out;
    out.reserve(ends.size());
    // A job whose line ends are already its language's goes as it was built.
    const bool same = built == sent;
    size_t b = 0, s = 0; // in step: each just past the same byte of the job
    for (const std::uint64_t end : ends) {
        // Ends must not go backwards or past the job, since the run lengths below are unsigned
        // differences.
        if (end < b || end > built.size())
            return std::nullopt;
        if (same) {
            b = s = size_t(end);
        } else {
            // Line by line: the bytes between line ends stand in `sent` as they are, past its own line ends.
            const char *const text = built.data();
            while (b < end) {
                size_t runEnd = end;
                if (const void *cr = std::memchr(text + b, '\r', end - b))
                    runEnd = size_t(static_cast<const char *>(cr) - text);
                // Searching just up to the CR found above leaves `runEnd` at whichever line end
                // comes first.
                if (const void *lf = std::memchr(text + b, '\n', runEnd - b))
                    runEnd = size_t(static_cast<const char *>(lf) - text);
                if (const size_t run = runEnd - b; run > 0) {
                    // Line ends in `sent` are skipped only when more text must match, so an end
                    // just before one stays before it. With "A\nB\n" sent as "A\r\nB\r\n", ends 1
                    // and 3 become 1 and 4, or 3 and 6 with `withLineEnd`.
                    while (s < sent.size() && isLineEnd(sent[s]))
                        ++s;
                    if (sent.size() - s < run || std::memcmp(text + b, sent.data() + s, run) != 0)
                        return std::nullopt;
                    s += run;
                }
                b = runEnd;
                while (b < end && isLineEnd(built[b]))
                    ++b;
            }
        }
        // A copy moves past the line end; `s` stays in step with `b` for the next end.
        size_t at = s;
        if (withLineEnd && at < sent.size() && isLineEnd(sent[at]))
            at += sent[at] == '\r' && at + 1 < sent.size() && sent[at + 1] == '\n' ? 2 : 1;
        out.push_back(at);
    }
    return out;
}

std::vector<long long> shareCount(const std::vector<long long> &ofCommands, long long callerCount)
{
    std::vector<long long> out;
    out.reserve(ofCommands.size());
    long long left = callerCount;
    for (size_t i = 0; i < ofCommands.size(); ++i) {
        const long long own = std::max(ofCommands[i], 0LL);
        // Own counts 2, 3, 1 become 2, 2, 0 for a caller's count of 4, and 2, 3, 5 for 10.
        if (callerCount < 0)
            out.push_back(own);
        else
            out.push_back(i + 1 == ofCommands.size() ? left : std::min(own, left));
        if (callerCount >= 0)
            left -= out.back();
    }
    return out;
}

std::vector<JobLabel> labelsOfSentJob(std::string_view built, std::string_view sent, const std::vector<JobLabel> &marks,
                                      bool withLineEnd, long long callerCount)
{
    std::vector<std::uint64_t> ends;
    std::vector<long long> own;
    ends.reserve(marks.size());
    own.reserve(marks.size());
    long long ownTotal = 0;
    for (const JobLabel &m : marks) {
        ends.push_back(m.end);
        own.push_back(m.labels);
        ownTotal += std::max(m.labels, 0LL);
    }
    // Without marks endsInSent would succeed with an empty list and the job's labels would be
    // lost, so that case takes the single mark at the end.
    const std::optional<std::vector<std::uint64_t>> inSent =
        marks.empty() ? std::nullopt : endsInSent(built, sent, ends, withLineEnd);
    if (!inSent)
        return {{sent.size(), callerCount >= 0 ? callerCount : ownTotal}};
    const std::vector<long long> counts = shareCount(own, callerCount);
    std::vector<JobLabel> out;
    out.reserve(marks.size());
    for (size_t i = 0; i < marks.size(); ++i)
        out.push_back({(*inSent)[i], counts[i]});
    return out;
}

} // namespace labelprinter
