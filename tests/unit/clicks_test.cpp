// Counting presses of the left button into plain and double presses.

#include "widgets/clicks.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using R = TPressReport;

struct Step {
    TPressReport report;
    // Signed, so that a step can carry an earlier time stamp than the one before it.
    int dt; // ms after the step before
    int dx = 0;
    int dy = 0;
    // Only whether it equals the window of the press before matters here: every row uses 1, except
    // that "AnotherWindowPlainAgain" moves to 2.
    std::uintptr_t window = 1;
    int count = 0; // what the press gets; 0 when the report is ignored
};

struct Row {
    const char* name;
    std::uint32_t start;
    std::vector<Step> steps;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// An ordinary press continues the series up to 250 ms after the last counted press, up to 3 pixels
// away on each axis and in the same window; otherwise it counts as 1. After a count of 4 the next
// press starts again at 1. GTK's own report is ignored when the press already has that count. It
// raises the count when the press had been taken for a plain one: in
// "GtksDoubleAfterAPlainPressCounts" a move of 4 pixels gives 1, the double report makes it 2, and
// the next ordinary press is 3.
class PressCounting : public ::testing::TestWithParam<Row> {};

TEST_P(PressCounting, GivesEachReportItsCount)
{
    // One record serves the whole row, because each count depends on the presses before it.
    TPressRecord record;
    std::uint32_t time = GetParam().start;
    int x = 100;
    int y = 50;
    int n = 0;
    for (const Step& step : GetParam().steps) {
        // The sum is meant to wrap at 32 bits. A dt of -5000 becomes a subtraction, and 0xFFFFFF00
        // + 0x200 gives 0x100, the clock running over in "WrappedClockContinues".
        time += static_cast<std::uint32_t>(step.dt);
        // Offsets add up from step to step, so 3 followed by -3 returns to the starting place.
        x += step.dx;
        y += step.dy;
        const std::optional<int> count = record.Count({step.report, time, step.window, x, y});
        // An ignored report gives no count and is compared as 0, which no row expects from a
        // counted press.
        EXPECT_EQ(count.value_or(0), step.count) << "step " << n;
        ++n;
    }
}

// GTK's own reports follow the ordinary report of the same press, with its
// time stamp and place.
INSTANTIATE_TEST_SUITE_P(
    Series, PressCounting,
    ::testing::Values(
        Row{"Single", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}}},
        Row{"DoubleWithGtksReportIgnored", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 0, 0, 0, 1, 0}}},
        Row{"Triple", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 0, 0, 0, 1, 0},
             {R::Ordinary, 100, 0, 0, 1, 3}, {R::Triple, 0, 0, 0, 1, 0}}},
        Row{"Quadruple", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 0, 0, 0, 1, 0},
             {R::Ordinary, 100, 0, 0, 1, 3}, {R::Triple, 0, 0, 0, 1, 0}, {R::Ordinary, 100, 0, 0, 1, 4}}},
        // GTK starts its own count afresh after a triple press, so the
        // fifth press comes with its double-press report, which now counts.
        Row{"FifthQuickPressStartsANewSeries", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 0, 0, 0, 1, 0},
             {R::Ordinary, 100, 0, 0, 1, 3}, {R::Triple, 0, 0, 0, 1, 0}, {R::Ordinary, 100, 0, 0, 1, 4},
             {R::Ordinary, 100, 0, 0, 1, 1}, {R::Double, 0, 0, 0, 1, 2}, {R::Ordinary, 100, 0, 0, 1, 3}}},
        Row{"At250msStillASeries", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 250, 0, 0, 1, 2}}},
        Row{"After251msPlainAgain", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 251, 0, 0, 1, 1}}},
        Row{"ThreePixelsAwayStillASeries", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 50, 3, -3, 1, 2}, {R::Ordinary, 50, -3, 3, 1, 3}}},
        Row{"FourPixelsAcrossPlainAgain", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 50, 4, 0, 1, 1}}},
        Row{"FourPixelsDownPlainAgain", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 50, 0, -4, 1, 1}}},
        Row{"AnotherWindowPlainAgain", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 50, 0, 0, 2, 1}}},
        Row{"EarlierTimeStampContinues", 10000, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, -5000, 0, 0, 1, 2}}},
        Row{"WrappedClockContinues", 0xFFFFFF00u, {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 0x200, 0, 0, 1, 2}}},
        Row{"SeriesMeasuredFromTheLastCountedPress", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 200, 0, 0, 1, 2}, {R::Ordinary, 200, 0, 0, 1, 3}}},
        // GTK's distance allows more than 3 pixels: its report then makes
        // the plain press a double one.
        Row{"GtksDoubleAfterAPlainPressCounts", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 4, 0, 1, 1}, {R::Double, 0, 0, 0, 1, 2},
             {R::Ordinary, 100, 0, 0, 1, 3}}},
        Row{"GtksTripleAfterAPlainPressCounts", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 0, 0, 0, 1, 0},
             {R::Ordinary, 100, 4, 0, 1, 1}, {R::Triple, 0, 0, 0, 1, 3}}},
        Row{"GtksTripleAfterADoubleCounts", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Triple, 0, 0, 0, 1, 3}}},
        Row{"GtksDoubleAfterALongPauseCounts", 10000,
            {{R::Ordinary, 0, 0, 0, 1, 1}, {R::Ordinary, 100, 0, 0, 1, 2}, {R::Double, 300, 0, 0, 1, 2}}},
        Row{"GtksDoubleFirstOfAllCounts", 10000, {{R::Double, 0, 0, 0, 1, 2}, {R::Ordinary, 100, 0, 0, 1, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test goes by parity, not by equality with 2: four quick presses come out as plain, double,
// plain, double.
TEST(PressRecord, OddCountsArePlainEvenOnesDouble)
{
    EXPECT_FALSE(TPressRecord::IsDouble(1));
    EXPECT_TRUE(TPressRecord::IsDouble(2));
    EXPECT_FALSE(TPressRecord::IsDouble(3));
    EXPECT_TRUE(TPressRecord::IsDouble(4));
}

} // namespace
