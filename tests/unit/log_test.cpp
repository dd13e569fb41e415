/*
 * Runs a TLogger against real files and a pseudo-terminal and compares the bytes that arrive. The
 * fixture hands the logger a descriptor on a temporary file in place of standard output. Because
 * lines are buffered, a test reads a file only after Flush or after an inner block has destroyed
 * the logger, whose end writes out what is still held. The table at the end covers how breaks
 * inside a line are rewritten.
 */
#include "runtime/log.h"

#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A log whose standard output is a file of its own.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stdoutFd_ = open(StdoutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(stdoutFd_, 0);
    }
    void TearDown() override { close(stdoutFd_); }

    std::string StdoutPath() const { return dir_ / "stdout"; }
    std::string Stdout() const { return test::ReadFile(StdoutPath()); }
    // Puts the executable in front as argument zero, so that callers list only what follows it.
    // The name is also passed on its own, and the variable that can name the log file is derived
    // from it.
    TLogger MakeLogger(std::vector<std::string> args, std::string exe = "/opt/LogTest")
    {
        args.insert(args.begin(), exe);
        return TLogger(std::move(args), exe, stdoutFd_);
    }

    test::TempDir dir_;
    int stdoutFd_ = -1;
};

TEST_F(LogTest, GoesToStandardOutputByDefault)
{
    {
        TLogger log = MakeLogger({"--sync", "other"});
        log.Line("TApplication.HandleException boom");
    }
    EXPECT_EQ(Stdout(), "TApplication.HandleException boom\n");
}

TEST_F(LogTest, AppendsToTheFileOfTheLastDebugLogArgument)
{
    const std::string first = dir_ / "first.log";
    const std::string last = dir_ / "last.log";
    {
        std::ofstream(last) << "earlier run\n";
        TLogger log = MakeLogger({"--debug-log=" + first, "--debug-log=" + last});
        log.Line("one");
        log.Line("two");
    }
    // The line from the earlier run must survive, which shows that the file is opened for
    // appending and not truncated.
    EXPECT_EQ(test::ReadFile(last), "earlier run\none\ntwo\n");
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(Stdout(), "");
}

TEST_F(LogTest, CreatesTheFileOnlyAtTheFirstLine)
{
    const std::string name = dir_ / "lazy.log";
    TLogger log = MakeLogger({"--debug-log=" + name});
    EXPECT_FALSE(std::filesystem::exists(name));
    log.Line("now");
    // The logger is still alive here, so without this call the line could still be in its buffer
    // when the file is read.
    log.Flush();
    EXPECT_EQ(test::ReadFile(name), "now\n");
}

TEST_F(LogTest, CompletesARelativeNameFromTheWorkingDirectory)
{
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back below before later
    // tests run.
    std::filesystem::current_path(dir_.Path());
    {
        TLogger log = MakeLogger({"--debug-log=relative.log"});
        EXPECT_EQ(log.NamedFile(), dir_ / "relative.log");
        log.Line("here");
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(test::ReadFile(dir_ / "relative.log"), "here\n");
}

TEST_F(LogTest, TakesTheFileFromTheVariableNamedAfterTheExecutable)
{
    // The variable's name drops the folder and the extension: "/opt/bin/LogVar42.bin" gives
    // "LogVar42*_debuglog". The process id keeps it apart from variables already set.
    const std::string exe = "/opt/bin/LogVar" + std::to_string(getpid()) + ".bin";
    const std::string variable = "LogVar" + std::to_string(getpid()) + "*_debuglog";
    const std::string name = dir_ / "from-env.log";
    ASSERT_EQ(setenv(variable.c_str(), name.c_str(), 1), 0);
    {
        TLogger log = MakeLogger({}, exe);
        log.Line("via the environment");
    }
    EXPECT_EQ(test::ReadFile(name), "via the environment\n");

    // The variable stays set during this second run, so both sources compete. Its file must keep
    // its single line.
    const std::string argument = dir_ / "from-arg.log";
    {
        TLogger log = MakeLogger({"--debug-log=" + argument}, exe);
        log.Line("the argument wins");
    }
    unsetenv(variable.c_str());
    EXPECT_EQ(test::ReadFile(argument), "the argument wins\n");
    EXPECT_EQ(test::ReadFile(name), "via the environment\n");
}

TEST_F(LogTest, FallsBackToStandardOutputWhenTheFolderIsMissing)
{
    {
        TLogger log = MakeLogger({"--debug-log=" + (dir_ / "no-such-dir/x.log")});
        log.Line("still shown");
    }
    EXPECT_EQ(Stdout(), "still shown\n");
}

TEST_F(LogTest, SaysSoWhenTheFileCannotBeOpened)
{
    // A folder under the log's name makes the open itself fail, while the parent folder exists.
    // That case prints a notice and an empty line first, unlike a missing parent, which falls back
    // without a word.
    const std::string name = dir_ / "a-folder";
    std::filesystem::create_directory(name);
    {
        TLogger log = MakeLogger({"--debug-log=" + name});
        log.Line("after the notice");
    }
    EXPECT_EQ(Stdout(), "Cannot open file: " + name + "\n\nafter the notice\n");
}

TEST_F(LogTest, HoldsLinesUntilTheBufferFills)
{
    TLogger log = MakeLogger({});
    log.Line(std::string(100, 'a'));
    log.Line(std::string(100, 'b'));
    // Two lines with their LF make 202 bytes, which are held back. The third brings the total to
    // 303, and then exactly kBufferSize bytes go out, even if that cuts a line; the rest waits for
    // Flush.
    EXPECT_EQ(Stdout(), "");
    log.Line(std::string(100, 'c'));
    const std::string all =
        std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + std::string(100, 'c') + "\n";
    EXPECT_EQ(Stdout(), all.substr(0, TLogger::kBufferSize));
    log.Flush();
    EXPECT_EQ(Stdout(), all);
}

TEST_F(LogTest, WritesDirectTextAfterTheLinesBeforeIt)
{
    TLogger log = MakeLogger({});
    log.Line("logged first");
    // Direct text has to push out the held lines first, or it would overtake "logged first" in the
    // file.
    log.WriteStdout("exception at 0\n");
    log.Line("logged last");
    log.Flush();
    EXPECT_EQ(Stdout(), "logged first\nexception at 0\nlogged last\n");
}

TEST(Log, WritesEachLineAtOnceToATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    TLogger log({"/opt/LogTest"}, "/opt/LogTest", terminal);
    // No Flush follows: the read below would block if the logger held the line back, as it does
    // for a file.
    log.Line("at once");
    char got[64] = {};
    const ssize_t n = read(master, got, sizeof got);
    // The terminal turns LF into CR LF on its way out.
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "at once\r\n");
    close(terminal);
    close(master);
}

struct BreakCase {
    const char* name;
    std::string text;
    std::string written;
};

class LogLineBreaks : public LogTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LogLineBreaks, BecomeLf)
{
    {
        TLogger log = MakeLogger({});
        log.Line(GetParam().text);
    }
    EXPECT_EQ(Stdout(), GetParam().written);
}

// Here LF CR counts as one break, unlike in the list's cases. In "a\r\n\rb" the CR LF pair is
// taken first and the last CR stands alone, which gives two LF. The logger then adds its own, so
// "a\n\n" ends in three.
INSTANTIATE_TEST_SUITE_P(Log, LogLineBreaks,
                         ::testing::Values(BreakCase{"Plain", "plain", "plain\n"},
                                           BreakCase{"CrLf", "a\r\nb", "a\nb\n"},
                                           BreakCase{"LfCr", "a\n\rb", "a\nb\n"},
                                           BreakCase{"LoneCr", "a\rb", "a\nb\n"},
                                           BreakCase{"LoneLf", "a\nb", "a\nb\n"},
                                           BreakCase{"CrLfThenCr", "a\r\n\rb", "a\n\nb\n"},
                                           BreakCase{"TrailingLf", "a\n\n", "a\n\n\n"},
                                           BreakCase{"Empty", "", "\n"}),
                         [](const auto& info) { return info.param.name; });

} // namespace
