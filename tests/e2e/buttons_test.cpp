// The program's buttons as a user meets them: "X" closes the window only
// when a left press on it is released on it.

#include "harness.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// sbExit in client coordinates.
constexpr int kExitLeft = 168;
constexpr int kExitTop = 8;
constexpr int kExitWidth = 146;
constexpr int kExitHeight = 71;
constexpr int kExitX = kExitLeft + kExitWidth / 2;
constexpr int kExitY = kExitTop + kExitHeight / 2;

class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        MovePointer(1, 1);
        window_ = WaitForWindow(program_);
        origin_ = WindowGeometry(window_);
        Settle();
    }

    void MoveTo(int x, int y)
    {
        MovePointer(origin_.x + x, origin_.y + y);
        Settle(100ms);
    }

    std::unique_ptr<Snapshot> ExitFace() const
    {
        return std::make_unique<Snapshot>(window_, kExitLeft, kExitTop, kExitWidth, kExitHeight);
    }

    Program program_{{}};
    Window window_ = 0;
    Geometry origin_{};
};

TEST_F(Buttons, ExitReleasedBesideItStaysOpenAndReleasedOnItEnds)
{
    MoveTo(kExitX, kExitY);
    const auto hot = ExitFace();
    PressButton(1);
    Settle(100ms);
    const auto pressed = ExitFace();
    EXPECT_FALSE(*pressed == *hot) << "not drawn pressed";
    MoveTo(100, 40);
    EXPECT_TRUE(*ExitFace() == *hot) << "still drawn pressed with the pointer off it";
    ReleaseButton(1);
    Settle(300ms);
    EXPECT_TRUE(program_.Running());

    MoveTo(kExitX, kExitY);
    PressButton(1);
    Settle(100ms);
    MoveTo(kExitLeft - 5, kExitY);
    MoveTo(kExitLeft + 3, kExitY);
    EXPECT_TRUE(*ExitFace() == *pressed) << "not drawn pressed again";
    ReleaseButton(1);
    EXPECT_EQ(program_.Wait(), 0);
    EXPECT_EQ(program_.Stdout(), "");
}

TEST_F(Buttons, OtherButtonsWheelAndKeysDoNothing)
{
    MoveTo(kExitX, kExitY);
    const auto hot = ExitFace();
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
    MoveTo(kExitLeft + kExitWidth - 1, kExitTop);
    EXPECT_TRUE(*ExitFace() == *hot);
    SendDelete(window_);
    EXPECT_EQ(program_.Wait(), 0);
}

} // namespace
