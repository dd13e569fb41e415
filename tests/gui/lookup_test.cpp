// The program's own lookup, TForm1::GetIPEx, in this process: whatever the
// test puts at /usr/bin/curl runs, and the wide button's caption shows what
// the lookup made of its answer.

#include "tests/gui/program_form.h"
#include "tests/unit/line_cases.h"
#include "tests/unit/test_support.h"

#include "runtime/exceptions.h"

#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <set>

namespace {

using gui::ProgramForm;

constexpr const char* kStoredCaption = "Meine IP im Internet";

class ProgramLookupOutput : public testing::TestWithParam<test::LineCase> {};

TEST_P(ProgramLookupOutput, CaptionBecomesLineZeroOfTheAnswer)
{
    ProgramForm program;
    ProgramForm::CurlRuns(STANDIN_CLIENT);
    test::ScopedEnv output("STANDIN_OUTPUT", test::Hex(GetParam().output));
    if (GetParam().lines.empty()) {
        EXPECT_THROW_MSG(program.Form().GetIPEx(), EStringListError, "List index (0) out of bounds");
        EXPECT_EQ(program.Caption(), kStoredCaption);
    } else {
        program.Form().GetIPEx();
        EXPECT_EQ(program.Caption(), GetParam().lines.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ProgramLookupOutput, testing::ValuesIn(test::LineCases()), test::LineCaseName);

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

enum class Result { Line, NotFound, NoLine };

// Every third lookup fails: either nothing is at /usr/bin/curl and PATH
// finds nothing, or what is there cannot run and writes no line.
Result LookupNumber(ProgramForm& program, int i)
{
    if (i % 3 != 0)
        ProgramForm::CurlRuns(STANDIN_CLIENT);
    else if (i % 2 != 0)
        ProgramForm::CurlCannotRun();
    else
        ProgramForm::CurlIsAbsent();
    try {
        program.Form().GetIPEx();
        return program.Caption() == "203.0.113.7" ? Result::Line : Result::NoLine;
    } catch (const EProcess&) {
        return Result::NotFound;
    } catch (const EStringListError&) {
        return Result::NoLine;
    }
}

// Many lookups in a row, a third of them failing, leave nothing behind: no
// descriptor, no child or zombie, and no memory that keeps growing.
TEST(ProgramLookupSoak, TenThousandLookupsLeaveNothingBehind)
{
    ProgramForm program;
    test::ScopedEnv path("PATH", std::nullopt);
    test::ScopedEnv output("STANDIN_OUTPUT", test::Hex("203.0.113.7\n"));

    constexpr int kWarmUp = 500;
    constexpr int kRuns = 10000;
    int counts[3] = {};
    long residentAtWarmUp = 0;
    std::size_t heapAtWarmUp = 0;
    int fdsAtWarmUp = 0;
    const std::set<pid_t> childrenBefore = gui::ChildProcesses();
    for (int i = 0; i < kRuns; ++i) {
        if (i == kWarmUp) {
            residentAtWarmUp = ResidentBytes();
            heapAtWarmUp = HeapInUse();
            fdsAtWarmUp = test::OpenFdCount();
        }
        ++counts[static_cast<int>(LookupNumber(program, i))];
    }

    EXPECT_EQ(counts[static_cast<int>(Result::Line)], kRuns - (kRuns + 2) / 3);
    EXPECT_EQ(counts[static_cast<int>(Result::NotFound)], (kRuns + 5) / 6);
    EXPECT_EQ(counts[static_cast<int>(Result::NoLine)], (kRuns + 2) / 3 - (kRuns + 5) / 6);
    EXPECT_EQ(test::OpenFdCount(), fdsAtWarmUp);
    EXPECT_EQ(gui::ChildProcesses(), childrenBefore);
    EXPECT_LT(static_cast<long>(HeapInUse()) - static_cast<long>(heapAtWarmUp), 16L * 1024) << "heap in use grew";
    EXPECT_LT(ResidentBytes() - residentAtWarmUp, 1024L * 1024) << "resident set grew";
}

} // namespace
