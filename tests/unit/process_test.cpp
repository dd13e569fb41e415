#include "tests/unit/line_cases.h"
#include "tests/unit/test_support.h"

#include "runtime/exceptions.h"
#include "runtime/process.h"
#include "runtime/sysutils.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

// This test program's own fork stands in front of the C library's, so that
// a test can make it fail; otherwise it hands over to the real one.
std::atomic<bool> g_failFork{false};

// Fails with EAGAIN while g_failFork is set, as a real fork does when the system is short of
// processes. It has C linkage and the library's own signature, so that calls to fork bind to it.
extern "C" pid_t fork() noexcept
{
    if (g_failFork.load()) {
        errno = EAGAIN;
        return -1;
    }
    using Fork = pid_t (*)();
    // RTLD_NEXT finds the next definition after this one in load order; calling fork by name would
    // enter this function again without end. The static keeps the lookup to a single time.
    static const auto real = reinterpret_cast<Fork>(::dlsym(RTLD_NEXT, "fork"));
    return real();
}

namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::ScopedEnv;

// Runs the client to its end as a caller of TProcess does: starts it,
// closes its input at once, takes in its output and waits, then cuts the
// output into lines.
TStringList RunToItsEnd(TProcess& process)
{
    TStringList lines;
    // The options must be set before Execute, because they decide whether the child gets pipes at
    // all.
    process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
    process.Execute();
    // Closing the input comes before the take-in: a client that reads its input to the end would
    // otherwise wait for more while this side waits for the client.
    process.CloseInput();
    process.TakeInOutput();
    lines.LoadFromStream(*process.Output());
    return lines;
}

// A running child would make waitpid return 0, and an ended one its process id, so only -1 with
// ECHILD proves that none is left. The call reaps a zombie if it finds one, so a second call could
// then give true.
bool NoChildLeft()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// The process object goes at the return, and its pipe ends with it; the lines are a list of their
// own and outlive it.
TStringList RunWith(const std::string& executable, const std::vector<std::string>& parameters = {})
{
    TProcess process;
    process.SetExecutable(executable);
    for (const auto& parameter : parameters)
        process.Parameters().Add(parameter);
    return RunToItsEnd(process);
}

// Options ---------------------------------------------------------------------

struct OptionCase {
    const char* name;
    std::vector<TProcessOption> given;
    std::vector<TProcessOption> stored;
};

TProcessOptions SetOf(const std::vector<TProcessOption>& options)
{
    TProcessOptions set;
    for (TProcessOption option : options)
        set = set + option;
    return set;
}

class ProcessOptionsSetter : public testing::TestWithParam<OptionCase> {};

TEST_P(ProcessOptionsSetter, StoresWhatItsRulesLeave)
{
    TProcess process;
    process.SetOptions(SetOf(GetParam().given));
    EXPECT_TRUE(process.Options() == SetOf(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Rules, ProcessOptionsSetter,
    testing::Values(
        OptionCase{"WaitAndPipesKept", {poWaitOnExit, poUsePipes}, {poWaitOnExit, poUsePipes}},
        OptionCase{"NoConsoleAloneKept", {poNoConsole}, {poNoConsole}},
        OptionCase{"NewConsoleDropsNoConsole", {poNewConsole, poNoConsole}, {poNewConsole}},
        OptionCase{"RunSuspendedDropsWaitOnExit", {poRunSuspended, poWaitOnExit, poUsePipes},
                   {poRunSuspended, poUsePipes}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, StartsWithNothingSetAndNothingRunning)
{
    TProcess process;
    EXPECT_EQ(process.Executable(), "");
    EXPECT_EQ(process.Parameters().Count(), 0);
    EXPECT_TRUE(process.Options() == TProcessOptions{});
    EXPECT_EQ(process.Input(), nullptr);
    EXPECT_EQ(process.Output(), nullptr);
    EXPECT_EQ(process.Stderr(), nullptr);
    EXPECT_FALSE(process.Running());
    EXPECT_EQ(process.ProcessID(), 0);
}

// What the child is given ------------------------------------------------------

TEST(ProcessStart, PassesTheArgumentsUnchangedWithNoShell)
{
    const std::vector<std::string> parameters{
        "checkip.amazonaws.com", "", "two words", "*", "$HOME", "a\"b'c\\", "new\nline", "\xff\x01;|&"};
    const TStringList lines = RunWith(STANDIN_ARGS, parameters);
    // The report has two lines before the parameters: the path of the program and argument zero.
    // Parameter i is therefore on line i + 2. The arguments come back in hex, so that the one
    // holding a newline still takes up a single line.
    ASSERT_EQ(lines.Count(), static_cast<int>(parameters.size()) + 2);
    EXPECT_EQ(lines.Get(1), Hex(STANDIN_ARGS));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(lines.Get(static_cast<int>(i) + 2), Hex(parameters[i])) << "argument " << i + 1;
}

TEST(ProcessStart, StandardInputIsAtEndOfFileAtOnce)
{
    EXPECT_EQ(RunWith(STANDIN_REPORT, {"stdin"}).Get(0), "eof");
}

TEST(ProcessStart, ChildRunsInTheProgramsWorkingDirectory)
{
    test::TempDir dir;
    test::ScopedCwd cwd(dir.Path());
    // The path is made canonical because the child reports its working directory with symbolic
    // links resolved, and the temporary folder may lie behind one.
    EXPECT_EQ(RunWith(STANDIN_REPORT, {"cwd"}).Get(0), fs::canonical(dir.Path()).string());
}

TEST(ProcessStart, ChildGetsTheProgramsEnvironment)
{
    ScopedEnv probe("TAMRISK_PROBE", "a value = with  spaces");
    EXPECT_EQ(RunWith(STANDIN_REPORT, {"env", "TAMRISK_PROBE"}).Get(0), "a value = with  spaces");
}

// Lists the descriptors above 2 that an exec would pass on. The one that reads the folder shows up
// in its own listing, but it is close-on-exec and so drops out. Sorting by number gives the order
// of the child's report, since the folder's order is not guaranteed.
std::vector<int> InheritableTestFds()
{
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0)
            fds.push_back(fd);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

TEST(ProcessStart, ChildInheritsOnlyItsThreeStandardStreams)
{
    // A first run still holds its pipe ends while the second starts.
    ScopedEnv sleep("STANDIN_SLEEP_MS", "300");
    TProcess first;
    first.SetExecutable(STANDIN_CLIENT);
    first.SetOptions(first.Options() + poWaitOnExit + poUsePipes);
    first.Execute();

    // Descriptors that the test itself inherited open across exec (from
    // whatever started it) pass on too; none of the pipes may.
    std::string expected = "0,1,2";
    for (int fd : InheritableTestFds())
        expected += "," + std::to_string(fd);
    // The second child runs while the first object still holds its pipe ends. Any of them that was
    // not close-on-exec would appear in this list.
    EXPECT_EQ(RunWith(STANDIN_REPORT, {"fds"}).Get(0), expected);

    first.CloseInput();
    first.TakeInOutput();
    EXPECT_FALSE(first.Running());
}

TEST(ProcessRelease, ClosesItsPipeEndsButNeitherStopsNorWaitsForTheChild)
{
    test::TempDir dir;
    const std::string record = (dir.Path() / "record").string();
    ScopedEnv recording("STANDIN_RECORD", record);
    ScopedEnv sleep("STANDIN_SLEEP_MS", "400");
    const int fdsBefore = test::OpenFdCount();
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        TProcess process;
        process.SetExecutable(STANDIN_CLIENT);
        process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
        process.Execute();
        pid = process.ProcessID();
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(process.Running());
    }
    // The child sleeps for 400 ms, so a destructor that waited for it could not finish within 300.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << "the release waited";
    EXPECT_EQ(test::OpenFdCount(), fdsBefore);

    int status = 0;
    // The released object leaves its child unreaped, so the test collects it here. Otherwise the
    // zombie would make NoChildLeft false in later tests.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child was stopped";
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The "end" line in the record shows that the child ran on to its own end after its pipes had
    // been closed on this side.
    EXPECT_NE(text.find("\nend\n"), std::string::npos) << text;
}

TEST(ProcessRun, RunningTurnsFalseOnceTheChildHasEnded)
{
    ScopedEnv sleep("STANDIN_SLEEP_MS", "200");
    TProcess process;
    process.SetExecutable(STANDIN_CLIENT);
    process.Execute();
    EXPECT_TRUE(process.Running());
    // Waiting also reaps the child, which is why no zombie is found two lines further down.
    EXPECT_TRUE(process.WaitOnExit());
    EXPECT_FALSE(process.Running());
    EXPECT_TRUE(NoChildLeft());
}

// Taking in what a child writes --------------------------------------------------

class LookupOutput : public testing::TestWithParam<test::LineCase> {};

TEST_P(LookupOutput, LinesAreWhatTheClientWrote)
{
    // The output travels as hex because an environment value cannot hold a NUL byte, and some of
    // the cases contain one.
    ScopedEnv output("STANDIN_OUTPUT", Hex(GetParam().output));
    const TStringList lines = RunWith(STANDIN_CLIENT);
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i)
        got.push_back(lines.Get(i));
    EXPECT_EQ(got, GetParam().lines);
    // With no output the list is empty, so asking for the first line raises instead of giving an
    // empty string.
    if (GetParam().lines.empty())
        EXPECT_THROW_MSG(lines.Get(0), EStringListError, "List index (0) out of bounds");
}

INSTANTIATE_TEST_SUITE_P(Outputs, LookupOutput, testing::ValuesIn(test::LineCases()), test::LineCaseName);

TEST(Lookup, ANonZeroStatusStillShowsTheLine)
{
    ScopedEnv output("STANDIN_OUTPUT", Hex("203.0.113.7\n"));
    ScopedEnv status("STANDIN_STATUS", "3");
    TProcess process;
    process.SetExecutable(STANDIN_CLIENT);
    EXPECT_EQ(RunToItsEnd(process).Get(0), "203.0.113.7");
    EXPECT_FALSE(process.Running());
    EXPECT_EQ(process.ExitStatus(), 3);
}

// The stand-in writes the address and then filler lines of 1023 "x" each.
// Only the first kOutputKept bytes are kept: the address, whole filler
// lines, and the start of one more, exact to the byte.
constexpr std::size_t kKeptFiller = TProcess::kOutputKept - std::size("203.0.113.7\n") + 1;
// A filler line takes 1024 bytes with its LF. std::size counts the literal's closing NUL, hence
// the + 1 above: the address takes 12 bytes, not 13. If 2500 bytes of filler were kept, there
// would be 2 whole lines and a rest of 452, so 1 + 2 + 1 = 4 lines.
constexpr int kWholeFillerLines = static_cast<int>(kKeptFiller / 1024);
constexpr std::size_t kFillerRest = kKeptFiller % 1024;
constexpr int kKeptLines = 1 + kWholeFillerLines + (kFillerRest > 0 ? 1 : 0);

void ExpectAddressThenKeptFiller(const TStringList& lines)
{
    ASSERT_EQ(lines.Count(), kKeptLines);
    EXPECT_EQ(lines.Get(0), "203.0.113.7");
    EXPECT_EQ(lines.Get(1), std::string(1023, 'x'));
    EXPECT_EQ(lines.Get(kWholeFillerLines), std::string(1023, 'x'));
    if (kFillerRest > 0) {
        EXPECT_EQ(lines.Get(kKeptLines - 1), std::string(std::min<std::size_t>(kFillerRest, 1023), 'x'));
    }
}

TEST(Lookup, TakesIn64MiBOnStandardOutputWhileAsMuchGoesToStandardError)
{
    ScopedEnv output("STANDIN_OUTPUT", Hex("203.0.113.7\n"));
    // Both streams carry far more than a pipe holds. A take-in that read only one of them would
    // let the other fill up, and the child would block on it for good.
    ScopedEnv out("STANDIN_STDOUT_MIB", "64");
    ScopedEnv err("STANDIN_STDERR_MIB", "64");
    ExpectAddressThenKeptFiller(RunWith(STANDIN_CLIENT));
}

TEST(Lookup, EndsWithAClientThatWritesWithoutReadingItsInput)
{
    ScopedEnv output("STANDIN_OUTPUT", Hex("203.0.113.7\n"));
    ScopedEnv out("STANDIN_STDOUT_MIB", "8");
    ScopedEnv err("STANDIN_STDERR_MIB", "8");
    TProcess process;
    process.SetExecutable(STANDIN_CLIENT);
    process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
    process.Execute();
    // Its input stays open: the take-in must not rest on the client reading it.
    process.TakeInOutput();
    EXPECT_FALSE(process.Running());
    TStringList lines;
    lines.LoadFromStream(*process.Output());
    ExpectAddressThenKeptFiller(lines);
}

TStringList RunScript(const std::string& script)
{
    return RunWith("/bin/sh", {"-c", script});
}

// Only the first kOutputKept bytes are kept, whatever their lines.
TEST(Lookup, KeepsTheFirstPartOfAnAnswerOfLineBreaksExactly)
{
    const TStringList lines = RunScript("printf '203.0.113.7\\n'; head -c 3145728 /dev/zero | tr '\\0' '\\n'");
    // After the address and its LF, 12 bytes, each kept byte is a break and so an empty line. That
    // makes 1 + (kOutputKept - 12) lines; since std::size gives 13, the sum is written with + 2.
    ASSERT_EQ(lines.Count(), static_cast<int>(TProcess::kOutputKept - std::size("203.0.113.7\n") + 2));
    EXPECT_EQ(lines.Get(0), "203.0.113.7");
    EXPECT_EQ(lines.Get(lines.Count() - 1), "");
}

// A client may leave a process behind that holds only its standard error:
// once the client has ended and its output is over, the take-in goes on.
TEST(Lookup, GoesOnOnceTheClientHasEndedThoughItsStandardErrorIsStillHeld)
{
    test::TempDir dir;
    const std::string over = (dir.Path() / "over").string();
    const std::string pid = (dir.Path() / "pid").string();
    TProcess process;
    process.SetExecutable("/bin/sh");
    process.Parameters().Add("-c");
    // The background part sends its input and output to /dev/null but keeps the standard error it
    // inherited. It would create the "over" file only after 60 seconds, so that file's absence
    // shows that nobody waited for it.
    process.Parameters().Add("echo 203.0.113.7; (sleep 60; echo >" + over + ") >/dev/null </dev/null & echo $! >" + pid);
    const TStringList lines = RunToItsEnd(process);
    EXPECT_EQ(lines.Get(0), "203.0.113.7");
    EXPECT_FALSE(process.Running());
    EXPECT_FALSE(fs::exists(over)) << "the take-in waited for the process the client left behind";
    pid_t leftBehind = 0;
    std::ifstream(pid) >> leftBehind;
    // The check matters if the id could not be read: kill with 0 would signal the test's whole
    // process group.
    if (leftBehind > 0)
        ::kill(leftBehind, SIGKILL);
}

// A signal handler changes this count while other code runs, so it must be atomic.
std::atomic<int> g_alarms{0};
void CountAlarm(int) { g_alarms.fetch_add(1, std::memory_order_relaxed); }

TEST(Lookup, ReadsAndTheWaitGoOnThroughSignals)
{
    const std::string failure = test::RunInChild([]() -> std::string {
        struct sigaction action {};
        action.sa_handler = CountAlarm;
        action.sa_flags = 0; // no SA_RESTART: every blocking call sees EINTR
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGALRM, &action, nullptr) != 0)
            return test::StepFailed("sigaction");
        // The first alarm comes after 500 microseconds and then one every 500; a zero it_value
        // would leave the timer off. A forked child does not inherit the timer, so the alarms hit
        // only this side's reads and waits.
        const itimerval every{.it_interval = {0, 500}, .it_value = {0, 500}};
        if (setitimer(ITIMER_REAL, &every, nullptr) != 0)
            return test::StepFailed("setitimer");

        ScopedEnv output("STANDIN_OUTPUT", Hex("203.0.113.7\n"));
        ScopedEnv sleep("STANDIN_SLEEP_MS", "100");
        ScopedEnv out("STANDIN_STDOUT_MIB", "4");
        ScopedEnv err("STANDIN_STDERR_MIB", "4");
        ScopedEnv pace("STANDIN_PACE_US", "300");
        ScopedEnv linger("STANDIN_LINGER_MS", "200");
        ScopedEnv exitStatus("STANDIN_STATUS", "5");
        TProcess process;
        process.SetExecutable(STANDIN_CLIENT);
        const TStringList lines = RunToItsEnd(process);
        // A zero value disarms the timer, so the checks that follow run without interruptions.
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);

        if (lines.Count() != kKeptLines)
            return "the output came in as " + std::to_string(lines.Count()) + " lines";
        if (lines.Get(0) != "203.0.113.7")
            return "the first line is \"" + lines.Get(0) + "\"";
        if (process.Running())
            return "the client still runs";
        if (process.ExitStatus() != 5)
            return "exit status " + std::to_string(process.ExitStatus()) + " instead of 5";
        if (!NoChildLeft())
            return "a child is left";
        // A hundred alarms stand for about 50 ms of ticks. Fewer would mean that the run was
        // hardly interrupted and that its success proved little.
        if (g_alarms.load() <= 100)
            return "only " + std::to_string(g_alarms.load()) + " alarms came";
        return "";
    });
    EXPECT_EQ(failure, "");
}

// A program started with some of its standard streams closed gets pipe ends
// numbered 0 to 2; the child must still get each pipe on its own stream.
class ClosedStandardStreams : public testing::TestWithParam<std::vector<int>> {};

TEST_P(ClosedStandardStreams, ChildStillGetsItsThreePipes)
{
    const std::vector<int> closed = GetParam();
    const std::string failure = test::RunInChild([&closed]() -> std::string {
        // New descriptors take the lowest free numbers: with 0 and 1 closed, the first pipe made
        // gets exactly these. Moving one end onto its stream can then overwrite another that is
        // still needed, and dup2 onto the same number does nothing, so it leaves a close-on-exec
        // flag set.
        for (int fd : closed)
            ::close(fd);
        for (const std::string report : {"stdin", "fds"}) {
            TProcess process;
            process.SetExecutable(STANDIN_REPORT);
            process.Parameters().Add(report);
            const TStringList lines = RunToItsEnd(process);
            if (lines.Count() != 1)
                return "the " + report + " report has " + std::to_string(lines.Count()) + " lines";
            std::string expected = "eof";
            if (report == "fds") {
                expected = "0,1,2";
                for (int fd : InheritableTestFds())
                    expected += "," + std::to_string(fd);
            }
            if (lines.Get(0) != expected)
                return "the " + report + " report is \"" + lines.Get(0) + "\", not \"" + expected + "\"";
        }
        return "";
    });
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedStandardStreams,
    testing::Values(std::vector<int>{0}, std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{0, 1},
                    std::vector<int>{1, 2}, std::vector<int>{0, 2}, std::vector<int>{0, 1, 2}),
    [](const auto& info) {
        // A test name may not hold commas or braces, so the numbers are joined: {0, 2} becomes
        // "Fd02".
        std::string name = "Fd";
        for (int fd : info.param)
            name += std::to_string(fd);
        return name;
    });

// Failures -----------------------------------------------------------------------

class PipeFailure : public testing::TestWithParam<int> {};

// With room for only `free` more descriptors, the pipe that finds none fails,
// and the pipes made before it are closed again.
TEST_P(PipeFailure, RaisesAndLeavesNoDescriptorBehind)
{
    const int free = GetParam();
    const std::string failure = test::RunInChild([free]() -> std::string {
        ::close_range(3, ~0U, 0);
        const int before = test::OpenFdCount();
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return test::StepFailed("getrlimit");
        // The limit is one above the highest number allowed. With only 0 to 2 open, 3 + free
        // leaves exactly that many: free = 2 allows 3 and 4, enough for one pipe. The hard limit
        // stays as it was, since an unprivileged process could not raise it again.
        const rlimit low{.rlim_cur = static_cast<rlim_t>(3 + free), .rlim_max = limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            return test::StepFailed("setrlimit");
        std::string problem;
        try {
            TProcess process;
            process.SetExecutable(STANDIN_CLIENT);
            // When this raises, the process object is destroyed before the handler runs, so the
            // count further down sees what remains after its release.
            RunToItsEnd(process);
            problem = "the run raised nothing";
        } catch (const EProcess& e) {
            if (e.Message() != "Failed to create pipes")
                problem = "the lookup raised \"" + e.Message() + "\"";
        }
        // The limit goes back up first, so that the checks below do not run short of descriptors
        // themselves.
        setrlimit(RLIMIT_NOFILE, &limit);
        if (problem.empty() && test::OpenFdCount() != before)
            problem = std::to_string(test::OpenFdCount() - before) + " descriptors are left open";
        if (problem.empty() && !NoChildLeft())
            problem = "a child is left";
        return problem;
    });
    EXPECT_EQ(failure, "");
}

// Three pipes need six descriptors, so each of these values fails: 0 and 1 at the first pipe, 2
// and 3 at the second, 4 and 5 at the third.
INSTANTIATE_TEST_SUITE_P(FreeDescriptors, PipeFailure, testing::Values(0, 1, 2, 3, 4, 5));

// The program's three ends stay with the process object until it goes; the
// child's ends are closed at once.
TEST(ProcessStart, AFailedForkRaisesAndLeavesNoDescriptorBehind)
{
    const int before = test::OpenFdCount();
    {
        TProcess process;
        process.SetExecutable(STANDIN_CLIENT);
        process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
        // The flag is up only around Execute. EXPECT goes on after a failure where ASSERT would
        // return, so the reset is reached and later tests can fork.
        g_failFork = true;
        EXPECT_THROW_MSG(process.Execute(), EProcess, "Failed to Fork process");
        g_failFork = false;
        EXPECT_EQ(test::OpenFdCount(), before + 3);
        EXPECT_FALSE(process.Running());
    }
    EXPECT_EQ(test::OpenFdCount(), before);
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStart, AClientThatCannotRunEndsWith127AndNoLine)
{
    test::TempDir dir;
    const fs::path file = dir.Path() / "client";
    fs::copy_file(STANDIN_ARGS, file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // Both paths exist, so the choice of the file accepts them and the fork succeeds; only the
    // exec in the child fails. The caller therefore sees status 127 and no output, not an
    // exception from Execute.
    for (const fs::path& path : {dir.Path(), file}) {
        TProcess process;
        process.SetExecutable(path.string());
        const TStringList lines = RunToItsEnd(process);
        EXPECT_EQ(process.ExitStatus(), 127) << path;
        EXPECT_THROW_MSG(lines.Get(0), EStringListError, "List index (0) out of bounds");
    }
}

// The choice of the file to run ----------------------------------------------------

enum class Entry { None, File, Link, Dangling, Directory, NotExecutable };
// NotFound is raised before a child exists, while Fails127 means that a file was chosen and
// started but could not be executed.
enum class Outcome { RunsA, RunsB, RunsLinkTarget, NotFound, Fails127 };

struct SearchCase {
    const char* name;
    // PATH, with %A, %B and %W for the two folders and the working directory,
    // and %a for A written with backslashes; unset when null.
    const char* path;
    // What is placed under the searched name below each of the folders A, B and W; the test runs
    // with W as its working directory.
    Entry a, b, w;
    Outcome outcome;
};

class ExecutableSearch : public testing::TestWithParam<SearchCase> {
protected:
    // An absolute name that exists nowhere on the machine, only below the folders.
    std::string Name() const { return "/tamrisk-absent-" + root_.Path().filename().string() + "/curl"; }
    fs::path Dir(char which) const { return root_.Path() / std::string(1, which); }
    // The leading slash is cut off because joining a path with an absolute one would discard the
    // folder and give the absolute name alone.
    fs::path Below(char which) const { return Dir(which) / Name().substr(1); }
    fs::path LinkTarget() const { return root_.Path() / "real" / "curl"; }

    void Place(char which, Entry entry)
    {
        const fs::path at = Below(which);
        // The parent folders are made even for Entry::None. The search then fails on the file
        // alone, and W exists when the test changes into it.
        fs::create_directories(at.parent_path());
        switch (entry) {
        case Entry::None:
            break;
        case Entry::File:
            fs::copy_file(STANDIN_ARGS, at);
            break;
        case Entry::Link:
            // The real file lies outside the three folders, so its path in the report shows that
            // the link was followed. There is a single target, so only one folder of a case may
            // hold a Link.
            fs::create_directories(LinkTarget().parent_path());
            fs::copy_file(STANDIN_ARGS, LinkTarget());
            fs::create_symlink(LinkTarget(), at);
            break;
        case Entry::Dangling:
            fs::create_symlink(root_.Path() / "nothing", at);
            break;
        case Entry::Directory:
            fs::create_directory(at);
            break;
        case Entry::NotExecutable:
            fs::copy_file(STANDIN_ARGS, at);
            fs::permissions(at, fs::perms::owner_read | fs::perms::owner_write);
            break;
        }
    }

    std::string Path(std::string text) const
    {
        std::string backslashed = Dir('A').string();
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        const std::pair<std::string, std::string> marks[] = {
            {"%A", Dir('A').string()}, {"%B", Dir('B').string()}, {"%W", Dir('W').string()}, {"%a", backslashed}};
        // Each mark is replaced until none is left, so a value must not contain its own mark, or
        // the inner loop would not end.
        for (const auto& [mark, value] : marks)
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), value);
        return text;
    }

    test::TempDir root_;
};

TEST_P(ExecutableSearch, RunsTheFirstCandidateThatExists)
{
    const SearchCase& c = GetParam();
    Place('A', c.a);
    Place('B', c.b);
    Place('W', c.w);
    // The folders must be placed before this line, because W has to exist to be entered.
    test::ScopedCwd cwd(Dir('W'));
    ScopedEnv path("PATH", c.path ? std::optional(Path(c.path)) : std::nullopt);
    const int fdsBefore = test::OpenFdCount();

    {
    TProcess process;
    process.SetExecutable(Name());
    switch (c.outcome) {
    case Outcome::NotFound:
        EXPECT_THROW_MSG(RunToItsEnd(process), EProcess, Format("Executable not found: \"%s\"", Name().c_str()));
        // No process id and no child show that the missing file was noticed before the fork.
        EXPECT_EQ(process.ProcessID(), 0);
        EXPECT_TRUE(NoChildLeft());
        break;
    case Outcome::Fails127: {
        const TStringList lines = RunToItsEnd(process);
        EXPECT_EQ(lines.Count(), 0);
        EXPECT_EQ(process.ExitStatus(), 127);
        break;
    }
    default: {
        const TStringList lines = RunToItsEnd(process);
        const fs::path ran = c.outcome == Outcome::RunsA   ? Below('A')
                             : c.outcome == Outcome::RunsB ? Below('B')
                                                           : LinkTarget();
        ASSERT_EQ(lines.Count(), 2);
        // The first line is the file that really ran, with links resolved, so the expected path is
        // resolved the same way.
        EXPECT_EQ(lines.Get(0), fs::canonical(ran).string());
        EXPECT_EQ(lines.Get(1), Hex(Name())) << "argument 0 stays the name";
        break;
    }
    }
    }
    // The inner block has released the process object by now, so the count includes none of its
    // pipe ends.
    EXPECT_EQ(test::OpenFdCount(), fdsBefore);
}

using E = Entry;
using O = Outcome;
// Existence, checked through links, decides the choice: a dangling link is passed over, while a
// folder or a file without execute permission is chosen and then fails, even though B holds one
// that runs. Several rows put a file in W so that an empty entry read as the working directory
// would change the outcome: ":::%B:" must run the one in B.
INSTANTIATE_TEST_SUITE_P(Path, ExecutableSearch,
    testing::Values(
        SearchCase{"PathUnset", nullptr, E::None, E::None, E::File, O::NotFound},
        SearchCase{"PathEmpty", "", E::None, E::None, E::File, O::NotFound},
        SearchCase{"NoEntryHoldsIt", "/nonexistent:%B", E::None, E::None, E::None, O::NotFound},
        SearchCase{"FirstEntryHoldingItWins", "%A:%B", E::File, E::File, E::None, O::RunsA},
        SearchCase{"LaterEntryWhenTheFirstLacksIt", "%A:%B", E::None, E::File, E::None, O::RunsB},
        SearchCase{"EntryEndingInSlash", "%A/", E::File, E::None, E::None, O::RunsA},
        SearchCase{"BackslashesCountAsSlashes", "%a", E::File, E::None, E::None, O::RunsA},
        SearchCase{"EmptyEntriesAreSkipped", ":::%B:", E::None, E::File, E::File, O::RunsB},
        SearchCase{"WorkingDirectoryIsNotTried", "::/nonexistent:", E::None, E::None, E::File, O::NotFound},
        SearchCase{"SymbolicLinkIsFollowed", "%A", E::Link, E::None, E::None, O::RunsLinkTarget},
        SearchCase{"DanglingLinkIsPassedOver", "%A:%B", E::Dangling, E::File, E::None, O::RunsB},
        SearchCase{"DirectoryIsChosenAndCannotRun", "%A:%B", E::Directory, E::File, E::None, O::Fails127},
        SearchCase{"NonExecutableIsChosenAndCannotRun", "%A:%B", E::NotExecutable, E::File, E::None, O::Fails127}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutableSearchFirst, AnExistingArgumentZeroIsRunWithoutAskingPath)
{
    test::TempDir dir;
    ScopedEnv path("PATH", dir.Path().string());
    fs::create_directories((dir.Path() / std::string(STANDIN_ARGS).substr(1)).parent_path());
    // A copy lies where a search through PATH would find it. The reported path must still be that
    // of the original, which shows that the existing name was run directly.
    fs::copy_file(STANDIN_ARGS, dir.Path() / std::string(STANDIN_ARGS).substr(1));
    EXPECT_EQ(RunWith(STANDIN_ARGS).Get(0), fs::canonical(STANDIN_ARGS).string());
}

} // namespace
