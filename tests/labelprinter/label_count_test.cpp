// The labels of a print the printer has, from where each label's bytes end: those within what it took, and
// past them those within what had left for it.
#include "labelprinter/LabelCount.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using labelprinter::JobLabel;
using labelprinter::LabelCount;
using labelprinter::PrintLabels;

TEST(LabelCountTest, LabelsWithinWhatThePrinterTookAndWhatWasOnItsWay)
{
    // Label ends are counted from the start of their own job; the bytes sent before it are added.
    // In the two-job case the second label ends at 1200 + 800 = 2000, which 1999 taken plus 1 on
    // its way just reach.
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::uint64_t, std::vector<JobLabel>>> jobs; // bytes sent before each job, its labels
        std::uint64_t taken, onTheWay;
        long long labelsTaken, labelsOnTheWay;
    };
    const std::vector<JobLabel> two = {{1000, 1}, {2000, 1}};
    const Case cases[] = {
        {"nothing sent", {}, 0, 0, 0, 0},
        {"no label in the print", {}, 5000, 100, 0, 0},
        {"taken 999 of a label ending at 1,000", {{0, {{1000, 1}}}}, 999, 0, 0, 0},
        {"taken 1,000", {{0, {{1000, 1}}}}, 1000, 0, 1, 0},
        {"its last byte on its way", {{0, {{1000, 1}}}}, 999, 1, 0, 1},
        {"on its way up to 2,000 with a second label ending there", {{0, two}}, 1000, 1000, 1, 1},
        {"on its way short of the second label's end", {{0, two}}, 1000, 999, 1, 0},
        {"both taken", {{0, two}}, 2000, 0, 2, 0},
        {"both on their way", {{0, two}}, 0, 2500, 0, 2},
        {"copies count at their label's end", {{0, {{1000, 3}}}}, 1000, 0, 3, 0},
        {"copies on their way", {{0, {{1000, 3}, {2000, 5}}}}, 1000, 1000, 3, 5},
        {"a second job counts after the first", {{0, {{1000, 1}}}, {1200, {{800, 2}}}}, 1999, 1, 1, 2},
        {"a label of no labels counts nothing", {{0, {{1000, 0}, {2000, 1}}}}, 2000, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrintLabels labels;
        // Jobs are added in sending order, each with the number of bytes that went out before it.
        for (const auto &[before, job] : c.jobs)
            labels.addJob(before, job);
        // onTheWay follows directly on taken. A label counts once its end is reached, so an end
        // equal to the limit is included, and none is counted on both sides.
        const LabelCount got = labels.count(c.taken, c.onTheWay);
        EXPECT_EQ(got.taken, c.labelsTaken);
        EXPECT_EQ(got.onTheWay, c.labelsOnTheWay);
    }
}

// A label's print command found in the job as it is sent: the writers' line-end handling changes line ends
// alone, so the command's bytes are found by the bytes before it that are not line ends.
TEST(LabelCountTest, PrintCommandsInTheJobAsItIsSent)
{
    // An end is the offset just behind a command's last byte in the built job. withLineEnd moves
    // the result past the line end that follows, if there is one.
    struct Case
    {
        const char *what;
        std::string built, sent;
        std::vector<std::uint64_t> ends;
        bool withLineEnd;
        std::optional<std::vector<std::uint64_t>> expected;
    };
    // ^XZ ends at offset 14: 5 bytes for ^XA, 6 for ^PQ2 and 3 for itself, line ends included. Its
    // CR LF counts as one line end, so the other answer is 16.
    const std::string zpl = "^XA\r\n^PQ2\r\n^XZ\r\n^MCY\r\n";
    // In the two-label case, 5 and 12 in the built job become 5 and 10, since each CR LF before
    // them shrinks by a byte. The literals holding \x02 are split because the following f220 would
    // be read as part of the escape.
    const Case cases[] = {
        {"sent as built, ended at its last byte", zpl, zpl, {14}, false, std::vector<std::uint64_t>{14}},
        {"sent as built, ended at its line end", zpl, zpl, {14}, true, std::vector<std::uint64_t>{16}},
        {"CR LF made LF", "N\r\nP1\r\nN\r\n", "N\nP1\nN\n", {5}, true, std::vector<std::uint64_t>{5}},
        {"CR LF made LF, at the command's last byte", "N\r\nP1\r\nN\r\n", "N\nP1\nN\n", {5}, false, std::vector<std::uint64_t>{4}},
        {"CR LF made CR", "Q0001\r\nE\r\n\x02" "f220\r\n", "Q0001\rE\r\x02" "f220\r", {8}, true, std::vector<std::uint64_t>{8}},
        {"lone LF and CR made CR LF", "^XA\n^XZ\r^MCY\n", "^XA\r\n^XZ\r\n^MCY\r\n", {7}, false, std::vector<std::uint64_t>{8}},
        {"two labels", "N\r\nP1\r\nN\r\nP3\r\nN\r\n", "N\nP1\nN\nP3\nN\n", {5, 12}, true, std::vector<std::uint64_t>{5, 10}},
        {"a print command at the job's very end", "N\r\nP1", "N\nP1", {5}, true, std::vector<std::uint64_t>{4}},
        {"no label", "N\r\n", "N\n", {}, true, std::vector<std::uint64_t>{}},
        {"another byte changed before the command", "N\r\nP1\r\n", "n\nP1\n", {5}, true, std::nullopt},
        {"bytes missing before the command", "N\r\nP1\r\n", "N\n", {5}, true, std::nullopt},
        {"ends out of order", "N\r\nP1\r\nN\r\nP3\r\n", "N\nP1\nN\nP3\n", {12, 5}, true, std::nullopt},
        {"an end past the job", "N\r\n", "N\n", {9}, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list is a valid answer for a job without labels; nullopt says the commands
        // could not be located. One bad end discards the result for the whole job.
        EXPECT_EQ(labelprinter::endsInSent(c.built, c.sent, c.ends, c.withLineEnd), c.expected);
    }
}

// A job's labels as its caller counted them, shared among its print commands in order.
TEST(LabelCountTest, TheCallersCountOfAJobSharedAmongItsPrintCommands)
{
    // A callerCount of -1 means the caller gave none, and the commands keep their own numbers. 0
    // is a real count and clears them.
    struct Case
    {
        const char *what;
        std::vector<long long> ofCommands;
        long long callerCount;
        std::vector<long long> expected;
    } cases[] = {
        {"no count of the caller's", {2, 1, 3}, -1, {2, 1, 3}},
        {"the caller counts as the commands print", {1, 1, 1}, 3, {1, 1, 1}},
        {"one command of copies", {3}, 3, {3}},
        {"the caller counts more: the last takes the rest", {1, 1, 1, 1}, 10, {1, 1, 1, 7}},
        {"the caller counts fewer: the count runs out", {3, 3, 3}, 4, {3, 1, 0}},
        {"a job of no labels", {1, 1}, 0, {0, 0}},
        {"a command of no labels", {0, 2}, -1, {0, 2}},
        {"no command", {}, 5, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each command takes its own number while the count lasts, and the last takes what
        // remains: 4 over 3, 3, 3 gives 3, 1, 0, and 10 over four single labels gives 1, 1, 1, 7.
        // Without commands the count has nowhere to go here.
        EXPECT_EQ(labelprinter::shareCount(c.ofCommands, c.callerCount), c.expected);
    }
}

// A job whose print commands cannot be found has its labels at its end, as the print's labels are counted
// when nothing better is known.
TEST(LabelCountTest, LabelsOfAJobAsItIsSent)
{
    // Turns the labels into pairs, so that end and number are compared together.
    const auto ends = [](const std::vector<JobLabel> &labels) {
        std::vector<std::pair<std::uint64_t, long long>> out;
        for (const JobLabel &l : labels)
            out.emplace_back(l.end, l.labels);
        return out;
    };
    using Pairs = std::vector<std::pair<std::uint64_t, long long>>;
    // The sent form is 12 bytes long, the same number as the second command's end in the built
    // form. A 12 in the results below is the end of the sent job; the second command itself ends
    // at 10.
    const std::string built = "N\r\nP1\r\nN\r\nP3\r\nN\r\n", sent = "N\nP1\nN\nP3\nN\n";
    EXPECT_EQ(ends(labelprinter::labelsOfSentJob(built, sent, {{5, 1}, {12, 3}}, true, -1)), (Pairs{{5, 1}, {10, 3}}));
    // Combines both steps: the ends are translated to the sent bytes, and the caller's 2 is shared
    // as 1 and 1 instead of 1 and 3.
    EXPECT_EQ(ends(labelprinter::labelsOfSentJob(built, sent, {{5, 1}, {12, 3}}, true, 2)), (Pairs{{5, 1}, {10, 1}}));
    // With no print command the caller's 4 labels are not lost; they are placed at the job's last
    // byte.
    EXPECT_EQ(ends(labelprinter::labelsOfSentJob(built, sent, {}, true, 4)), (Pairs{{12, 4}}));
    // The changed first byte makes the commands impossible to locate, so their numbers are summed,
    // 1 + 3 = 4, into a single label at the end.
    EXPECT_EQ(ends(labelprinter::labelsOfSentJob(built, "n\nP1\nN\nP3\nN\n", {{5, 1}, {12, 3}}, true, -1)), (Pairs{{12, 4}}));
    // In the same situation a count from the caller replaces that sum.
    EXPECT_EQ(ends(labelprinter::labelsOfSentJob(built, "n\nP1\nN\nP3\nN\n", {{5, 1}, {12, 3}}, true, 6)), (Pairs{{12, 6}}));
}
