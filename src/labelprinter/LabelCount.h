#pragma once
// The labels of a print that the printer has, counted from where each label's bytes end in the print: those
// within what the printer took, and past them those within what had left for it without its word yet. A
// stopped print's message and the progress window say both: at least the first printed, at most the two.
#include <cstdint>
#include <vector>

namespace labelprinter {

struct LabelCount
{
    long long taken = 0;    // labels whose bytes the printer took
    long long onTheWay = 0; // labels past those whose bytes had left for the printer: they may print
};

// A label in the bytes of one job: where its bytes end, as an offset in the job, and how many labels of the
// print it is.
struct JobLabel
{
    std::uint64_t end;
    long long labels;
};

// The labels of a print, job after job.
class PrintLabels
{
public:
    void clear() { m_marks.clear(); }
    // A job sent after `sentBefore` bytes of the print, holding `labels` in the order of their bytes.
    void addJob(std::uint64_t sentBefore, const std::vector<JobLabel> &labels);
    // Of the print's labels, those within the `taken` bytes, and those past them within `onTheWay` bytes more.
    LabelCount count(std::uint64_t taken, std::uint64_t onTheWay) const;

private:
    struct Mark
    {
        std::uint64_t end;    // in the print's bytes
        long long labelsUpTo; // the print's labels up to this one, this one's included
    };
    long long labelsWithin(std::uint64_t bytes) const;

    std::vector<Mark> m_marks; // in the order of their bytes
};

} // namespace labelprinter
