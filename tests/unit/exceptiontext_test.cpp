/*
 * Checks the texts made from an exception's message: the closing full stop, the wording of the
 * message box, the conversion to UTF-8 and the "exception at" report. Tables of named cases drive
 * the full stop and the conversion. The conversion cases depend on the process-wide locale, which
 * their fixture sets before each case and puts back afterwards.
 */
#include "widgets/exceptiontext.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Two hex digits for each pointer byte, so 16 where pointers have 8 bytes.
const std::size_t kDigits = 2 * sizeof(void*);

struct StopCase {
    const char* name;
    std::string message;
    std::string shown;
};

class FullStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(FullStop, IsAppendedOnlyWhereTheLastByteIsNotOne)
{
    EXPECT_EQ(WithFullStop(GetParam().message), GetParam().shown);
}

// The last byte alone decides: in LineBreak it is the newline, so the stop lands on a line of its
// own. An empty message gets no stop.
INSTANTIATE_TEST_SUITE_P(
    ExceptionText, FullStop,
    ::testing::Values(
        StopCase{"Plain", "List index (0) out of bounds", "List index (0) out of bounds."},
        StopCase{"AlreadyEndsInOne", "Failed to Fork process.", "Failed to Fork process."},
        StopCase{"ClosingQuote", "Executable not found: \"/usr/bin/curl\"",
                 "Executable not found: \"/usr/bin/curl\"."},
        StopCase{"LineBreak", "two\nlines\n", "two\nlines\n."},
        StopCase{"Empty", "", ""},
        StopCase{"Markup", "a & b <i>c</i>", "a & b <i>c</i>."}),
    [](const auto& info) { return info.param.name; });

TEST(ExceptionText, BoxTextIsTheMessageAnEmptyLineAndTheTwoChoices)
{
    EXPECT_EQ(ExceptionBoxText("List index (0) out of bounds."),
              "List index (0) out of bounds.\n\n"
              "Press OK to ignore and risk data corruption.\n"
              "Press Cancel to kill the program.");
    EXPECT_EQ(ExceptionBoxText(""),
              "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
    // Percent signs must come through untouched, so the message may not serve as a format string.
    EXPECT_EQ(ExceptionBoxText("100% %s"),
              "100% %s\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
}

struct Utf8Case {
    const char* name;
    const char* locale;
    std::string message;
    std::string shown;
};

class MessageConversion : public ::testing::TestWithParam<Utf8Case> {
protected:
    void SetUp() override
    {
        // Has to precede setlocale, because glibc consults LOCPATH when it loads a locale.
        setenv("LOCPATH", TAMRISK_TEST_LOCPATH, 1);
        ASSERT_NE(std::setlocale(LC_ALL, GetParam().locale), nullptr) << GetParam().locale;
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(MessageConversion, GivesValidUtf8)
{
    EXPECT_EQ(MessageAsUtf8(GetParam().message), GetParam().shown);
}

// A valid start cut short gives one question mark for the whole fragment: E2 82 at the end becomes
// "?". In E2 E2 82 the first lead is broken off by the second, hence two. F8 starts no UTF-8
// sequence, so F8 88 80 gives three. In Latin-1 each byte is a character, and nothing is lost.
INSTANTIATE_TEST_SUITE_P(
    ExceptionText, MessageConversion,
    ::testing::Values(
        Utf8Case{"ValidUtf8IsKept", "C", "Gr\xC3\xBC\xC3\x9F" "e & <b>", "Gr\xC3\xBC\xC3\x9F" "e & <b>"},
        Utf8Case{"Latin1FromALatin1Locale", "en_US.ISO-8859-1", "caf\xE9 \xFC", "caf\xC3\xA9 \xC3\xBC"},
        Utf8Case{"UndecodableBytesInAsciiLocale", "C", "caf\xE9!", "caf?!"},
        Utf8Case{"LoneContinuationByte", "C.UTF-8", "a\x80z", "a?z"},
        Utf8Case{"BytesAboveF7", "C.UTF-8", "\xF8\xFF", "??"},
        Utf8Case{"OverlongForm", "C.UTF-8", "[\xC0\xAF]", "[??]"},
        Utf8Case{"InvalidAmongValid", "C.UTF-8", "\xC3\xA4\xE9\xC3\xB6", "\xC3\xA4?\xC3\xB6"},
        Utf8Case{"CutShortAtTheEnd", "C.UTF-8", "ab\xE2\x82", "ab?"},
        Utf8Case{"FourBytesCutShortAtTheEnd", "C.UTF-8", "ab\xF0\x9F\x98", "ab?"},
        Utf8Case{"CutShortBeforeAnotherLead", "C.UTF-8", "ab\xE2\xE2\x82", "ab??"},
        Utf8Case{"FiveByteLeadAtTheEndIsNoSequence", "C.UTF-8", "ab\xF8\x88\x80", "ab???"},
        Utf8Case{"CutShortAtTheEndInLatin1Too", "en_US.ISO-8859-1", "\xE9\xE2\x82", "\xC3\xA9\xC3\xA2\xC2\x82"}),
    [](const auto& info) { return info.param.name; });

TEST(ExceptionText, ExceptionAtGivesTheAddressAtPointerWidth)
{
    const auto* address = reinterpret_cast<const void*>(std::uintptr_t{0xbeef});
    // BEEF fills four digits and zeros pad the rest.
    const std::string hex = std::string(kDigits - 4, '0') + "BEEF";
    EXPECT_EQ(ExceptionAtText(address, nullptr), "exception at " + hex + ".\n");
    const std::string message = "Form resource TForm1 not found.";
    EXPECT_EQ(ExceptionAtText(address, &message), "exception at " + hex + ":\n" + message + "\n");
    const std::string unstopped = "no stop";
    EXPECT_EQ(ExceptionAtText(address, &unstopped), "exception at " + hex + ":\nno stop.\n");
}

TEST(ExceptionText, ExceptionAtIsCutTo255Bytes)
{
    const std::string message(400, 'x');
    const std::string text = ExceptionAtText(nullptr, &message);
    // With 64-bit pointers the prefix takes 13 + 16 + 2 = 31 bytes, leaving 224 of the 400 x's
    // within the 255. The newline comes after the cut, as byte 256, and the full stop is lost.
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text.substr(250), "xxxxx\n");
}

} // namespace
