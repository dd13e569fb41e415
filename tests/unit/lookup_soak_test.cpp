// Many lookups in a row, a third of them failing, leave nothing behind: no
// descriptor, no child or zombie, and no memory that keeps growing.
#include "tests/unit/lookup_road.h"
#include "tests/unit/test_support.h"

#include "runtime/exceptions.h"

#include <cerrno>
#include <fstream>
#include <malloc.h>
#include <sys/wait.h>

namespace {

// The second field of statm is the resident size in pages, so it is multiplied by the page size to
// give bytes.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Steps 1 to 9 of a lookup: line 0, or the exception that the lookup raises.
std::string Lookup(const std::string& executable)
{
    TProcess process;
    process.SetExecutable(executable);
    process.Parameters().Add("checkip.amazonaws.com");
    return test::RunLookup(process).Get(0);
}

enum class Result { Line, NotFound, NoLine };

Result LookupNumber(int i, const std::string& cannotRun, const std::string& absent)
{
    const std::string& executable = i % 3 != 0 ? std::string(STANDIN_CLIENT) : i % 2 ? cannotRun : absent;
    try {
        return Lookup(executable) == "203.0.113.7" ? Result::Line : Result::NoLine;
    } catch (const EProcess&) {
        return Result::NotFound;
    } catch (const EStringListError&) {
        return Result::NoLine;
    }
}

TEST(LookupSoak, TenThousandLookupsLeaveNothingBehind)
{
    test::TempDir dir;
    const std::string cannotRun = dir.Path().string();
    const std::string absent = (dir.Path() / "absent").string();
    test::ScopedEnv path("PATH", std::nullopt);
    test::ScopedEnv output("STANDIN_OUTPUT", test::Hex("203.0.113.7\n"));

    constexpr int kWarmUp = 500;
    constexpr int kRuns = 10000;
    int counts[3] = {};
    long residentAtWarmUp = 0;
    std::size_t heapAtWarmUp = 0;
    int fdsAtWarmUp = 0;
    for (int i = 0; i < kRuns; ++i) {
        // The baseline is taken after 500 runs, so that one-time allocations and caches do not
        // count as growth.
        if (i == kWarmUp) {
            residentAtWarmUp = ResidentBytes();
            heapAtWarmUp = HeapInUse();
            fdsAtWarmUp = test::OpenFdCount();
        }
        ++counts[static_cast<int>(LookupNumber(i, cannotRun, absent))];
    }

    // For 10000 runs this expects 6666 lines, 1667 not found (multiples of six) and 1667 without a
    // line.
    EXPECT_EQ(counts[static_cast<int>(Result::Line)], kRuns - (kRuns + 2) / 3);
    EXPECT_EQ(counts[static_cast<int>(Result::NotFound)], (kRuns + 5) / 6);
    EXPECT_EQ(counts[static_cast<int>(Result::NoLine)], (kRuns + 2) / 3 - (kRuns + 5) / 6);
    EXPECT_EQ(test::OpenFdCount(), fdsAtWarmUp);
    int status = 0;
    // With WNOHANG, -1 and ECHILD mean that neither a running child nor a zombie exists.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // Over the 9500 measured runs, a leak of two bytes a run would already pass this bound.
    EXPECT_LT(static_cast<long>(HeapInUse()) - static_cast<long>(heapAtWarmUp), 16L * 1024) << "heap in use grew";
    EXPECT_LT(ResidentBytes() - residentAtWarmUp, 1024L * 1024) << "resident set grew";
}

} // namespace
