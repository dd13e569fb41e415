/*
 * Runs the widgets inside the test process on a private X server and drives them with real pointer
 * input. StartPlatform brings up the log writer, the server and GTK in that order, and each
 * fixture then builds and shows one form and waits until it is painted. Input helpers pump events
 * after sending input, so the widgets have handled it before the test looks. GLib warnings gather
 * in one locked list, which TearDown checks.
 */
#include "tests/gui/gui.h"

#include "widgets/application.h"
#include "widgets/description.h"

#include <mutex>
#include <thread>

// Last: Xlib's macros would spoil the headers above.
#include <gdk/gdkx.h>

namespace gui {

namespace {

std::mutex warningsMutex;
std::vector<std::string> warnings;

GLogWriterOutput RecordWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::string text;
        // A negative length marks a NUL-terminated value. A warning whose MESSAGE has another form
        // is still recorded, as an empty string, so it fails the test all the same.
        for (gsize i = 0; i < count; ++i)
            if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].length < 0)
                text = static_cast<const char*>(fields[i].value);
        std::lock_guard lock(warningsMutex);
        warnings.push_back(text);
    }
    return g_log_writer_default(level, fields, count, data);
}

const TPublishedClass& Published()
{
    static const TPublishedClass published{
        // The program's own stored window, its names bound to the probe's.
        "TForm1",
        {PublishedField("sbGetIP", &TProbe::Wide), PublishedField("sbExit", &TProbe::Exit)},
        {PublishedMethod("sbGetIPClick", &TProbe::WideClick), PublishedMethod("sbExitClick", &TProbe::ExitClick)},
    };
    return published;
}


} // namespace

void StartPlatform()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // GLib accepts a log writer only once per process, and setting it first also catches what
        // start-up logs.
        g_log_set_writer_func(&RecordWarnings, nullptr, nullptr);
        e2e::XServer::Get(); // our own display, in DISPLAY
        static char name[] = "gui-test";
        static char* args[] = {name, nullptr};
        int argc = 1;
        char** argv = args;
        InitializePlatform(argc, argv);
    });
}

void Pump()
{
    e2e::Settle(0ms);
    GdkDisplay* display = gdk_display_get_default();
    // Painting and event handlers can send requests that bring new events, so one pass may not be
    // enough; each sync has the server work through everything sent so far before the queue is
    // drained.
    for (int round = 0; round < 3; ++round) {
        gdk_display_sync(display);
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        gdk_window_process_all_updates();
    }
    gdk_display_sync(display);
}

bool PumpUntil(const std::function<bool()>& condition, e2e::Clock::duration timeout)
{
    const auto deadline = e2e::Clock::now() + timeout;
    for (;;) {
        Pump();
        // Tested before the deadline, so even a zero timeout gets one pump and one check.
        if (condition())
            return true;
        if (e2e::Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::vector<std::string> TakeWarnings()
{
    std::lock_guard lock(warningsMutex);
    return std::exchange(warnings, {});
}

void TProbe::WideClick(TObject* Sender)
{
    wideClicks.push_back({Sender, Wide->State(), Wide->Held()});
}

void TProbe::ExitClick(TObject* Sender)
{
    exitClicks.push_back({Sender, Exit->State(), Exit->Held()});
}

void GuiTest::SetUp()
{
    StartPlatform();
    MoveAway();
    form_ = std::make_unique<TProbe>(nullptr);
    ReadDescription(*form_, Published(), e2e::StoredDescription());
    form_->HandleNeeded();
    // Connected before Show, so that the first expose is counted; the wait below depends on it.
    g_signal_connect(form_->ClientWidget(), "expose-event", G_CALLBACK(CountExpose), this);
    form_->Show();
    ASSERT_TRUE(PumpUntil([this] {
        GdkWindow* window = form_->ClientWidget()->window;
        return window && gdk_window_is_viewable(window) && exposes_ > 0;
    }));
    // Drops what start-up logged, so TearDown judges only what came after.
    TakeWarnings();
}

void GuiTest::TearDown()
{
    Pump();
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{});
    form_.reset();
    Pump();
}

gboolean GuiTest::CountExpose(GtkWidget*, GdkEventExpose*, gpointer self)
{
    ++static_cast<GuiTest*>(self)->exposes_;
    // FALSE lets the widget's other expose handlers run, so painting goes on.
    return FALSE;
}

e2e::Window GuiTest::Xid() const
{
    return GDK_WINDOW_XID(form_->ClientWidget()->window);
}

void GuiTest::MoveTo(int x, int y)
{
    int originX = 0;
    int originY = 0;
    // The pointer moves in root coordinates: with the client area at (100, 50), point (10, 20)
    // becomes (110, 70).
    gdk_window_get_origin(form_->ClientWidget()->window, &originX, &originY);
    e2e::MovePointer(originX + x, originY + y);
    Pump();
}

void GuiTest::MoveToCentre(const TControl& control, int dx, int dy)
{
    MoveTo(control.Left() + control.Width() / 2 + dx, control.Top() + control.Height() / 2 + dy);
}

void GuiTest::MoveAway()
{
    e2e::MovePointer(1, 1);
    if (form_)
        Pump();
}

void GuiTest::Press(int button)
{
    e2e::PressButton(button);
    Pump();
}

void GuiTest::Release(int button)
{
    e2e::ReleaseButton(button);
    Pump();
}

std::unique_ptr<e2e::Snapshot> GuiTest::Shot(const GdkRectangle& rect)
{
    Pump();
    return std::make_unique<e2e::Snapshot>(Xid(), rect.x, rect.y, rect.width, rect.height);
}

void GuiTest::Resize(int width, int height)
{
    gtk_window_resize(GTK_WINDOW(form_->WindowWidget()), width, height);
    // The new size arrives only with later events, so wait for the allocation to match.
    ASSERT_TRUE(PumpUntil([&] {
        const GtkAllocation& a = form_->ClientWidget()->allocation;
        return a.width == width && a.height == height;
    }));
    Pump();
}

unsigned long GuiTest::Background() const
{
    const GdkColor& c = gtk_widget_get_style(form_->ClientWidget())->bg[GTK_STATE_NORMAL];
    // GdkColor channels have 16 bits; the high byte is kept, so red 0xd4d4 gives 0xd40000.
    return (static_cast<unsigned long>(c.red >> 8) << 16) | (static_cast<unsigned long>(c.green >> 8) << 8)
           | (c.blue >> 8);
}

} // namespace gui
