// The failure report as a user meets it: the lines on standard output, the
// error box read back from the running program's GTK dialog, the answers
// given with real mouse and keyboard input, and the exit statuses.

#include "tests/e2e/harness.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>

using namespace e2e;

namespace {

// Ends in a full stop already, so the box shows it unchanged; a message without one, such as "List
// index (0) out of bounds", gets one added there.
const std::string kResourceMessage =
    "Form resource TForm1 not found. For resourceless forms CreateNew constructor must be used. "
    "See the global variable RequireDerivedFormResource.";
// Starts with its own line breaks, so a test appends it straight to the message.
const std::string kPressLines =
    "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
// Has a colon after HandleException where the line for a first exception has a space, so the two
// cannot be mistaken for each other.
const std::string kAnother =
    "TApplication.HandleException: there was another exception during showing the first exception";

// One "button" line of the probe's report. The position counts from the box window's corner, as
// Answer hands it to ClickAt together with that window.
struct BoxButton {
    std::string stock;
    int response = 0;
    bool isDefault = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// What the dialog probe saw when the box was mapped.
struct Box {
    Window window = 0;
    std::string title;
    std::string text;
    bool error = false;
    bool modal = false;
    // Starts as the opposite of what the tests expect, like error and modal above: a report that
    // lacks the line then fails the test instead of passing by default.
    bool transient = true;
    std::vector<BoxButton> buttons;

    // The reference points into this box's own list, so the Box must outlive it. A missing button
    // throws, which fails the test at once rather than clicking at 0,0.
    const BoxButton& Button(const std::string& stock) const
    {
        for (const BoxButton& b : buttons)
            if (b.stock == stock)
                return b;
        throw std::runtime_error("no button " + stock);
    }
};

// Undoes the escaping that keeps a value on one line: a backslash and n become a line break, and a
// backslash before another character yields that character. Both are consumed together, so two
// backslashes and an n give one backslash and an n, not a line break. A lone backslash at the end
// stays.
std::string Unescaped(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            out += value[i + 1] == 'n' ? '\n' : value[i + 1];
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

Box ParseBox(const std::string& report)
{
    Box box;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Split at the first equals sign, so the value may hold more of them. The line must have
        // one: without it the next substr would start past the end and throw std::out_of_range.
        const std::string key = line.substr(0, line.find('='));
        const std::string value = line.substr(key.size() + 1);
        if (key == "title")
            box.title = Unescaped(value);
        else if (key == "text")
            box.text = Unescaped(value);
        else if (key == "error")
            box.error = value == "1";
        else if (key == "modal")
            box.modal = value == "1";
        else if (key == "transient")
            box.transient = value == "1";
        else if (key == "button") {
            BoxButton b;
            // Split at white space in a fixed order, with isDefault written as 0 or 1. A field
            // that cannot be read makes the stream fail, and those after it keep their defaults.
            std::istringstream fields(value);
            fields >> b.stock >> b.response >> b.isDefault >> b.x >> b.y >> b.width >> b.height;
            box.buttons.push_back(b);
        }
    }
    // Left to right, as the user sees them.
    std::sort(box.buttons.begin(), box.buttons.end(),
              [](const BoxButton& a, const BoxButton& b) { return a.x < b.x; });
    return box;
}

// A run of a program whose message dialogs the probe reports.
class Watched {
public:
    // Builds the probe's path from dir_ while initializing program_, so dir_ has to be declared
    // first. Destruction runs the other way round: the Program goes before the folder its probe
    // writes to.
    explicit Watched(LaunchOptions options)
        : program_(WithProbe(std::move(options), dir_.Path() + "/box"))
    {
    }

    Program& program() { return program_; }
    const TempDir& dir() const { return dir_; }

    // Takes the window from the X server and the rest from the probe's file. The title is also the
    // search key: the program titles its box after its executable, hence the default for copies
    // named Tamrisk and "report_probe" for the probe program.
    Box WaitForBox(const std::string& title = "Tamrisk")
    {
        std::filesystem::remove(dir_.Path() + "/box");
        // The probe's word first: only then is an earlier box surely gone,
        // so that the window found is this box's.
        EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(dir_.Path() + "/box"); }));
        const Window window = WaitForWindow(program_, title);
        Settle();
        Box seen = ParseBox(dir_.Read("box"));
        seen.window = window;
        return seen;
    }

private:
    // Static, because it runs in the constructor's initializer list, before program_ exists. GTK
    // loads the modules named in GTK_MODULES when it starts, so the program under test needs no
    // change to be watched.
    static LaunchOptions WithProbe(LaunchOptions options, const std::string& out)
    {
        options.env.push_back(std::string("GTK_MODULES=") + GTK_DIALOG_PROBE);
        options.env.push_back("GTK_DIALOG_PROBE_OUT=" + out);
        return options;
    }

    TempDir dir_;
    Program program_;
};

// Tamrisk built without its window's description, copied as "Tamrisk".
std::string NoFormCopy(const TempDir& dir, const std::string& name = "Tamrisk")
{
    // The name matters, since the box's title comes from it. It may include a folder, which must
    // exist by then; copy_file does not create one and throws if the target is already there.
    const std::string to = dir.Path() + "/" + name;
    std::filesystem::copy_file(TAMRISK_NOFORM_EXE, to);
    return to;
}

std::vector<std::string> Lines(const std::string& text)
{
    // A final line break adds no empty element, so the result is the same with and without one. A
    // test that cares must look at the text itself.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsAddressLine(const std::string& line)
{
    // Two digits a byte: 16 for a 64-bit build, 8 for a 32-bit one. The width is the test's own,
    // so test and program must have pointers of the same size.
    const std::size_t digits = 2 * sizeof(void*);
    if (line.size() < 3 + digits || line.compare(0, 3, "  $") != 0)
        return false;
    for (std::size_t i = 3; i < 3 + digits; ++i)
        if (!std::isdigit(static_cast<unsigned char>(line[i])) && (line[i] < 'A' || line[i] > 'F'))
            return false;
    // Either the bare address or two spaces and a description after it. Both count, because a
    // frame may have no known name.
    return line.size() == 3 + digits || line.compare(3 + digits, 2, "  ") == 0;
}

// The stack trace that starts at lines[at]: "  Stack trace:" and 1 to 17
// address lines. Returns the index after it.
std::size_t ExpectTrace(const std::vector<std::string>& lines, std::size_t at)
{
    EXPECT_LT(at, lines.size());
    // EXPECT and a plain return, as ASSERT cannot be used in a function that returns a value. The
    // caller gets an index at or past the end and must check it before using it.
    if (at >= lines.size())
        return at;
    EXPECT_EQ(lines[at], "  Stack trace:");
    std::size_t end = at + 1;
    while (end < lines.size() && IsAddressLine(lines[end]))
        ++end;
    // The header is not counted. With the header at 3 and addresses at 4 to 8, end is 9 and 9 - 3
    // - 1 gives 5 frames.
    EXPECT_GE(end - at - 1, 1u);
    EXPECT_LE(end - at - 1, 17u);
    return end;
}

// The hook's lines and the report's for a failed CreateForm; the log ends there.
void ExpectResourceFailureLog(const std::string& out)
{
    const std::vector<std::string> lines = Lines(out);
    // A failed ASSERT leaves this helper alone; the calling test goes on after it.
    ASSERT_GE(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0], "[FORMS] ExceptionOccurred ");
    EXPECT_EQ(lines[1], "  Sender=EResNotFound");
    EXPECT_EQ(lines[2], "  Exception=" + kResourceMessage);
    // The failure is traced twice, once under the hook's three lines and once under the report's
    // line, so the second search starts where the first ended.
    std::size_t next = ExpectTrace(lines, 3);
    ASSERT_LT(next, lines.size()) << out;
    EXPECT_EQ(lines[next], "TApplication.HandleException " + kResourceMessage);
    next = ExpectTrace(lines, next + 1);
    EXPECT_EQ(next, lines.size()) << out;
    // Checked on the raw text, because Lines drops the difference.
    EXPECT_TRUE(out.ends_with("\n"));
}

// Takes the words used in AnswerCase: a button to click, a key to tap, or "close". A word it does
// not know moves the pointer and leaves the box open, so the test would then fail in Wait.
void Answer(const Box& box, const std::string& how)
{
    // Without a window manager the keyboard follows the pointer.
    const Geometry g = WindowGeometry(box.window);
    // Halfway across and four pixels below the top edge, so inside the box whatever its size.
    MovePointer(g.x + g.width / 2, g.y + 4);
    Settle();
    if (how == "ok") {
        const BoxButton& b = box.Button("gtk-ok");
        ClickAt(box.window, b.x + b.width / 2, b.y + b.height / 2);
    } else if (how == "cancel") {
        const BoxButton& b = box.Button("gtk-cancel");
        ClickAt(box.window, b.x + b.width / 2, b.y + b.height / 2);
    } else if (how == "Return" || how == "space" || how == "Escape") {
        TapKey(how.c_str());
    } else if (how == "close") {
        // No window manager runs to offer a close button, so the request it would send is made
        // here.
        SendDelete(box.window);
    }
}

TEST(Report, BoxForAFailedCreateForm)
{
    // Declared before the run, so that the program is gone before the folder with its executable
    // is removed.
    TempDir dir;
    Watched run({.program = NoFormCopy(dir)});
    const Box box = run.WaitForBox();
    EXPECT_EQ(box.title, "Tamrisk");
    EXPECT_EQ(box.text, kResourceMessage + kPressLines);
    EXPECT_TRUE(box.error);
    EXPECT_TRUE(box.modal);
    EXPECT_FALSE(box.transient);
    // ASSERT, since the checks below index the list. ParseBox has sorted it by x, so index 0 is
    // the leftmost button.
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].stock, "gtk-cancel");
    EXPECT_EQ(box.buttons[0].response, -6);
    EXPECT_FALSE(box.buttons[0].isDefault);
    EXPECT_EQ(box.buttons[1].stock, "gtk-ok");
    EXPECT_EQ(box.buttons[1].response, -5);
    EXPECT_TRUE(box.buttons[1].isDefault);
    const std::vector<std::string> type = AtomProperty(box.window, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0], "_NET_WM_WINDOW_TYPE_DIALOG");
    // No main window was made.
    EXPECT_THROW(WaitForWindow(run.program(), "Form1", 200ms), std::runtime_error);
    Answer(box, "ok");
    // OK does not let the program go on here, unlike after a failure raised from the running loop,
    // where the probe continues and ends with 0.
    EXPECT_EQ(run.program().Wait(), 217);
}

struct AnswerCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold letters,
    // digits or underscores.
    const char* name;
    const char* how;
    int status;
};

class BoxAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The status depends on the button and not on how it was reached: Return gives what a click on OK
// gives, Escape and closing the window what a click on Cancel gives. The log must be whole in
// both, though the program ends differently.
TEST_P(BoxAnswer, EndsWithItsStatusAndTheWholeLog)
{
    TempDir dir;
    Watched run({.program = NoFormCopy(dir)});
    const Box box = run.WaitForBox();
    Answer(box, GetParam().how);
    // Waited for before the output is compared, as a running program could still add to it.
    EXPECT_EQ(run.program().Wait(), GetParam().status);
    ExpectResourceFailureLog(run.program().Stdout());
    // GLib and GTK print their warnings here, so an empty stream also shows that the box raised
    // none.
    EXPECT_EQ(run.program().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Report, BoxAnswer,
                         ::testing::Values(AnswerCase{"OkClicked", "ok", 217},
                                           AnswerCase{"OkByReturn", "Return", 217},
                                           AnswerCase{"OkBySpace", "space", 217},
                                           AnswerCase{"CancelClicked", "cancel", 0},
                                           AnswerCase{"Escape", "Escape", 0},
                                           AnswerCase{"WindowManagerClose", "close", 0}),
                         [](const auto& info) { return info.param.name; });

TEST(Report, TitleIsTheFileTheLinkLeadsToWithoutItsExtension)
{
    TempDir dir;
    // Made first, since NoFormCopy copies into it under the name "real/Lookup.bin".
    std::filesystem::create_directory(dir.Path() + "/real");
    const std::string target = NoFormCopy(dir, "real/Lookup.bin");
    const std::string link = dir.Path() + "/Started";
    std::filesystem::create_symlink(target, link);
    Watched run({.program = link});
    // Started through "Started", which leads to "real/Lookup.bin": the title follows the link and
    // drops ".bin", leaving "Lookup". A title taken from argument 0 would be "Started", and no
    // window would be found here.
    const Box box = run.WaitForBox("Lookup");
    EXPECT_EQ(box.title, "Lookup");
    Answer(box, "Escape");
    EXPECT_EQ(run.program().Wait(), 0);
}

TEST(Report, TitleIsErrorWithoutThePathOfTheExecutable)
{
    if (Emulated())
        GTEST_SKIP() << "qemu answers /proc/self/exe itself, /proc or not";
    TempDir dir;
    // No /proc: the system cannot say which file the process runs.
    Watched run({.program = NoFormCopy(dir), .mounts = {{"", "/proc"}}});
    const Box box = run.WaitForBox("Error");
    EXPECT_EQ(box.title, "Error");
    Answer(box, "Escape");
    EXPECT_EQ(run.program().Wait(), 0);
    // The log must not suffer from the missing path: addresses are still listed, and the check
    // accepts them without names.
    ExpectResourceFailureLog(run.program().Stdout());
}

// Argument, Variable and ExistingFile end with the log in the named file; with the other three it
// falls back to standard output.
enum class LogTo { Argument, Variable, MissingFolder, Unopenable, FifoWithoutReader, ExistingFile };

class LogDestination : public ::testing::TestWithParam<LogTo> {};

// Goes through the cases twice: first to set up the destination before the program starts, then,
// once it has ended, to look where the log went.
TEST_P(LogDestination, TakesTheLogWhereItIsNamed)
{
    TempDir dir;
    LaunchOptions options{.program = NoFormCopy(dir)};
    const std::string file = dir.Path() + "/report.log";
    std::string expectedStdoutStart;
    switch (GetParam()) {
    case LogTo::Argument:
        // Given twice to show that the last one counts; the first file must not even be created.
        options.args = {"--debug-log=" + dir.Path() + "/not-this.log", "--debug-log=" + file};
        break;
    case LogTo::Variable:
        // The asterisk is part of the variable's name. A shell could not assign to it, but an
        // environment entry may hold it.
        options.env = {"Tamrisk*_debuglog=" + file};
        break;
    case LogTo::MissingFolder:
        // Unlike a file that fails to open, a missing folder brings no message: the log simply
        // appears on standard output.
        options.args = {"--debug-log=" + dir.Path() + "/missing/report.log"};
        break;
    case LogTo::Unopenable:
        // A folder in the file's place cannot be opened for writing even by root, which a test
        // based on permissions could not promise.
        std::filesystem::create_directory(file);
        options.args = {"--debug-log=" + file};
        expectedStdoutStart = "Cannot open file: " + file + "\n\n";
        break;
    case LogTo::FifoWithoutReader:
        // Nobody ever reads it: opening it must not wait for a reader.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        options.args = {"--debug-log=" + file};
        // Handled as a file that cannot be opened: the message and an empty line come first, then
        // the usual log.
        expectedStdoutStart = "Cannot open file: " + file + "\n\n";
        break;
    case LogTo::ExistingFile:
        dir.Write("report.log", "an earlier run\n");
        // The argument is a relative name, so this also shows that it is taken from the program's
        // working directory.
        options.workingDirectory = dir.Path();
        options.args = {"--debug-log=report.log"};
        break;
    }
    Watched run(std::move(options));
    const Box box = run.WaitForBox();
    Answer(box, "Escape");
    ASSERT_EQ(run.program().Wait(), 0);
    const std::string out = run.program().Stdout();
    switch (GetParam()) {
    case LogTo::Argument:
    case LogTo::Variable:
        EXPECT_EQ(out, "");
        ExpectResourceFailureLog(dir.Read("report.log"));
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/not-this.log"));
        break;
    case LogTo::MissingFolder:
        ExpectResourceFailureLog(out);
        break;
    case LogTo::Unopenable:
    case LogTo::FifoWithoutReader:
        // ASSERT, as the next line cuts off exactly this start and would otherwise compare the
        // wrong part.
        ASSERT_TRUE(out.starts_with(expectedStdoutStart)) << out;
        ExpectResourceFailureLog(out.substr(expectedStdoutStart.size()));
        break;
    case LogTo::ExistingFile: {
        EXPECT_EQ(out, "");
        const std::string log = dir.Read("report.log");
        ASSERT_TRUE(log.starts_with("an earlier run\n")) << log;
        // 15 is the length of "an earlier run" with its line break, 14 + 1. What follows must be a
        // complete log, so the program appends and does not truncate.
        ExpectResourceFailureLog(log.substr(15));
        break;
    }
    }
}

// Without a name function the tests are numbered from 0 in this order, so a new case put in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Report, LogDestination,
                         ::testing::Values(LogTo::Argument, LogTo::Variable, LogTo::MissingFolder, LogTo::Unopenable,
                                           LogTo::FifoWithoutReader, LogTo::ExistingFile));

// "exception at " and the address at the width of a pointer.
std::string ExceptionAtPrefix(const std::string& line)
{
    // The 13 below is the length of "exception at ", so a 64-bit address gives a prefix of 13 + 16
    // = 29 characters. A shorter line comes back whole.
    const std::size_t digits = 2 * sizeof(void*);
    return line.substr(0, 13 + digits);
}

bool IsExceptionAt(const std::string& line)
{
    // Rebuilds the line as a trace line so that the same digit check serves both. The first test
    // also guarantees the 13 characters that substr skips.
    return line.starts_with("exception at ") && IsAddressLine("  $" + line.substr(13));
}

TEST(Report, BeforeInitializeTheTextGoesToStandardOutputWithoutABox)
{
    // Both modes throw straight out of the probe's main, one before Initialize and one after
    // Terminate, and must be reported alike.
    for (const char* mode : {"before-init", "after-terminate"}) {
        Watched run({.program = REPORT_PROBE, .args = {mode}});
        EXPECT_EQ(run.program().Wait(), 217) << mode;
        const std::vector<std::string> lines = Lines(run.program().Stdout());
        ASSERT_GE(lines.size(), 6u) << run.program().Stdout();
        EXPECT_EQ(lines[0], "[FORMS] ExceptionOccurred ");
        EXPECT_EQ(lines[1], "  Sender=EProcess");
        EXPECT_EQ(lines[2], "  Exception=Failed to create pipes");
        std::size_t next = ExpectTrace(lines, 3);
        ASSERT_LT(next + 3, lines.size() + 1) << run.program().Stdout();
        EXPECT_EQ(lines[next], "TApplication.HandleException Failed to create pipes");
        next = ExpectTrace(lines, next + 1);
        // Exactly two lines are left: the address line and the message.
        ASSERT_EQ(next + 2, lines.size()) << run.program().Stdout();
        // The address is cut out first because IsAddressLine accepts nothing but two spaces after
        // the digits, and here a colon follows.
        EXPECT_TRUE(IsExceptionAt(ExceptionAtPrefix(lines[next]))) << lines[next];
        EXPECT_EQ(lines[next].substr(ExceptionAtPrefix(lines[next]).size()), ":");
        EXPECT_EQ(lines[next + 1], "Failed to create pipes.");
        // The probe creates this file when a box is mapped, and nothing here removes it, so its
        // absence means that no box was shown.
        EXPECT_FALSE(std::filesystem::exists(run.dir().Path() + "/box"));
    }
}

TEST(Report, ExceptionThatReachesTheHookWhileTheProgramEndsEndsItAtOnce)
{
    Watched run({.program = REPORT_PROBE, .args = {"while-halting"}});
    EXPECT_EQ(run.program().Wait(), 0);
    // Compared whole: with HaltingProgram set, the hook stops after its first line, with no
    // sender, message or trace, and the status is 0 instead of 217.
    EXPECT_EQ(run.program().Stdout(), "[FORMS] ExceptionOccurred \n");
    EXPECT_FALSE(std::filesystem::exists(run.dir().Path() + "/box"));
}

TEST(Report, StrangeObjectGetsItsLineTraceAndTheExceptionAtText)
{
    Watched run({.program = REPORT_PROBE, .args = {"strange"}});
    // The probe throws the int 42, which has no message to show. The report is given as text,
    // without a box, and the loop goes on to a normal end.
    EXPECT_EQ(run.program().Wait(), 0);
    const std::vector<std::string> lines = Lines(run.program().Stdout());
    ASSERT_GE(lines.size(), 4u) << run.program().Stdout();
    EXPECT_EQ(lines[0], "TApplication.HandleException Strange Exception ");
    const std::size_t next = ExpectTrace(lines, 1);
    ASSERT_EQ(next + 2, lines.size()) << run.program().Stdout();
    // The last character, the full stop, is taken off for the address check and tested on its own
    // below.
    EXPECT_TRUE(IsExceptionAt(lines[next].substr(0, lines[next].size() - 1))) << lines[next];
    EXPECT_TRUE(lines[next].ends_with(".")) << lines[next];
    EXPECT_EQ(lines[next + 1], "went on");
    EXPECT_FALSE(std::filesystem::exists(run.dir().Path() + "/box"));
}

TEST(Report, AbortSaysNothingAndTheProgramGoesOn)
{
    Watched run({.program = REPORT_PROBE, .args = {"abort"}});
    EXPECT_EQ(run.program().Wait(), 0);
    // The probe prints this after its failing callback has returned and flushes the log first, so
    // a line logged for the exception would show up before it.
    EXPECT_EQ(run.program().Stdout(), "went on\n");
    EXPECT_FALSE(std::filesystem::exists(run.dir().Path() + "/box"));
}

TEST(Report, OkGoesOnAfterTheBox)
{
    // The probe has no special case for this word, so it raises its default list error from the
    // loop.
    Watched run({.program = REPORT_PROBE, .args = {"list-error"}});
    const Box box = run.WaitForBox("report_probe");
    // The box adds the full stop; the log line checked below has none.
    EXPECT_EQ(box.text, "List index (0) out of bounds." + kPressLines);
    Answer(box, "ok");
    EXPECT_EQ(run.program().Wait(), 0);
    const std::vector<std::string> lines = Lines(run.program().Stdout());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "TApplication.HandleException List index (0) out of bounds");
    const std::size_t next = ExpectTrace(lines, 1);
    ASSERT_EQ(next + 1, lines.size()) << run.program().Stdout();
    EXPECT_EQ(lines[next], "went on");
}

TEST(Report, SecondExceptionWhileTheBoxIsShownEndsTheProgram)
{
    // The probe's timer raises a second exception after 500 ms, inside the loop that the open box
    // runs. Nobody answers the box, so the program's end comes from that exception.
    Watched run({.program = REPORT_PROBE, .args = {"second"}});
    run.WaitForBox("report_probe");
    EXPECT_EQ(run.program().Wait(), 0);
    const std::vector<std::string> lines = Lines(run.program().Stdout());
    ASSERT_GE(lines.size(), 5u) << run.program().Stdout();
    EXPECT_EQ(lines[0], "TApplication.HandleException List index (0) out of bounds");
    std::size_t next = ExpectTrace(lines, 1);
    ASSERT_LT(next, lines.size());
    EXPECT_EQ(lines[next], kAnother);
    // The second exception's own trace: raised in the probe, inside the box.
    ASSERT_LT(next + 2, lines.size());
    // After the line for the second exception come the trace's header and then its innermost
    // frame, so next + 2 must name the probe's own source file.
    EXPECT_TRUE(lines[next + 2].ends_with("report_probe.cpp")) << lines[next + 2];
#if !defined(__arm__)
    // Debian's armhf GLib and GTK carry no unwind tables: there a trace ends
    // at the first of their frames.
    EXPECT_NE(run.program().Stdout().find("gtk_dialog_run", run.program().Stdout().find(kAnother)),
              std::string::npos);
#endif
    // The log ends with this trace. No "went on" follows, as the callback that showed the box
    // never returned to schedule it.
    next = ExpectTrace(lines, next + 1);
    EXPECT_EQ(next, lines.size()) << run.program().Stdout();
}

TEST(Report, ExceptionRaisedInsideTheReportIsASecondException)
{
    // Here showing the box is itself what throws. The first exception is already logged with its
    // trace by then, so both are found, in the order they were raised.
    Watched run({.program = REPORT_PROBE, .args = {"raise-in-report"}});
    EXPECT_EQ(run.program().Wait(), 0);
    const std::vector<std::string> lines = Lines(run.program().Stdout());
    ASSERT_GE(lines.size(), 5u) << run.program().Stdout();
    EXPECT_EQ(lines[0], "TApplication.HandleException List index (0) out of bounds");
    std::size_t next = ExpectTrace(lines, 1);
    ASSERT_LT(next, lines.size());
    EXPECT_EQ(lines[next], kAnother);
    next = ExpectTrace(lines, next + 1);
    EXPECT_EQ(next, lines.size()) << run.program().Stdout();
    EXPECT_EQ(run.program().Stderr(), "");
}

struct MessageCase {
    const char* name;
    // In the encoding of the case's locale, while firstLine is UTF-8, which is what GTK shows.
    std::string message;
    std::string firstLine; // as the box shows it
    std::string locale = "C.UTF-8";
};

class MessageText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageText, BoxShowsItAndTheLogKeepsItAsRaised)
{
    // LOCPATH makes glibc look for locales in the tests' own folder, so the Latin-1 case does not
    // depend on what the machine has installed. LC_ALL overrides the other locale variables.
    const MessageCase& c = GetParam();
    Watched run({.program = REPORT_PROBE,
                 .args = {"message", c.message},
                 .env = {"LOCPATH=" TAMRISK_TEST_LOCALES, "LC_ALL=" + c.locale}});
    const Box box = run.WaitForBox("report_probe");
    EXPECT_EQ(box.text, c.firstLine + kPressLines);
    Answer(box, "ok");
    EXPECT_EQ(run.program().Wait(), 0);
    const std::string out = run.program().Stdout();
    // The bytes as raised, with no added full stop and no conversion: the Latin-1 E9 stays a
    // single byte here although the box shows C3 A9.
    EXPECT_TRUE(out.starts_with("TApplication.HandleException " + c.message + "\n  Stack trace:\n")) << out;
    EXPECT_TRUE(out.ends_with("\nwent on\n")) << out;
}

// The rules for the box's text, by example: a full stop is added unless the message has one or is
// empty; markup is shown literally; Latin-1 is converted to UTF-8, so E9 becomes C3 A9; in a UTF-8
// locale the invalid bytes E9, 80 and F8 become one question mark apiece.
INSTANTIATE_TEST_SUITE_P(
    Report, MessageText,
    ::testing::Values(
        MessageCase{"EndsInAFullStop", "Failed to Fork process.", "Failed to Fork process."},
        MessageCase{"EndsInAQuote", "Executable not found: \"/usr/bin/curl\"",
                    "Executable not found: \"/usr/bin/curl\"."},
        MessageCase{"Empty", "", ""},
        MessageCase{"Markup", "<b>a & b</b> &amp; <i", "<b>a & b</b> &amp; <i."},
        MessageCase{"Latin1InALatin1Locale", "caf\xE9 f\xFCr", "caf\xC3\xA9 f\xC3\xBCr.", "en_US.ISO-8859-1"},
        MessageCase{"InvalidUtf8InAUtf8Locale", "caf\xE9 \x80\xF8 ok", "caf? ?? ok."}),
    [](const auto& info) { return info.param.name; });

// The lookup's commonest failure: the client writes nothing. Enable once
// the lookup raises (GetIPEx is still empty on this branch).
class CommonestFailure : public ::testing::Test {
protected:
    // sbGetIP's middle, in client coordinates, where the stored window puts it.
    static inline const int kGetIPX = StoredBounds("sbGetIP").CentreX();
    static inline const int kGetIPY = StoredBounds("sbGetIP").CentreY();

    LaunchOptions WithSilentClient()
    {
        const std::string curl = dir_.Write("curl", "#!/bin/sh\nexit 0\n", 0755);
        return {.mounts = {{curl, "/usr/bin/curl"}}};
    }

    // Belongs to the fixture and so outlives the run in the test's body, which has the script
    // mounted.
    TempDir dir_;
};

TEST_F(CommonestFailure, ReportedThenOkGoesOnAndCancelEnds)
{
    Watched run(WithSilentClient());
    const Window window = WaitForWindow(run.program());
    Settle();
    // Taken before the pointer is on the button, so that it can be compared once the pointer has
    // been moved away again.
    const Snapshot before(window);

    ClickAt(window, kGetIPX, kGetIPY);
    Box box = run.WaitForBox();
    EXPECT_EQ(box.title, "Tamrisk");
    EXPECT_TRUE(box.error);
    EXPECT_EQ(box.text, "List index (0) out of bounds." + kPressLines);
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_TRUE(box.Button("gtk-ok").isDefault);

    Answer(box, "ok");
    Settle();
    // The caption is what it was: the window looks as before the click
    // once the pointer has left it.
    MovePointer(0, 0);
    Settle(300ms);
    // Whole windows are compared, so a changed caption or a button left drawn as pressed would
    // both show.
    EXPECT_TRUE(Snapshot(window) == before);

    // The next click runs a new lookup, and its failure a new report.
    ClickAt(window, kGetIPX, kGetIPY);
    box = run.WaitForBox();
    Answer(box, "Return");
    ClickAt(window, kGetIPX, kGetIPY);
    box = run.WaitForBox();
    Answer(box, "cancel");
    // The same error ends the program after Cancel, whereas OK and Return let it go on to the next
    // click.
    EXPECT_EQ(run.program().Wait(), 0);

    const std::vector<std::string> lines = Lines(run.program().Stdout());
    std::size_t at = 0;
    // Three clicks made three reports, one after another; at is the index of the current report's
    // first line.
    for (int report = 0; report < 3; ++report) {
        ASSERT_LT(at, lines.size()) << run.program().Stdout();
        EXPECT_EQ(lines[at], "TApplication.HandleException List index (0) out of bounds");
        const std::size_t end = ExpectTrace(lines, at + 1);
        bool named = false;
        // at is the report's line and at + 1 the trace's header, so the addresses start at at + 2.
        // One line must hold the method, a line number and the file together.
        for (std::size_t i = at + 2; i < end; ++i)
            named = named || (lines[i].find("  TForm1::GetIPEx()") != std::string::npos
                              && lines[i].find(",  line ") != std::string::npos && lines[i].ends_with("main.cpp"));
        EXPECT_TRUE(named) << "no line names TForm1::GetIPEx with its line and file";
        // The next report begins where this trace ended, so a stray line between two reports fails
        // the check of its first line.
        at = end;
    }
    // Nothing follows the third report: Cancel ends the program without a further word.
    EXPECT_EQ(at, lines.size()) << run.program().Stdout();
}

} // namespace
