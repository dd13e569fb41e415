/*
 * Checks how a stack trace is formatted, gathered from a raised exception and written to the log.
 * The formatting tests pass hand-made locations to FormatAddressLine, while the others raise real
 * errors through RaiseListError or Recurse and turn the recorded addresses into lines with
 * StackTraceLines. Those tests depend on how this source is laid out, since they compare reported
 * routine names and line numbers with its own. The log tests send standard output to a temporary
 * file for the length of one call and read it back.
 */
#include "runtime/backtrace.h"
#include "runtime/exceptions.h"
#include "runtime/log.h"
#include "runtime/sysutils.h"

#include "tests/support/temp_dir.h"

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

// Two hexadecimal digits for each byte of a pointer, so 16 where pointers have 8 bytes.
const std::size_t kDigits = 2 * sizeof(void*);

const void* Address(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }

// hex may have at most kDigits characters, since the subtraction is unsigned and would wrap around
// for a longer one. With 16 digits, "4A2F10" gets ten zeros in front.
std::string Padded(const std::string& hex) { return std::string(kDigits - hex.size(), '0') + hex; }

struct LineCase {
    const char* name;
    TCodeLocation where;
    std::string suffix;
};

class AddressLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(AddressLineFormat, AddsWhatIsKnown)
{
    EXPECT_EQ(FormatAddressLine(Address(0x4a2f10), GetParam().where),
              "  $" + Padded("4A2F10") + GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Backtrace, AddressLineFormat,
    ::testing::Values(
        LineCase{"NameFileAndLine", {"TForm1::GetIPEx()", "main.cpp", 42},
                 "  TForm1::GetIPEx(),  line 42 of main.cpp"},
        LineCase{"NameOnly", {"g_main_context_iteration", "", 0}, "  g_main_context_iteration"},
        LineCase{"FileAndLineOnly", {"", "main.cpp", 7}, " line 7 of main.cpp"},
        LineCase{"LineZero", {"Run()", "application.cpp", 0}, "  Run(),  of application.cpp"},
        LineCase{"Nothing", {"", "", 0}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(Backtrace, PadsTheAddressToThePointerWidthWithoutCutting)
{
    EXPECT_EQ(FormatAddressLine(nullptr, {}), "  $" + std::string(kDigits, '0'));
    EXPECT_EQ(FormatAddressLine(Address(UINTPTR_MAX), {}), "  $" + std::string(kDigits, 'F'));
    EXPECT_EQ(FormatAddressLine(Address(0xabcdef), {}), "  $" + Padded("ABCDEF"));
}

int raiseLine = 0;
// Being volatile, it must be read at run time, so the compiler cannot treat RaiseListError as a
// function that never returns.
volatile bool raising = true;

[[gnu::noinline]] void RaiseListError()
{
    // The throw stands two lines further down; a line put in between has to change this sum as
    // well.
    raiseLine = __LINE__ + 2;
    if (raising)
        throw EStringListError(Format("List index (%d) out of bounds", 0));
}

[[gnu::noinline]] void Recurse(int depth)
{
    if (depth == 0)
        RaiseListError();
    else
        Recurse(depth - 1);
    asm volatile(""); // keeps the recursion from becoming a jump
}

// Returns a copy that still carries the raise address and frames, so the trace can be made after
// the handler has ended.
Exception Caught(void (*raise)())
{
    try {
        raise();
    } catch (const Exception& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return Exception("");
}

TEST(Backtrace, NamesTheRaisingRoutineItsLineAndFile)
{
    RecordExePath();
    const Exception e = Caught(&RaiseListError);
    const auto lines = StackTraceLines(e.RaiseAddress(), e.Frames());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  Stack trace:");
    // The first 3 + kDigits characters are two spaces, the dollar sign and the digits, which is
    // all FormatAddressLine gives for an unknown location.
    EXPECT_EQ(lines[1].substr(0, 3 + kDigits), FormatAddressLine(e.RaiseAddress(), {}));
    EXPECT_NE(lines[1].find("  (anonymous namespace)::RaiseListError()"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(",  line " + std::to_string(raiseLine) + " of "), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("backtrace_test.cpp")) << lines[1];
    EXPECT_NE(lines[2].find("Caught("), std::string::npos) << lines[2];
}

TEST(Backtrace, HasAtMostSeventeenAddressLines)
{
    // Deep enough that Recurse calls alone fill every frame the exception keeps, leaving no room
    // for Caught.
    const Exception e = Caught([] { Recurse(40); });
    const auto lines = StackTraceLines(e.RaiseAddress(), e.Frames());
    ASSERT_EQ(lines.size(), 1 + 1 + Exception::kMaxFrames);
    for (std::size_t i = 2; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("Recurse(int)"), std::string::npos) << lines[i];
}

// This process's mappings, but for the heap and the stack, which move by
// themselves.
std::set<std::string> Mappings()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(maps, line);)
        if (!line.ends_with("[heap]") && !line.ends_with("[stack]"))
            found.insert(line);
    return found;
}

TEST(Backtrace, KeepsNoneOfTheDebuggingInformationOnceTheLinesAreMade)
{
    RecordExePath();
    const Exception e = Caught(&RaiseListError);
    // Taken after the raise, so that whatever raising itself maps is already counted and only the
    // making of the lines is measured.
    const std::set<std::string> before = Mappings();
    const auto lines = StackTraceLines(e.RaiseAddress(), e.Frames());
    ASSERT_GE(lines.size(), 2u);
    // A file name here shows that debugging information really was read; without it, equal
    // mappings would prove nothing.
    EXPECT_TRUE(lines[1].ends_with("backtrace_test.cpp")) << lines[1];
    EXPECT_EQ(Mappings(), before);
}

// Runs body with standard output going to a file, and returns what the log
// wrote there.
template <typename Body>
std::string LoggedBy(Body body)
{
    test::TempDir dir;
    const std::string path = dir / "stdout";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    body();
    // Has to come before standard output is put back, or text still held by the log would miss the
    // file.
    FlushLog();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    return test::ReadFile(path);
}

TEST(Backtrace, DumpsTheCurrentExceptionThroughTheLog)
{
    const std::string out = LoggedBy([] {
        try {
            RaiseListError();
        } catch (...) {
            // Called inside the handler, because there is a current exception only until the
            // handler ends.
            DumpExceptionBackTrace();
        }
    });
    EXPECT_TRUE(out.starts_with("  Stack trace:\n  $")) << out;
    EXPECT_NE(out.find("RaiseListError()"), std::string::npos) << out;
}

TEST(Backtrace, StartsAtTheReportForAThrownObjectThatRecordsNothing)
{
    static int dumpLine = 0;
    const std::string out = LoggedBy([] {
        try {
            throw 42;
        } catch (...) {
            dumpLine = __LINE__ + 1;
            DumpExceptionBackTrace();
        }
    });
    ASSERT_TRUE(out.starts_with("  Stack trace:\n  $")) << out;
    // The heading is 14 characters with its newline at index 14, so searching from 16 finds the
    // end of the first address line.
    const std::string first = out.substr(0, out.find('\n', 16));
    EXPECT_TRUE(first.ends_with(" line " + std::to_string(dumpLine) + " of " + __FILE__)) << out;
}

} // namespace
