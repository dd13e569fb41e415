#pragma once
// In-process GUI tests: GTK and the widgets in this process, its own Xvfb,
// real input through XTest, pixels read back from the X server.

#include "tests/e2e/harness.h"
#include "widgets/forms.h"
#include "widgets/speedbutton.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace gui {

using namespace std::chrono_literals;

// Brings up this process's X server, GTK and the widgets, once.
void StartPlatform();

// Lets GTK take all that the X server has for it and paint what is due,
// then waits until the server has drawn it.
void Pump();
// Pumps until the condition holds; false when it did not in time.
bool PumpUntil(const std::function<bool()>& condition, e2e::Clock::duration timeout = e2e::Patience());

// The GLib messages of level warning or worse seen since the last call.
std::vector<std::string> TakeWarnings();

// A form with two buttons where the program has its own, counting clicks.
class TProbe : public TForm {
public:
    using TForm::TForm;
    TSpeedButton* Wide = nullptr;
    TSpeedButton* Exit = nullptr;
    struct Seen {
        TObject* sender;
        TButtonState state;
        bool held;
    };
    std::vector<Seen> wideClicks;
    std::vector<Seen> exitClicks;
    void WideClick(TObject* Sender);
    void ExitClick(TObject* Sender);
};

// Sets up the process's X server and GTK once, then one shown probe form
// per test; every test fails on a GLib warning.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TProbe& Form() { return *form_; }
    e2e::Window Xid() const;
    // Input at a point of the client area.
    void MoveTo(int x, int y);
    void MoveToCentre(const TControl& control, int dx = 0, int dy = 0);
    void MoveAway(); // off the window
    void Press(int button = 1);
    void Release(int button = 1);
    // The pixels of a rectangle of the client area.
    std::unique_ptr<e2e::Snapshot> Shot(const GdkRectangle& rect);
    std::unique_ptr<e2e::Snapshot> Shot(const TControl& control) { return Shot(control.BoundsRect()); }
    void Resize(int width, int height);
    int Exposes() const { return exposes_; }
    // The client area's background colour, as 0xRRGGBB.
    unsigned long Background() const;

private:
    static gboolean CountExpose(GtkWidget*, GdkEventExpose*, gpointer self);
    std::unique_ptr<TProbe> form_;
    int exposes_ = 0;
};

} // namespace gui
