// The labels of a print the printer has, from where each label's bytes end: those within what it took, and
// past them those within what had left for it.
#include "labelprinter/LabelCount.h"

#include <gtest/gtest.h>

using labelprinter::JobLabel;
using labelprinter::LabelCount;
using labelprinter::PrintLabels;

TEST(LabelCountTest, LabelsWithinWhatThePrinterTookAndWhatWasOnItsWay)
{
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
        for (const auto &[before, job] : c.jobs)
            labels.addJob(before, job);
        const LabelCount got = labels.count(c.taken, c.onTheWay);
        EXPECT_EQ(got.taken, c.labelsTaken);
        EXPECT_EQ(got.onTheWay, c.labelsOnTheWay);
    }
}
