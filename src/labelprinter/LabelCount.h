#pragma once
// The labels of a print that the printer has, counted from where each label's print command ends in the
// print's bytes: those within what the printer took, and past them those within what had left for it without
// its word yet. A stopped print's message and the progress window say both: at least the first printed, at
// most the two.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace labelprinter {

struct LabelCount
{
    long long taken = 0;    // labels whose print command the printer took
    long long onTheWay = 0; // labels past those whose print command had left for the printer: they may print
};

// A label in the bytes of one job: where its print command ends, as an offset in the job, and how many labels
// of the print it prints.
struct JobLabel
{
    std::uint64_t end;
    long long labels;
};

// A label counts once the printer has read its print command (^XZ, E, P, PRINT), not the job's last byte:
// every language sends bytes after it (^MCY, the next label's start, CLS, N), and a printer that stops
// reading there has printed it all the same. The labels of a job as it is sent: `built` is the job as the
// command list joined it, its labels' print commands ending at `marks` (offsets in `built`, in order); `sent`
// is the same job after the writer's line-end handling. `withLineEnd`: the language reads a command at the
// line end after it. Each label is as many of the print's labels as its mark says, unless the caller counted
// the job's labels itself (`callerCount` 0 or more): then those (see shareCount). A job whose print commands
// cannot be found in `sent` (none, or bytes other than line ends changed) has its labels at its end.
std::vector<JobLabel> labelsOfSentJob(std::string_view built, std::string_view sent, const std::vector<JobLabel> &marks,
                                      bool withLineEnd, long long callerCount);

// Where the bytes at `ends` of `built` (in order) stand in `sent`. The writers' line-end handling changes line
// ends alone (CR LF, CR and LF become their language's), so the n-th byte that is not a line end is the same
// byte in both. With `withLineEnd` an end moves past the one line end that follows it in `sent` (CR LF, CR or
// LF). Nothing when `sent` differs from `built` in another byte before the last end.
std::optional<std::vector<std::uint64_t>> endsInSent(std::string_view built, std::string_view sent,
                                                     const std::vector<std::uint64_t> &ends, bool withLineEnd);

// A job's labels as its caller counted them (`callerCount`), shared among its print commands in order: each
// takes what it prints itself (`ofCommands`) while the count lasts, and the last one takes what the others
// leave. With no count of the caller's (below 0), each prints its own.
std::vector<long long> shareCount(const std::vector<long long> &ofCommands, long long callerCount);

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
