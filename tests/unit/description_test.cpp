// Building a form from its stored description: properties, controls in
// stored order, fields and handlers bound by name without regard to case.

#include "runtime/log.h"
#include "widgets/description.h"
#include "widgets/forms.h"
#include "widgets/speedbutton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// The fields start as null, so a test can tell that reading the description filled them in. Its
// text spells them WIDE and narrow, and the handler wideclick, to show that case does not matter.
class TProbeForm : public TForm {
public:
    using TForm::TForm;
    TSpeedButton* Wide = nullptr;
    TSpeedButton* Narrow = nullptr;
    // Keeps the sender of each call in order, which shows both how often the handler ran and for
    // which control.
    std::vector<TObject*> clicks;
    void WideClick(TObject* Sender) { clicks.push_back(Sender); }
};

// Built on the first call and then shared. It holds pointers to members rather than to an object,
// so the same table serves every TProbeForm.
const TPublishedClass& Published()
{
    static const TPublishedClass published{
        "TProbeForm",
        {PublishedField("Wide", &TProbeForm::Wide), PublishedField("Narrow", &TProbeForm::Narrow)},
        {PublishedMethod("WideClick", &TProbeForm::WideClick)},
    };
    return published;
}

// The second button has no OnClick line, so it can show what a click without a handler does.
constexpr const char* kDescription = R"(object Probe: TProbeForm
  Left = 263
  Height = 149
  Top = 164
  Width = 320
  Caption = 'Form1'
  ClientHeight = 149
  ClientWidth = 320
  LCLVersion = '1.6.0.4'
  object WIDE: TSpeedButton
    Left = 2
    Height = 56
    Top = 88
    Width = 312
    Caption = 'Meine IP im Internet'
    OnClick = wideclick
  end
  object narrow: TSpeedButton
    Left = 168
    Height = 71
    Top = 8
    Width = 146
    Caption = 'X'
  end
end
)";

TEST(Description, BuildsTheWindowAndItsControlsInStoredOrder)
{
    TProbeForm form(nullptr);
    ReadDescription(form, Published(), kDescription);
    EXPECT_EQ(form.Name(), "Probe");
    EXPECT_EQ(form.Caption(), "Form1");
    EXPECT_EQ(form.Left(), 263);
    EXPECT_EQ(form.Top(), 164);
    EXPECT_EQ(form.ClientWidth(), 320);
    EXPECT_EQ(form.ClientHeight(), 149);

    // Stops the test here if a control is absent, since the next lines index the list.
    ASSERT_EQ(form.Controls().size(), 2u);
    // WIDE comes first because it is stored first, although it lies lower in the window, at 88
    // against 8.
    EXPECT_EQ(form.Controls()[0], form.Wide);
    EXPECT_EQ(form.Controls()[1], form.Narrow);
    EXPECT_EQ(form.ComponentCount(), 2u);
    ASSERT_NE(form.Wide, nullptr);
    ASSERT_NE(form.Narrow, nullptr);
    EXPECT_EQ(form.Wide->Parent(), &form);
    EXPECT_EQ(form.Wide->Owner(), &form);
    // The rectangle holds left, top, width and height, while the description lists Left, Height,
    // Top, Width, so a mix-up would show here.
    const GdkRectangle wide = form.Wide->BoundsRect();
    EXPECT_EQ(wide.x, 2);
    EXPECT_EQ(wide.y, 88);
    EXPECT_EQ(wide.width, 312);
    EXPECT_EQ(wide.height, 56);
    EXPECT_EQ(form.Wide->Caption(), "Meine IP im Internet");
    EXPECT_EQ(form.Narrow->Caption(), "X");
}

TEST(Description, BindsHandlersByNameWithTheButtonAsSender)
{
    TProbeForm form(nullptr);
    ReadDescription(form, Published(), kDescription);
    // Click calls the handler directly, so no window has to be shown and no event sent.
    form.Wide->Click();
    form.Narrow->Click(); // bound to nothing
    ASSERT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(form.clicks[0], form.Wide);
}

struct BadDescription {
    const char* name;
    const char* text;
    const char* message;
};

class DescriptionFailure : public ::testing::TestWithParam<BadDescription> {};

TEST_P(DescriptionFailure, RaisesReadError)
{
    TProbeForm form(nullptr);
    try {
        ReadDescription(form, Published(), GetParam().text);
        // FAIL returns from the test without throwing, so the handler below does not catch it. An
        // exception of another type passes the handler and is reported by GoogleTest as a failure.
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

// A handler must be written as a bare name that the table publishes; the same name in quotes is
// refused, just as a bare number is for a caption. For a wrong form class the message names the
// class from the table as expected and the one in the text as found.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionFailure,
    ::testing::Values(
        BadDescription{"UnpublishedHandler",
                       "object P: TProbeForm\n object Wide: TSpeedButton\n OnClick = NoSuchClick\n end\nend\n",
                       "Invalid property value"},
        BadDescription{"HandlerGivenAsString",
                       "object P: TProbeForm\n object Wide: TSpeedButton\n OnClick = 'WideClick'\n end\nend\n",
                       "Invalid property value"},
        BadDescription{"NumberGivenAsCaption", "object P: TProbeForm\n Caption = 12\nend\n", "Invalid property value"},
        BadDescription{"UnknownClass", "object P: TProbeForm\n object Wide: TNoSuchButton\n end\nend\n",
                       "Class \"TNoSuchButton\" not found"},
        BadDescription{"OtherFormClass", "object P: TOtherForm\nend\n",
                       "Class \"TProbeForm\" expected but \"TOtherForm\" found"},
        BadDescription{"UnterminatedString", "object P: TProbeForm\n Caption = 'Form1\nend\n",
                       "Unterminated string"}),
    [](const auto& info) { return std::string(info.param.name); });

// stored is the value as written in a description, and value is the resulting caption in UTF-8.
struct StringForm {
    const char* stored;
    const char* value;
};

class DescriptionString : public ::testing::TestWithParam<StringForm> {};

TEST_P(DescriptionString, ReadsTheCaption)
{
    TProbeForm form(nullptr);
    ReadDescription(form, Published(),
                    std::string("object P: TProbeForm\n  Caption = ") + GetParam().stored + "\nend\n");
    EXPECT_EQ(form.Caption(), GetParam().value);
}

// Two quotes inside a string stand for one, and "+" joins pieces across lines. A number after "#"
// is a Unicode code point, not a byte, and adjoins quoted text without an operator. The values
// around 127 and 2047 sit at the limits of UTF-8 lengths: #127 takes one byte, #128 two (C2 80),
// #2047 two (DF BF), #2048 three (E0 A0 80), and #128512 takes four.
INSTANTIATE_TEST_SUITE_P(Forms, DescriptionString,
                         ::testing::Values(StringForm{"'Form1'", "Form1"}, StringForm{"''", ""},
                                           StringForm{"'It''s'", "It's"}, StringForm{"#65#66", "AB"},
                                           StringForm{"'a'#10'b'", "a\nb"}, StringForm{"'ab' +\n    'cd'", "abcd"},
                                           StringForm{"#228", "\xC3\xA4"}, StringForm{"#8364", "\xE2\x82\xAC"},
                                           StringForm{"#127#128", "\x7F\xC2\x80"},
                                           StringForm{"#2047#2048", "\xDF\xBF\xE0\xA0\x80"},
                                           StringForm{"#128512", "\xF0\x9F\x98\x80"}));

// What the log writes to standard output while body runs, up to FlushLog:
// text written past the log would still wait in stdio's buffer.
std::string LoggedToStdout(const std::function<void()>& body)
{
    // Empties the buffer while it still leads to the real output; text waiting from earlier would
    // otherwise be able to end up in the file.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
    body();
    // Needed while the descriptor still leads to the file, as the log may hold text back until it
    // is flushed.
    FlushLog();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file position with file, so the position after the
    // writes is the number of bytes written.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    // Goes back to the start, since reading from the shared position would find nothing.
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

TEST(Description, MissingDescriptionFailsWhileRequiredAndIsLoggedOtherwise)
{
    // Its name has no stored description, which is the case under test; the empty lists are enough
    // because nothing gets bound.
    const TPublishedClass unstored{"TUnstoredForm", {}, {}};
    TProbeForm form(nullptr);
    // Set here rather than relied on, since the flag is global and decides between raising and
    // logging.
    RequireDerivedFormResource = true;
    try {
        InitInheritedComponent(form, unstored);
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Form resource TUnstoredForm not found. For resourceless forms CreateNew "
                               "constructor must be used. See the global variable RequireDerivedFormResource.");
    }
    RequireDerivedFormResource = false;
    // The same text that was raised above now goes to the log, followed by a newline, and the call
    // returns normally.
    const std::string logged = LoggedToStdout([&] { EXPECT_NO_THROW(InitInheritedComponent(form, unstored)); });
    EXPECT_EQ(logged, "Form resource TUnstoredForm not found. For resourceless forms CreateNew constructor must "
                      "be used. See the global variable RequireDerivedFormResource.\n");
    // The form is still usable afterwards, only without controls.
    EXPECT_TRUE(form.Controls().empty());
}

} // namespace
