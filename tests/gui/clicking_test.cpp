// Clicking the speed buttons with real pointer and key events: when a press
// clicks, how presses are counted, what the other buttons and keys do.

#include "tests/gui/gui.h"

#include <thread>

namespace {

using gui::GuiTest;
using namespace std::chrono_literals;

TEST_F(GuiTest, PlainClickClicksOnceAtTheRelease)
{
    TSpeedButton& wide = *Form().Wide;
    MoveToCentre(wide);
    EXPECT_EQ(wide.State(), TButtonState::bsHot);
    Press();
    EXPECT_TRUE(wide.Held());
    EXPECT_EQ(wide.State(), TButtonState::bsDown);
    EXPECT_TRUE(Form().wideClicks.empty());
    Release();
    ASSERT_EQ(Form().wideClicks.size(), 1u);
    // By the time of the click the release has done all else.
    EXPECT_EQ(Form().wideClicks[0].sender, &wide);
    EXPECT_FALSE(Form().wideClicks[0].held);
    EXPECT_EQ(Form().wideClicks[0].state, TButtonState::bsHot);
    EXPECT_FALSE(wide.ClickMark());
    EXPECT_EQ(Form().MouseCapture(), nullptr);
    EXPECT_TRUE(Form().exitClicks.empty());
}

TEST_F(GuiTest, PressReleasedOutsideClicksNothing)
{
    TSpeedButton& wide = *Form().Wide;
    MoveToCentre(wide);
    Press();
    EXPECT_EQ(Form().MouseCapture(), &wide);
    MoveTo(100, 40); // background above the wide button
    EXPECT_EQ(wide.State(), TButtonState::bsHot) << "the pointer-inside flag stays while held";
    MoveTo(-50, -50); // off the window: the capture still follows
    EXPECT_TRUE(wide.Held());
    EXPECT_NE(wide.State(), TButtonState::bsDown);
    Release();
    EXPECT_TRUE(Form().wideClicks.empty());
    EXPECT_FALSE(wide.Held());
    EXPECT_EQ(wide.State(), TButtonState::bsUp);
    EXPECT_FALSE(wide.MouseInside());
}

TEST_F(GuiTest, PressMovedOutAndBackInClicks)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    Press();
    MoveTo(exit.Left() - 1, exit.Top() + 10);
    EXPECT_NE(exit.State(), TButtonState::bsDown);
    MoveTo(exit.Left(), exit.Top() + 10);
    EXPECT_EQ(exit.State(), TButtonState::bsDown);
    MoveTo(exit.Left() + exit.Width(), exit.Top() + 10);
    EXPECT_NE(exit.State(), TButtonState::bsDown);
    MoveTo(exit.Left() + exit.Width() - 1, exit.Top() + exit.Height() - 1);
    EXPECT_EQ(exit.State(), TButtonState::bsDown);
    Release();
    EXPECT_EQ(Form().exitClicks.size(), 1u);
    EXPECT_TRUE(Form().wideClicks.empty());
}

TEST_F(GuiTest, PressCarriedOntoTheOtherButtonClicksNeither)
{
    MoveToCentre(*Form().Exit);
    Press();
    MoveToCentre(*Form().Wide);
    EXPECT_EQ(Form().Wide->State(), TButtonState::bsUp) << "no highlight while the mouse is held";
    Release();
    EXPECT_TRUE(Form().exitClicks.empty());
    EXPECT_TRUE(Form().wideClicks.empty());
    EXPECT_EQ(Form().Exit->State(), TButtonState::bsUp);
    EXPECT_EQ(Form().Wide->State(), TButtonState::bsHot);
}

TEST_F(GuiTest, PressBesideTheButtonsHoldsTheMouseFromHighlighting)
{
    MoveTo(100, 40);
    Press();
    MoveToCentre(*Form().Exit);
    EXPECT_EQ(Form().Exit->State(), TButtonState::bsUp);
    Release();
    EXPECT_TRUE(Form().exitClicks.empty());
    EXPECT_EQ(Form().Exit->State(), TButtonState::bsHot);
}

// A series of presses at the wide button's middle: after each press and
// after each release, the clicks counted so far.
struct Step {
    int pauseMs; // before the press
    int dx;      // from the middle
    int afterPress;
    int afterRelease;
};

struct SeriesRow {
    const char* name;
    std::vector<Step> presses;
};

void PrintTo(const SeriesRow& row, std::ostream* os) { *os << row.name; }

class Counting : public GuiTest, public ::testing::WithParamInterface<SeriesRow> {};

TEST_P(Counting, ClicksAsTheCountSays)
{
    TSpeedButton& wide = *Form().Wide;
    MoveToCentre(wide);
    std::this_thread::sleep_for(400ms); // no series from before
    int n = 0;
    for (const Step& press : GetParam().presses) {
        std::this_thread::sleep_for(std::chrono::milliseconds(press.pauseMs));
        MoveToCentre(wide, press.dx);
        Press();
        EXPECT_EQ(Form().wideClicks.size(), static_cast<std::size_t>(press.afterPress)) << "press " << n;
        EXPECT_EQ(wide.State(), TButtonState::bsDown);
        Release();
        EXPECT_EQ(Form().wideClicks.size(), static_cast<std::size_t>(press.afterRelease)) << "release " << n;
        ++n;
    }
}

// Quick presses follow each other at once. GTK's own double- and
// triple-press reports come as they come: the double report after a press
// that already counted is ignored (else a double click would click three
// times).
INSTANTIATE_TEST_SUITE_P(
    Series, Counting,
    ::testing::Values(SeriesRow{"Double", {{0, 0, 0, 1}, {0, 0, 2, 2}}},
                      SeriesRow{"Triple", {{0, 0, 0, 1}, {0, 0, 2, 2}, {0, 0, 2, 3}}},
                      SeriesRow{"Quadruple", {{0, 0, 0, 1}, {0, 0, 2, 2}, {0, 0, 2, 3}, {0, 0, 4, 4}}},
                      // The fifth is plain again, and then GTK's own double
                      // report for it makes it a double press as well.
                      SeriesRow{"FifthStartsANewSeries",
                                {{0, 0, 0, 1}, {0, 0, 2, 2}, {0, 0, 2, 3}, {0, 0, 4, 4}, {0, 0, 5, 6}}},
                      SeriesRow{"SlowSecondIsPlain", {{0, 0, 0, 1}, {400, 0, 1, 2}}},
                      SeriesRow{"FarSecondIsPlain", {{0, 0, 0, 1}, {0, 6, 1, 2}}},
                      // 4 pixels: too far for the count, near enough for
                      // GTK's report, which then counts.
                      SeriesRow{"NearSecondCountedByGtksReport", {{0, 0, 0, 1}, {0, 4, 2, 3}}},
                      SeriesRow{"ThreePixelsIsStillDouble", {{0, 0, 0, 1}, {0, 3, 2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiTest, DoublePressClicksWhileHeld)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    Press();
    Release();
    Press();
    ASSERT_EQ(Form().exitClicks.size(), 2u);
    EXPECT_TRUE(Form().exitClicks[1].held);
    EXPECT_EQ(Form().exitClicks[1].state, TButtonState::bsDown);
    EXPECT_FALSE(exit.ClickMark());
    // Released outside, it still clicked once at its press.
    MoveTo(10, 10);
    Release();
    EXPECT_EQ(Form().exitClicks.size(), 2u);
}

TEST_F(GuiTest, MovesWithoutAChangeOfStateRepaintNothing)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    int exposes = Exposes();
    MoveToCentre(exit, 10, 5);
    MoveToCentre(exit, -10, -5);
    EXPECT_EQ(Exposes(), exposes) << "hovering";
    Press();
    exposes = Exposes();
    MoveToCentre(exit, 20, 10);
    MoveToCentre(exit, -20, -10);
    EXPECT_EQ(Exposes(), exposes) << "held inside";
    MoveTo(100, 40);
    EXPECT_TRUE(gui::PumpUntil([&] { return Exposes() > exposes; })) << "moved out";
    exposes = Exposes();
    MoveTo(90, 30);
    EXPECT_EQ(Exposes(), exposes) << "held outside";
    Release();
}

class OtherButtons : public GuiTest, public ::testing::WithParamInterface<int> {};

TEST_P(OtherButtons, NeitherClickNorPress)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    const auto hot = Shot(exit);
    for (int i = 0; i < 2; ++i) { // twice quickly: a double press of that button too
        Press(GetParam());
        EXPECT_FALSE(exit.Held());
        EXPECT_EQ(exit.State(), TButtonState::bsHot);
        EXPECT_EQ(Form().MouseCapture(), nullptr);
        EXPECT_TRUE(*Shot(exit) == *hot) << "drawn pressed";
        Release(GetParam());
    }
    EXPECT_TRUE(Form().exitClicks.empty());
    EXPECT_EQ(exit.State(), TButtonState::bsHot);
}

// Middle, right, and the wheel's four directions.
INSTANTIATE_TEST_SUITE_P(Buttons, OtherButtons, ::testing::Values(2, 3, 4, 5, 6, 7));

TEST_F(GuiTest, OtherButtonsWhileHeldChangeNothing)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    Press(1);
    Press(3);
    Release(3);
    EXPECT_TRUE(exit.Held());
    EXPECT_EQ(Form().MouseCapture(), &exit);
    Release(1);
    EXPECT_EQ(Form().exitClicks.size(), 1u);
}

struct KeyRow {
    const char* name;
    std::string caption;
    const char* keysym;
    std::vector<const char*> modifiers;
    std::size_t clicks;
};

void PrintTo(const KeyRow& row, std::ostream* os) { *os << row.name; }

class Keys : public GuiTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(Keys, OnlyAltWithTheMarkedCharacterClicks)
{
    const KeyRow& row = GetParam();
    Form().Wide->SetText(row.caption);
    MoveTo(100, 40); // key events go where the pointer is
    e2e::TapKey(row.keysym, row.modifiers);
    gui::Pump();
    EXPECT_EQ(Form().wideClicks.size(), row.clicks);
    for (const auto& seen : Form().wideClicks)
        EXPECT_EQ(seen.sender, Form().Wide);
    EXPECT_TRUE(Form().exitClicks.empty());
    EXPECT_EQ(Form().Wide->State(), TButtonState::bsUp);
}

INSTANTIATE_TEST_SUITE_P(
    Accelerators, Keys,
    ::testing::Values(KeyRow{"AltLower", "&Go", "g", {"Alt_L"}, 1},
                      KeyRow{"AltUpper", "&Go", "G", {"Alt_L", "Shift_L"}, 1},
                      KeyRow{"AltOnALowerMark", "Sa&ve", "V", {"Alt_L", "Shift_L"}, 1},
                      KeyRow{"AltDigit", "Ruf &1", "1", {"Alt_L"}, 1},
                      KeyRow{"LetterAlone", "&Go", "g", {}, 0},
                      KeyRow{"AltUnmarkedLetter", "&Go", "o", {"Alt_L"}, 0},
                      KeyRow{"ControlInsteadOfAlt", "&Go", "g", {"Control_L"}, 0},
                      KeyRow{"DoubledMarksNothing", "R&&D", "d", {"Alt_L"}, 0},
                      KeyRow{"LoneMarkAtTheEnd", "Go&", "o", {"Alt_L"}, 0},
                      KeyRow{"StoredCaptionHasNone", "Meine IP im Internet", "m", {"Alt_L"}, 0},
                      KeyRow{"Return", "&Go", "Return", {}, 0},
                      KeyRow{"Space", "&Go", "space", {}, 0},
                      KeyRow{"Escape", "&Go", "Escape", {}, 0},
                      KeyRow{"Tab", "&Go", "Tab", {}, 0},
                      KeyRow{"ShiftTab", "&Go", "Tab", {"Shift_L"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiTest, KeysLeaveAHeldButtonAlone)
{
    TSpeedButton& exit = *Form().Exit;
    MoveToCentre(exit);
    Press();
    for (const char* key : {"Return", "space", "Escape", "Tab"})
        e2e::TapKey(key);
    gui::Pump();
    EXPECT_TRUE(exit.Held());
    EXPECT_EQ(exit.State(), TButtonState::bsDown);
    Release();
    EXPECT_EQ(Form().exitClicks.size(), 1u);
}

} // namespace
