// Starting the program, its window, and the ways of closing it, as a user
// meets them.

#include "tests/e2e/harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace e2e;

namespace {

// sbExit's middle, in client coordinates, where the stored window puts it.
const int kExitX = StoredBounds("sbExit").CentreX();
const int kExitY = StoredBounds("sbExit").CentreY();

// The client area at the stored place and size.
void ExpectStoredGeometry(Window window)
{
    const Geometry g = WindowGeometry(window);
    EXPECT_EQ(g.x, 263);
    EXPECT_EQ(g.y, 164);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 149);
}

TEST(Startup, WindowMapsAtItsStoredPlaceAndSize)
{
    Program program({});
    const Window window = WaitForWindow(program);
    ExpectStoredGeometry(window);
    EXPECT_EQ(WindowTitle(window), "Form1");

    // flags, functions, decorations, input mode, status
    const std::vector<long> hints = CardinalProperty(window, "_MOTIF_WM_HINTS");
    // An ASSERT leaves the test at once, so a short or absent property is reported here and the
    // indexing below stays in range.
    ASSERT_GE(hints.size(), 3u);
    EXPECT_EQ(hints[1], 0x3E);
    EXPECT_EQ(hints[2], 0x7E);

    // An entry in the task bar: nothing asks to skip it.
    for (const std::string& state : AtomProperty(window, "_NET_WM_STATE"))
        EXPECT_NE(state, "_NET_WM_STATE_SKIP_TASKBAR");
    const std::vector<std::string> type = AtomProperty(window, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0], "_NET_WM_WINDOW_TYPE_NORMAL");

    // The icon list: the 16-pixel image, then the 128-pixel one.
    const std::vector<long> icon = CardinalProperty(window, "_NET_WM_ICON");
    // Each image is a width, a height and then its pixels row by row, one element each: 2 + 256 +
    // 2 + 16384 = 16644 elements, with the second image's header at 258 and 259.
    ASSERT_EQ(icon.size(), 2 + 16 * 16 + 2 + 128 * 128u);
    EXPECT_EQ(icon[0], 16);
    EXPECT_EQ(icon[1], 16);
    EXPECT_EQ(icon[2 + 16 * 16], 128);
    EXPECT_EQ(icon[3 + 16 * 16], 128);
    // The disc's middle is opaque, a corner clear.
    const auto argb = [&](std::size_t base, int size, int x, int y) {
        // base is the index of an image's width element. For (8, 3) in the small image this reads
        // icon[0 + 2 + 3 * 16 + 8] = icon[58]. The mask keeps the low 32 bits, because a long may
        // be wider and sign-extended; without it, the shift by 24 would not leave the alpha byte
        // alone.
        return static_cast<unsigned long>(icon[base + 2 + static_cast<std::size_t>(y * size + x)]) & 0xFFFFFFFFu;
    };
    EXPECT_EQ(argb(0, 16, 0, 0) >> 24, 0u);
    EXPECT_EQ(argb(0, 16, 8, 3) >> 24, 0xFFu);
    EXPECT_EQ(argb(2 + 16 * 16, 128, 64, 20) >> 24, 0xFFu);

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
}

// Two ways of closing, each in two timings: the AtOnce values act as soon as the window is found,
// the others let the program settle first.
enum class CloseBy { ExitButton, WindowManager, ExitButtonAtOnce, WindowManagerAtOnce };

class Closing : public ::testing::TestWithParam<CloseBy> {};

// Runs once for each CloseBy value; whichever way and timing, the exit status and both output
// streams must come out the same.
TEST_P(Closing, EndsWithStatusZeroSayingNothing)
{
    Program program({});
    const Window window = WaitForWindow(program);
    const CloseBy how = GetParam();
    if (how == CloseBy::ExitButton || how == CloseBy::WindowManager)
        Settle(300ms);
    if (how == CloseBy::ExitButton || how == CloseBy::ExitButtonAtOnce)
        ClickAt(window, kExitX, kExitY);
    else
        SendDelete(window);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing,
                         ::testing::Values(CloseBy::ExitButton, CloseBy::WindowManager, CloseBy::ExitButtonAtOnce,
                                           CloseBy::WindowManagerAtOnce));

TEST(Startup, GtkOptionsAndStrayArgumentsChangeNothing)
{
    // These stand for an option GTK itself knows, a bare word and two options made up for the
    // test. Standard error is left unchecked here.
    Program program({.args = {"--sync", "stray", "--another=1", "-x"}});
    const Window window = WaitForWindow(program);
    ExpectStoredGeometry(window);
    SendDelete(window);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
}

TEST(Startup, WithoutDisplayGtkSpeaksAndEnds)
{
    // The first round adds no DISPLAY entry to the environment, the second adds DISPLAY=:4242;
    // both must end with status 1 and GTK's message on standard error.
    for (const std::string& display : {std::string(), std::string(":4242")}) {
        // Built anew in each round, since it is moved into the Program below.
        LaunchOptions options{.withDisplay = false};
        if (!display.empty())
            options.env.push_back("DISPLAY=" + display);
        Program program(std::move(options));
        EXPECT_EQ(program.Wait(), 1) << "DISPLAY=" << display;
        EXPECT_EQ(program.Stdout(), "");
        EXPECT_NE(program.Stderr().find("cannot open display"), std::string::npos) << program.Stderr();
    }
}

TEST(Startup, OverlayScrollbarsAreOffBeforeGtkInitialises)
{
    // Declared before the Program, so it is destroyed after it and the folder outlasts the process
    // that writes there.
    TempDir dir;
    const std::string out = dir.Path() + "/seen";
    // The program inherits the value 1. GTK loads the modules named in GTK_MODULES while it
    // initialises, so what the probe records shows the variable as it stood by then.
    Program program({.env = {"LIBOVERLAY_SCROLLBAR=1", std::string("GTK_MODULES=") + GTK_ENV_PROBE,
                             "GTK_ENV_PROBE_OUT=" + out}});
    const Window window = WaitForWindow(program);
    // Read only after the window has appeared, which GTK's initialisation must precede. A 0 means
    // that the inherited 1 was replaced in time.
    EXPECT_EQ(dir.Read("seen"), "0");
    SendDelete(window);
    EXPECT_EQ(program.Wait(), 0);
}

// The program copied alone into a folder of its own, so that a resource file
// can lie beside it.
std::string CopyProgram(const TempDir& dir, const char* from = TAMRISK_EXE)
{
    const std::string to = dir.Path() + "/Tamrisk";
    // Throws if the target already exists, so each test needs a fresh folder for its copy.
    std::filesystem::copy_file(from, to);
    return to;
}

TEST(Startup, ResourceFileBesideTheProgramStylesTheWindow)
{
    TempDir dir;
    const std::string copy = CopyProgram(dir);
    // Written before the program starts, beside the copy and with the same base name, Tamrisk.
    // Pure red makes the style easy to recognise in the pixels below.
    dir.Write("Tamrisk.gtkrc", "style \"red\" { bg[NORMAL] = \"#FF0000\" }\nwidget_class \"*\" style \"red\"\n");
    Program program({.program = copy});
    const Window window = WaitForWindow(program);
    // A mapped window may not be painted yet, and the snapshot is taken only once.
    Settle();
    Snapshot snapshot(window);
    EXPECT_EQ(snapshot.Pixel(1, 1), 0xFF0000u);   // the client area's corner
    EXPECT_EQ(snapshot.Pixel(100, 40), 0xFF0000u); // left of "X"
    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
}

// The counterpart of the test above: the same copy in a folder without the resource file must not
// show red, which ties the red there to that file.
TEST(Startup, WithoutResourceFileTheDefaultLookAndTheCopyStillWorks)
{
    TempDir dir;
    const std::string copy = CopyProgram(dir);
    Program program({.program = copy});
    const Window window = WaitForWindow(program);
    Settle();
    Snapshot snapshot(window);
    EXPECT_NE(snapshot.Pixel(1, 1), 0xFF0000u);
    // Its icon came from inside it.
    EXPECT_FALSE(CardinalProperty(window, "_NET_WM_ICON").empty());
    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(Startup, WithoutDescriptionNoWindowAndTheResourceFailure)
{
    Program program({.program = TAMRISK_NOFORM_EXE});
    // The failure's error box, answered with OK from the keyboard.
    const Window box = WaitForWindow(program, "Tamrisk-noform");
    const Geometry g = WindowGeometry(box);
    // When the X focus follows the pointer, key presses go to the window beneath it, so the
    // pointer is put inside the box, near its top edge, before Return is tapped.
    MovePointer(g.x + g.width / 2, g.y + 4);
    Settle();
    TapKey("Return");
    EXPECT_EQ(program.Wait(), 217);
    EXPECT_NE(program.Stdout().find("Form resource TForm1 not found. For resourceless forms CreateNew "
                                    "constructor must be used. See the global variable "
                                    "RequireDerivedFormResource."),
              std::string::npos)
        << program.Stdout();
}

TEST(Startup, WithoutIconNoIconAndNothingSaid)
{
    Program program({.program = TAMRISK_NOICON_EXE});
    const Window window = WaitForWindow(program);
    EXPECT_TRUE(CardinalProperty(window, "_NET_WM_ICON").empty());
    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
    EXPECT_EQ(program.Stderr(), "");
}

// utime + stime, and the times the process went to sleep.
std::pair<long, long> Activity(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The second field is the command name in parentheses, which may itself hold spaces or
    // parentheses. Cutting after the last ')' and the space behind it makes the text start at
    // field 3.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // i is the field's number as proc(5) counts them; 14 is utime and 15 stime, both in clock
    // ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long switches = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            switches = std::stol(line.substr(line.find(':') + 1));
    return {ticks, switches};
}

TEST(Startup, IdleProgramSleepsWithoutTimers)
{
    Program program({});
    const Window window = WaitForWindow(program);
    // Its start is over once it has spent no processor time for a while: on
    // a cold machine the first paint may still be loading fonts.
    ASSERT_TRUE(Eventually(
        [&] {
            // Two readings half a second apart must agree; otherwise Eventually tries again, for
            // as long as its patience lasts.
            const long ticks = Activity(program.Pid()).first;
            std::this_thread::sleep_for(500ms);
            return Activity(program.Pid()).first == ticks;
        },
        Patience(60s)));
    const auto before = Activity(program.Pid());
    std::this_thread::sleep_for(2s);
    // Both counters must stand still over the two seconds. The second is the finer test: a timer
    // may use too little processor time to add a tick, yet each time the process wakes and sleeps
    // again adds a voluntary switch.
    const auto after = Activity(program.Pid());
    EXPECT_EQ(after.first, before.first) << "processor time while idle";
    EXPECT_EQ(after.second, before.second) << "woke up while idle";
    SendDelete(window);
    EXPECT_EQ(program.Wait(), 0);
}

} // namespace
