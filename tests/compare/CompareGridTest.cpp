// The common grid, worked out by hand: which record fills which cell, and
// which cells stay empty.
#include "compare/CompareGrid.h"

#include "support/CompareFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace comparetest;

namespace {

// The grid as text rows "hh:mm:ss|v|v|…", an empty cell as nothing.
std::vector<std::string> Rows(const Comparison& c)
{
    std::vector<std::string> rows;
    CompareGrid grid(c);
    while (grid.Next()) {
        std::string row = SecondsText(grid.time()).mid(11).toStdString();
        for (const float v : grid.values()) {
            row += '|';
            if (!std::isnan(v))
                row += QString::number(v, 'f', 1).toStdString();
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A and B record every minute; B is 20 s late and misses the record near
// 10:02; C records every two minutes, half a minute off the grid. The grid
// takes the most common interval, one minute, from A's first record.
TEST(CompareGridTest, RecordsFillOnlyTheCellWithinHalfAStep)
{
    const Comparison c = Compare({
        Series("A", "A", {{"10:00:00", 1}, {"10:01:00", 2}, {"10:02:00", 3}, {"10:03:00", 4}}),
        Series("B", "B", {{"10:00:20", 5}, {"10:01:20", 6}, {"10:03:20", 8}, {"10:04:20", 10}}),
        // 10:01:30 is half a step before 10:02 (it counts there); 10:03:30 is
        // half a step after 10:03 (it does not count there but at 10:04).
        Series("C", "C", {{"10:01:30", 7}, {"10:03:30", 9}}),
    });
    EXPECT_EQ(c.gridSeconds, 60);
    EXPECT_TRUE(c.HasNote(CompareNote::Intervals));
    const std::vector<std::string> expected = {
        "10:00:00|1.0|5.0|",
        "10:01:00|2.0|6.0|",
        "10:02:00|3.0||7.0",
        "10:03:00|4.0|8.0|",
        "10:04:00||10.0|9.0",
    };
    EXPECT_EQ(Rows(c), expected);
}

// Of two records near one grid time the nearer counts, the earlier on a tie;
// a record holding no number is not used; a stretch where no logger has a
// record gives no rows at all.
TEST(CompareGridTest, NearestRecordCountsAndEmptyStretchesAreSkipped)
{
    Comparison c = Compare({
        Series("A", "A", {{"10:00:00", 1}, {"10:01:00", 2}, {"10:02:00", Missing}, {"10:05:00", 3}}),
        Series("B", "B", {{"10:00:05", 6}, {"10:00:35", 7}, {"10:01:10", 5}, {"10:04:31", 8}, {"10:05:29", 9}}),
    });
    c.gridSeconds = 60;  // B's uneven gaps would make its shortest one the grid
    const std::vector<std::string> expected = {
        "10:00:00|1.0|6.0",
        "10:01:00|2.0|5.0",  // 10:01:10 is nearer than 10:00:35
        "10:05:00|3.0|8.0",  // 10:04:31 (29 s early) and 10:05:29 (29 s late) tie: the earlier
    };
    EXPECT_EQ(Rows(c), expected);
}

// Two loggers at five minutes and one at a minute: five minutes is the
// grid, and the minute logger's records between grid times are not used.
TEST(CompareGridTest, TheMostCommonIntervalIsTheStep)
{
    const Comparison c = Compare({
        Regular("A", "A", "10:00:00", 300, 3, [](size_t i) { return 1 + i; }),
        Regular("B", "B", "10:00:00", 300, 3, [](size_t i) { return 5 + i; }),
        Regular("C", "C", "10:00:00", 60, 11, [](size_t i) { return 10 + i; }),
    });
    EXPECT_EQ(c.gridSeconds, 300);
    const std::vector<std::string> expected = {
        "10:00:00|1.0|5.0|10.0",
        "10:05:00|2.0|6.0|15.0",
        "10:10:00|3.0|7.0|20.0",
    };
    EXPECT_EQ(Rows(c), expected);
}

TEST(CompareGridTest, CellOfAnOddStepSplitsTheHalfSecond)
{
    // A 61-second step: the grid time 10:01:01 takes 10:00:31 … 10:01:31.
    const struct {
        int64_t offset;
        int64_t cell;
    } cases[] = {{0, 0}, {30, 0}, {31, 1}, {61, 1}, {91, 1}, {92, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CompareGrid::CellOf(1000 + c.offset, 1000, 61), c.cell) << c.offset;
}
