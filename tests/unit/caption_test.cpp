// A caption as it is drawn: accelerator marks, bytes made fit for Pango,
// and where it stands in the content area.

#include "widgets/caption.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// U+FFFD, the replacement character, in UTF-8.
const std::string kFFFD = "\xEF\xBF\xBD";

// Counts pieces, not bytes: Times(30, kAcute) is 60 bytes long but 30 characters.
std::string Times(std::size_t count, const std::string& piece)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

const std::string kAcute = "\xCC\x81";     // U+0301, a combining mark
const std::string kJoiner = "\xE2\x80\x8D"; // U+200D
const std::string kZeroWidthSpace = "\xE2\x80\x8B";
const std::string kVariationSelector = "\xEF\xB8\x8F"; // U+FE0F

struct ParseRow {
    const char* name;
    std::string caption;
    std::string text;
    std::string underlined; // the underlined bytes of text
    // A whole code point rather than a byte, and 0 when the caption has no key.
    char32_t accelerator;
    bool showAccelChar = true;
};

// GoogleTest finds this by the type of its argument and prints the row's name in messages instead
// of the bytes of the struct.
void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }

class CaptionParsing : public ::testing::TestWithParam<ParseRow> {};

TEST_P(CaptionParsing, DrawsTheTextAndMarksTheAccelerator)
{
    const ParseRow& row = GetParam();
    const TCaptionText parsed = ParseCaption(row.caption, row.showAccelChar);
    EXPECT_EQ(parsed.text, row.text);
    // These two checks stop the test before substr, where a begin past the text would throw and an
    // end before the begin would wrap to a huge length.
    ASSERT_LE(parsed.underlineBegin, parsed.underlineEnd);
    ASSERT_LE(parsed.underlineEnd, parsed.text.size());
    EXPECT_EQ(parsed.text.substr(parsed.underlineBegin, parsed.underlineEnd - parsed.underlineBegin), row.underlined);
    EXPECT_EQ(parsed.accelerator, row.accelerator);
    // Whatever came in, Pango gets valid UTF-8 without NUL.
    EXPECT_TRUE(g_utf8_validate(parsed.text.data(), static_cast<gssize>(parsed.text.size()), nullptr));
}

// Ampersands are read from the left: in "&&&x" the first two give one "&" and the third marks the
// x. Only the first single one marks; later single ones vanish. Each byte that is not part of
// valid UTF-8 becomes its own U+FFFD, so the two bytes E2 82 give two, and such a character is
// never a key. A run of zero-width characters is cut after 30. A marked acute that is the 30th is
// still underlined, while one that would be the 31st is dropped from the text, which leaves the
// underline empty but keeps the key.
INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionParsing,
    ::testing::Values(
        ParseRow{"Plain", "Meine IP im Internet", "Meine IP im Internet", "", 0},
        ParseRow{"Empty", "", "", "", 0},
        ParseRow{"FirstLetter", "&Datei", "Datei", "D", U'D'},
        ParseRow{"InnerLetter", "Sa&ve", "Save", "v", U'v'},
        ParseRow{"DoubledIsOneAmpersand", "a&&b", "a&b", "", 0},
        ParseRow{"DoubledThenMark", "&&&x", "&x", "x", U'x'},
        ParseRow{"OnlyTheFirstSingleMarks", "&a&b", "ab", "a", U'a'},
        ParseRow{"LoneAmpersandAtTheEnd", "ab&", "ab", "", 0},
        ParseRow{"OnlyAnAmpersand", "&", "", "", 0},
        ParseRow{"OnlyTwo", "&&", "&", "", 0},
        ParseRow{"DoubledAtTheEndAfterAMark", "&a&&", "a&", "a", U'a'},
        ParseRow{"MarkedSpace", "a& b", "a b", " ", U' '},
        ParseRow{"TwoByteLetter", "&\xC3\xBC" "ber", "\xC3\xBC" "ber", "\xC3\xBC", U'\u00FC'},
        ParseRow{"FourByteCharacter", "&\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", U'\U0001F600'},
        ParseRow{"InvalidByte", "x\xFFy", "x" + kFFFD + "y", "", 0},
        ParseRow{"NulByte", "a\0b"s, "a" + kFFFD + "b", "", 0},
        ParseRow{"NulOnly", "\0\0"s, kFFFD + kFFFD, "", 0},
        ParseRow{"TruncatedSequence", "\xE2\x82", kFFFD + kFFFD, "", 0},
        ParseRow{"Overlong", "\xC0\xAF", kFFFD + kFFFD, "", 0},
        ParseRow{"Surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD, "", 0},
        ParseRow{"BeyondUnicode", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD, "", 0},
        ParseRow{"MarkedInvalidByteIsNoKey", "&\xFFz", kFFFD + "z", kFFFD, 0},
        ParseRow{"MarkedNulIsNoKey", "&\0z"s, kFFFD + "z", kFFFD, 0},
        ParseRow{"MarksShownAsTextWhenOff", "&Da&&tei&", "&Da&&tei&", "", 0, false},
        ParseRow{"CombiningMarksPastThirtyAreLeftOut", "a" + Times(300, kAcute) + "b", "a" + Times(30, kAcute) + "b",
                 "", 0},
        ParseRow{"EachLetterStartsANewRun", Times(3, "a" + Times(30, kAcute)), Times(3, "a" + Times(30, kAcute)), "",
                 0},
        ParseRow{"JoinersWithoutALetter", Times(40, kJoiner), Times(30, kJoiner), "", 0},
        ParseRow{"ZeroWidthSpaces", "1" + Times(31, kZeroWidthSpace) + "2", "1" + Times(30, kZeroWidthSpace) + "2", "",
                 0},
        ParseRow{"MixedZeroWidthCharacters", "a" + Times(20, kAcute + kVariationSelector + kJoiner),
                 "a" + Times(10, kAcute + kVariationSelector + kJoiner), "", 0},
        ParseRow{"MarkInsideTheBoundIsUnderlined", "a" + Times(29, kAcute) + "&" + kAcute + kAcute,
                 "a" + Times(30, kAcute), kAcute, U'\u0301'},
        ParseRow{"MarkPastTheBoundIsTheKeyWithNothingUnderlined", "a" + Times(30, kAcute) + "&" + kAcute,
                 "a" + Times(30, kAcute), "", U'\u0301'},
        ParseRow{"LaterAmpersandsKeepTheRun", "&a" + Times(30, kAcute) + "&" + Times(5, kAcute),
                 "a" + Times(30, kAcute), "a", U'a'},
        ParseRow{"DoubledAmpersandEndsTheRun", "a" + Times(30, kAcute) + "&&" + Times(5, kAcute),
                 "a" + Times(30, kAcute) + "&" + Times(5, kAcute), "", 0},
        ParseRow{"InvalidByteEndsTheRun", "a" + Times(30, kAcute) + "\xFF" + Times(5, kAcute),
                 "a" + Times(30, kAcute) + kFFFD + Times(5, kAcute), "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The predicate gets the previous character along with the current one, so whether a character
// takes room can depend on what it follows.
TEST(Captions, CappedRunsMoveTheUnderlineWithTheText)
{
    // Dots take no room here, unless they follow an "x".
    const auto dots = [](char32_t previous, char32_t c) { return c == U'.' && previous != U'x'; };
    TCaptionText caption{"a" + std::string(40, '.') + "b", 0, 0, 0};
    // The underline covers the "b" at byte 41. Ten of the forty dots go, so both ends must move
    // back by ten, to 31 and 32.
    caption.underlineBegin = caption.text.size() - 1;
    caption.underlineEnd = caption.text.size();
    CapZeroWidthRuns(caption, dots);
    EXPECT_EQ(caption.text, "a" + std::string(30, '.') + "b");
    EXPECT_EQ(caption.text.substr(caption.underlineBegin, caption.underlineEnd - caption.underlineBegin), "b");

    // Byte 33 is the 34th dot, beyond the 30 that stay, so both ends of the underline fall back to
    // 30. After the "x" all 31 dots survive: the first follows the "x" and takes room, so only 30
    // count as a run.
    caption = {std::string(35, '.') + "x" + std::string(31, '.'), 33, 34, 0};
    CapZeroWidthRuns(caption, dots);
    EXPECT_EQ(caption.text, std::string(30, '.') + "x" + std::string(31, '.'));
    EXPECT_EQ(caption.underlineBegin, 30u);
    EXPECT_EQ(caption.underlineEnd, 30u) << "a left-out character leaves nothing underlined";
}

struct KeyRow {
    char32_t accelerator;
    char32_t typed;
    bool matches;
};

class AcceleratorKeys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(AcceleratorKeys, MatchInEitherCase)
{
    EXPECT_EQ(IsAccelerator(GetParam().accelerator, GetParam().typed), GetParam().matches);
}

// Case is ignored beyond ASCII too, as the pair U+00FC and U+00DC shows. "1" and "!" are different
// characters even where they share a key. An accelerator of 0 matches nothing, not even a typed 0,
// so a caption without a mark answers to no key.
INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorKeys,
                         ::testing::Values(KeyRow{U'd', U'd', true}, KeyRow{U'd', U'D', true},
                                           KeyRow{U'D', U'd', true}, KeyRow{U'\u00FC', U'\u00DC', true},
                                           KeyRow{U'1', U'1', true}, KeyRow{U'a', U'b', false},
                                           KeyRow{U'1', U'!', false}, KeyRow{0, 0, false},
                                           KeyRow{0, U'a', false}));

struct PlaceRow {
    const char* name;
    // Left, top, width and height, in that order, not two corners.
    TRect content;
    int width;
    int height;
    // A pressed button draws its caption one pixel further right and down.
    bool down;
    TPoint at;
};

void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

class CaptionPlacement : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(CaptionPlacement, CentresWithQuotientsTowardZero)
{
    const PlaceRow& row = GetParam();
    const TPoint at = CaptionOrigin(row.content, row.width, row.height, row.down);
    EXPECT_EQ(at.x, row.at.x);
    EXPECT_EQ(at.y, row.at.y);
}

// Each coordinate is the edge plus half the room left over, and the division drops the remainder
// toward zero. "Even" gives 10 + (100 - 40) / 2 = 40. When the caption is wider the room is
// negative: 10 + (100 - 115) / 2 is 10 - 7 = 3. One pixel too wide gives -1 / 2 = 0, so the
// caption stays at the edge, where rounding down would move it to 9.
INSTANTIATE_TEST_SUITE_P(
    Places, CaptionPlacement,
    ::testing::Values(PlaceRow{"Even", {10, 20, 100, 50}, 40, 16, false, {40, 37}},
                      PlaceRow{"EvenPressed", {10, 20, 100, 50}, 40, 16, true, {41, 38}},
                      PlaceRow{"OddRemaindersDropped", {10, 20, 100, 50}, 41, 17, false, {39, 36}},
                      PlaceRow{"WiderStartsLeft", {10, 20, 100, 50}, 115, 16, false, {3, 37}},
                      PlaceRow{"OnePixelWiderStaysAtTheEdge", {10, 20, 100, 50}, 101, 51, false, {10, 20}},
                      PlaceRow{"WiderPressed", {10, 20, 100, 50}, 115, 16, true, {4, 38}},
                      PlaceRow{"Megabyte", {4, 90, 308, 52}, 8000001, 17, false, {-3999842, 107}},
                      PlaceRow{"WideButton", {4, 90, 308, 52}, 137, 17, false, {89, 107}},
                      PlaceRow{"ExitButton", {170, 10, 142, 67}, 9, 17, true, {237, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
