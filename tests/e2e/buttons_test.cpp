// The program's buttons as a user meets them: "X" closes the window only
// when a left press on it is released on it.

#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace e2e;

namespace {

// sbExit in client coordinates, where the program's stored window puts it.
const Bounds kExit = StoredBounds("sbExit");
const int kExitX = kExit.CentreX();
const int kExitY = kExit.CentreY();

// The program is launched when the fixture is constructed, before SetUp runs, and Program's
// destructor kills it if a failed test leaves it running.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Off the window, so that no button starts out highlighted.
        MovePointer(1, 1);
        window_ = WaitForWindow(program_);
        origin_ = WindowGeometry(window_);
        Settle();
    }

    // Turns client coordinates into screen ones with the origin read once in SetUp, so the window
    // must not move during a test.
    void MoveTo(int x, int y)
    {
        MovePointer(origin_.x + x, origin_.y + y);
        Settle(100ms);
    }

    std::unique_ptr<Snapshot> ExitFace() const
    {
        return std::make_unique<Snapshot>(window_, kExit);
    }

    Program program_{{}};
    Window window_ = 0;
    Geometry origin_{};
};

TEST_F(Buttons, ExitReleasedBesideItStaysOpenAndReleasedOnItEnds)
{
    MoveTo(kExitX, kExitY);
    // The highlighted but unpressed face, against which the later snapshots are compared.
    const auto hot = ExitFace();
    PressButton(1);
    Settle(100ms);
    const auto pressed = ExitFace();
    EXPECT_FALSE(*pressed == *hot) << "not drawn pressed";
    // Leaves the button while the mouse button is still held, so the release below happens
    // elsewhere.
    MoveTo(100, 40);
    EXPECT_TRUE(*ExitFace() == *hot) << "still drawn pressed with the pointer off it";
    ReleaseButton(1);
    Settle(300ms);
    EXPECT_TRUE(program_.Running());

    MoveTo(kExitX, kExitY);
    PressButton(1);
    Settle(100ms);
    // Drags 5 pixels out past the left edge and back to 3 pixels inside without letting go; the
    // pressed face has to return, and this time the release counts.
    MoveTo(kExit.left - 5, kExitY);
    MoveTo(kExit.left + 3, kExitY);
    EXPECT_TRUE(*ExitFace() == *pressed) << "not drawn pressed again";
    ReleaseButton(1);
    // Wait also joins the thread that gathers the output, so Stdout is complete on the next line.
    EXPECT_EQ(program_.Wait(), 0);
    EXPECT_EQ(program_.Stdout(), "");
}

TEST_F(Buttons, OtherButtonsWheelAndKeysDoNothing)
{
    MoveTo(kExitX, kExitY);
    const auto hot = ExitFace();
    // In X, 2 is the middle button, 3 the right one, and 4 and 5 are the wheel's two directions.
    for (int button : {2, 3, 4, 5}) {
        PressButton(button);
        Settle(100ms);
        EXPECT_TRUE(*ExitFace() == *hot) << "button " << button << " drew it pressed";
        ReleaseButton(button);
    }
    // The stored captions mark no accelerator.
    for (const char* key : {"Return", "KP_Enter", "space", "Escape", "Tab"})
        TapKey(key);
    for (const char* key : {"x", "m", "i"})
        TapKey(key, {"Alt_L"});
    Settle(300ms);
    EXPECT_TRUE(program_.Running());
    EXPECT_TRUE(*ExitFace() == *hot);

    // A left click still ends the program, which shows that it was ignoring the input above and
    // not hanging.
    ClickAt(window_, kExitX, kExitY);
    EXPECT_EQ(program_.Wait(), 0);
    EXPECT_EQ(program_.Stdout(), "");
}

TEST_F(Buttons, HighlightFollowsThePointer)
{
    const auto raised = ExitFace();
    MoveTo(kExitX, kExitY);
    const auto hot = ExitFace();
    EXPECT_FALSE(*hot == *raised);
    MoveTo(100, 40);
    EXPECT_TRUE(*ExitFace() == *raised);
    MovePointer(1, 1); // off the window altogether
    Settle(100ms);
    // The last column inside the button, in its top row: with left 10 and width 20 this would be x
    // = 29.
    MoveTo(kExit.left + kExit.width - 1, kExit.top);
    EXPECT_TRUE(*ExitFace() == *hot);
    // Ends the program by the window's close message instead of the button.
    SendDelete(window_);
    EXPECT_EQ(program_.Wait(), 0);
}

// The wide button with a stand-in over /usr/bin/curl whose answer the
// test sets; each lookup leaves two lines in its record.
const Bounds kGetIP = StoredBounds("sbGetIP");
const int kGetIPX = kGetIP.CentreX();
const int kGetIPY = kGetIP.CentreY();

class WithClient : public ::testing::Test {
protected:
    // Runs after the members are built, so the program has already been launched when the first
    // answer is written.
    WithClient() { SetAnswer("203.0.113.7\n"); }

    void SetUp() override
    {
        MovePointer(1, 1);
        window_ = WaitForWindow(program_);
        origin_ = WindowGeometry(window_);
        Settle();
    }

    void SetAnswer(const std::string& answer) const { dir_.Write("answer", answer); }

    // Counts only the lines that read exactly "end", so that each pair counts once: a record of
    // four lines, two of them "end", gives 2.
    std::size_t Lookups() const
    {
        std::istringstream record(dir_.Read("record"));
        std::size_t ends = 0;
        for (std::string line; std::getline(record, line);)
            ends += line == "end";
        return ends;
    }

    // Waits for that many lookups, then a while for any further one.
    std::size_t LookupsAfterAWhile(std::size_t expected)
    {
        // The result is not looked at here: a shortfall shows in the count returned, which the
        // caller compares.
        Eventually([&] { return Lookups() >= expected; });
        Settle(500ms);
        return Lookups();
    }

    void MoveTo(int x, int y)
    {
        MovePointer(origin_.x + x, origin_.y + y);
        Settle(100ms);
    }

    // The empty standard error matters as much as the exit status: a toolkit warning during the
    // test fails it here.
    void Quit()
    {
        ClickAt(window_, kExitX, kExitY);
        EXPECT_EQ(program_.Wait(), 0);
        EXPECT_EQ(program_.Stdout(), "");
        EXPECT_EQ(program_.Stderr(), "");
    }

    // Declared before program_, whose initialiser uses its path, and so destroyed only after the
    // program has been stopped.
    TempDir dir_;
    Program program_{{.env = {"STANDIN_RECORD=" + dir_.Path() + "/record",
                              "STANDIN_OUTPUT_FILE=" + dir_.Path() + "/answer"},
                      .mounts = {{STANDIN_CLIENT, "/usr/bin/curl"}}}};
    Window window_ = 0;
    Geometry origin_{};
};

class QuickClicks : public WithClient, public ::testing::WithParamInterface<int> {};

// The clicks follow each other without a pause, so the toolkit may report double and triple clicks
// besides the single presses; the lookups must still equal the clicks made.
TEST_P(QuickClicks, RunOneLookupEach)
{
    MoveTo(kGetIPX, kGetIPY);
    for (int i = 0; i < GetParam(); ++i) {
        PressButton(1);
        ReleaseButton(1);
    }
    EXPECT_EQ(LookupsAfterAWhile(static_cast<std::size_t>(GetParam())), static_cast<std::size_t>(GetParam()));
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Series, QuickClicks, ::testing::Values(1, 2, 3, 4));

TEST_F(WithClient, AmpersandInTheAnswerMarksTheKeyThatLooksUpAgain)
{
    // An answer without a mark gives the plain caption to compare the underlined one with.
    SetAnswer("Go\n");
    MoveTo(kGetIPX, kGetIPY);
    ClickAt(window_, kGetIPX, kGetIPY);
    ASSERT_EQ(LookupsAfterAWhile(1), 1u);
    const Snapshot plain(window_, kGetIP);

    SetAnswer("&Go\n");
    ClickAt(window_, kGetIPX, kGetIPY);
    ASSERT_EQ(LookupsAfterAWhile(2), 2u);
    EXPECT_FALSE(Snapshot(window_, kGetIP) == plain) << "no underline";
    TapKey("g", {"Alt_L"});
    EXPECT_EQ(LookupsAfterAWhile(3), 3u);
    TapKey("G", {"Alt_L", "Shift_L"});
    EXPECT_EQ(LookupsAfterAWhile(4), 4u);
    // Neither the marked letter without Alt nor Alt with an unmarked letter may look up, so the
    // count stays at 4.
    TapKey("g");
    TapKey("o", {"Alt_L"});
    EXPECT_EQ(LookupsAfterAWhile(4), 4u);

    // A doubled ampersand stands for a literal one and marks no key. Alt+G still works once, on
    // the old caption, and fetches this answer; after that G has to be dead as well.
    SetAnswer("R&&D\n");
    TapKey("g", {"Alt_L"});
    ASSERT_EQ(LookupsAfterAWhile(5), 5u);
    for (const char* key : {"d", "r", "g"})
        TapKey(key, {"Alt_L"});
    EXPECT_EQ(LookupsAfterAWhile(5), 5u);
    Quit();
}

struct AnswerRow {
    const char* name;
    // A std::string, since an answer may hold NUL bytes.
    std::string answer;
};

// GoogleTest calls this to describe a parameter, so a failure shows the row's short name and not
// its bytes, which may be a megabyte.
void PrintTo(const AnswerRow& row, std::ostream* os) { *os << row.name; }

class BadAnswers : public WithClient, public ::testing::WithParamInterface<AnswerRow> {};

// GLib would say what it thinks of bad text on standard error.
TEST_P(BadAnswers, ShowWithoutWarningsAndTheWindowAnswers)
{
    SetAnswer(GetParam().answer);
    MoveTo(kGetIPX, kGetIPY);
    // Taken with the pointer already on the button, so that the highlight is in both pictures and
    // only the caption can differ.
    const Snapshot before(window_, kGetIP);
    ClickAt(window_, kGetIPX, kGetIPY);
    ASSERT_EQ(LookupsAfterAWhile(1), 1u);
    EXPECT_FALSE(Snapshot(window_, kGetIP) == before) << "the caption did not change";
    MoveTo(kExitX, kExitY);
    Quit();
}

std::string MegabyteLine()
{
    std::string line;
    // Each round adds 12 bytes, so the loop stops after 87,382 rounds at 1,048,584 bytes, the
    // first multiple of 12 that reaches 1 MiB.
    while (line.size() < (1u << 20))
        line += "203.0.113.7 ";
    return line + "\n";
}

using namespace std::string_literals;

// The s suffix keeps the whole literal; without it the NulBytes answer would end after "203".
INSTANTIATE_TEST_SUITE_P(Answers, BadAnswers,
                         ::testing::Values(AnswerRow{"InvalidUtf8", "\xFF\xFE 203.0.113.7 \xC0\xAF\n"},
                                           AnswerRow{"NulBytes", "203\0.0.113\0.7\n"s},
                                           AnswerRow{"MegabyteLine", MegabyteLine()}),
                         [](const auto& info) { return std::string(info.param.name); });

// One letter under 300,000 combining marks, 600 KB of a single cluster: the
// caption shows after the lookup, the button follows the pointer, and "X"
// still ends the program.
TEST_F(WithClient, LetterUnderManyMarksShowsAndTheWindowAnswers)
{
    std::string answer = "a";
    for (int i = 0; i < 300000; ++i)
        answer += "\xCC\x81"; // U+0301
    SetAnswer(answer + "\n");
    MoveTo(kGetIPX, kGetIPY);
    const Snapshot before(window_, 2, 88, 312, 56);
    ClickAt(window_, kGetIPX, kGetIPY);
    ASSERT_EQ(LookupsAfterAWhile(1), 1u);
    const Snapshot shown(window_, 2, 88, 312, 56);
    EXPECT_FALSE(shown == before) << "the caption did not change";

    // Leaving the button and coming back makes it repaint twice with the huge caption, and the
    // second picture must match the first exactly.
    MoveTo(100, 40);
    EXPECT_FALSE(Snapshot(window_, 2, 88, 312, 56) == shown) << "not repainted raised";
    MoveTo(kGetIPX, kGetIPY);
    EXPECT_TRUE(Snapshot(window_, 2, 88, 312, 56) == shown) << "not repainted highlighted";
    MoveTo(kExitX, kExitY);
    Quit();
}

} // namespace
