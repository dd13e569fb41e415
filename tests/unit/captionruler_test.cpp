// Finding the part of a long caption that can be seen, from the advances
// of its characters.

#include "widgets/captionruler.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// "r" then "n" kern together by a tenth of a pixel's worth; a combining
// acute moves the pen by nothing, and so does a grave after an "a".
std::int32_t Advance(char32_t previous, char32_t c)
{
    // Pairs are looked at before single characters, or "n" would fall through to the default of
    // 512 whatever came before it.
    if (previous == U'r' && c == U'n')
        return 512 - 100;
    if (previous == U'a' && c == U'\u0300')
        return 0;
    switch (c) {
    case U'\u0301': return 0;
    case U'a': return 1024;
    case U'W': return 2048;
    case U'\u00FC': return 1000;
    case U'\u20AC': return 1500;
    case U'\U0001F600': return 3000;
    default: return 512;
    }
}

TEST(CaptionRuler, WidthIsTheSumOfTheAdvances)
{
    EXPECT_EQ(TCaptionRuler("", Advance).Width(), 0);
    EXPECT_EQ(TCaptionRuler("aWa", Advance).Width(), 4096);
    EXPECT_EQ(TCaptionRuler("\xC3\xBC" "a.", Advance).Width(), 1000 + 1024 + 512);
    EXPECT_EQ(TCaptionRuler(std::string(5000, 'a'), Advance).Width(), 5000 * 1024);
    // The pen moves 512, 412, 512 and 412: only "n" after "r" is shortened, and the "r" after an
    // "n" keeps its full advance.
    EXPECT_EQ(TCaptionRuler("rnrn", Advance).Width(), 4 * 512 - 2 * 100);
    EXPECT_EQ(TCaptionRuler("\xE2\x82\xAC\xF0\x9F\x98\x80" "a", Advance).Width(), 1500 + 3000 + 1024);
}

TEST(CaptionRuler, LongestZeroRunCountsCharactersThatMoveThePenByNothing)
{
    const std::string acute = "\xCC\x81";
    const std::string grave = "\xCC\x80";
    EXPECT_EQ(TCaptionRuler("", Advance).LongestZeroRun(), 0u);
    EXPECT_EQ(TCaptionRuler("aWa", Advance).LongestZeroRun(), 0u);
    EXPECT_EQ(TCaptionRuler(acute + acute + "a" + acute + acute + acute + "W" + acute, Advance).LongestZeroRun(), 3u);
    // The grave has no advance after the "a", so it and the acute make a run of 2. After the "W"
    // the same grave advances by 512, which ends any run and leaves the last acute alone.
    EXPECT_EQ(TCaptionRuler("a" + grave + acute + "W" + grave + acute, Advance).LongestZeroRun(), 2u);
}

// from and to are pen positions in the units of Advance, margin is a number of characters added on
// both sides, begin and end are byte offsets into text, and x is the pen position where begin
// starts.
struct SpanRow {
    const char* name;
    std::string text;
    std::int64_t from;
    std::int64_t to;
    int margin;
    std::size_t begin;
    std::size_t end;
    std::int64_t x;
};

void PrintTo(const SpanRow& row, std::ostream* os) { *os << row.name; }

class VisibleSpan : public ::testing::TestWithParam<SpanRow> {};

TEST_P(VisibleSpan, CoversEveryCharacterThatMeetsTheRange)
{
    const SpanRow& row = GetParam();
    const TCaptionRuler ruler(row.text, Advance);
    const TCaptionRuler::Span span = ruler.Find(row.from, row.to, row.margin);
    EXPECT_EQ(span.begin, row.begin);
    EXPECT_EQ(span.end, row.end);
    EXPECT_EQ(span.x, row.x);
}

// Every "a" advances by 1024, so in these two texts character i starts at i * 1024 and is also
// byte i.
const std::string kTen(10, 'a');
const std::string kLong(5000, 'a');

// The range is half open: from 3 * 1024 to 5 * 1024 takes characters 3 and 4, and the one starting
// at 5 * 1024 stays out. The margin stops at either end of the text. A range wholly past the end
// gives an empty span at the end, with x the full width. In "EveryLength" the characters start at
// 0, 1024, 2024, 3524 and 6524, so 2100 to 3600 meets the third and fourth, which are bytes 3 to
// 10.
INSTANTIATE_TEST_SUITE_P(
    Spans, VisibleSpan,
    ::testing::Values(SpanRow{"WholeCharacters", kTen, 3 * 1024, 5 * 1024, 0, 3, 5, 3 * 1024},
                      SpanRow{"WithMargin", kTen, 3 * 1024, 5 * 1024, 1, 2, 6, 2 * 1024},
                      SpanRow{"InsideACharacter", kTen, 3500, 3600, 0, 3, 4, 3 * 1024},
                      SpanRow{"BeforeTheStart", kTen, -5000, 1024, 2, 0, 3, 0},
                      SpanRow{"PastTheEnd", kTen, 9 * 1024, 50 * 1024, 2, 7, 10, 7 * 1024},
                      SpanRow{"WhollyPastTheEnd", kTen, 20 * 1024, 30 * 1024, 0, 10, 10, 10 * 1024},
                      SpanRow{"FarIn", kLong, 3000 * 1024, 3010 * 1024, 4, 2996, 3014, 2996 * 1024},
                      SpanRow{"AtAStride", kLong, 1024 * 1024, 1025 * 1024, 4, 1020, 1029, 1020 * 1024},
                      SpanRow{"JustAfterAStride", kLong, 2049 * 1024, 2050 * 1024, 4, 2045, 2054, 2045 * 1024},
                      SpanRow{"MultiByte", "\xC3\xBC\xC3\xBC\xC3\xBC", 1000, 2000, 0, 2, 4, 1000},
                      SpanRow{"MixedWidths", "aWaWa", 1500, 3100, 0, 1, 3, 1024},
                      SpanRow{"EveryLength", "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80" "a", 2100, 3600, 0, 3, 10, 2024},
                      SpanRow{"KernedPairs", "rnrnrn", 1000, 1400, 0, 2, 3, 924}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
