/*
 * Raises an EProcess through one helper, catches it as a const Exception& and checks what the
 * object reports about its origin; a separate test covers the printf-style Format.
 */
#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

#include <gtest/gtest.h>

namespace {

// Stays out of line so that the throw has a function of its own. Inlined into a test, it would lie
// outside the 256 bytes from this address that RaiseAddressLiesInTheRaisingFunction accepts.
[[gnu::noinline]] void RaiseProcess() { throw EProcess("Failed to create pipes"); }

TEST(Exception, CarriesItsMessageAndClassName)
{
    try {
        RaiseProcess();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to create pipes");
        EXPECT_EQ(e.ClassName(), "EProcess");
        EXPECT_NE(e.RaiseAddress(), nullptr);
        EXPECT_LE(e.Frames().size(), Exception::kMaxFrames);
        EXPECT_GE(e.Frames().size(), 1u);
    }
}

TEST(Exception, RaiseAddressLiesInTheRaisingFunction)
{
    try {
        RaiseProcess();
    } catch (const Exception& e) {
        const auto raise = reinterpret_cast<std::uintptr_t>(e.RaiseAddress());
        const auto start = reinterpret_cast<std::uintptr_t>(&RaiseProcess);
        EXPECT_GE(raise, start);
        EXPECT_LT(raise, start + 256);
    }
}

TEST(Format, FillsPrintfFields)
{
    EXPECT_EQ(Format("List index (%d) out of bounds", 0), "List index (0) out of bounds");
    EXPECT_EQ(Format("Executable not found: \"%s\"", "/usr/bin/curl"),
              "Executable not found: \"/usr/bin/curl\"");
}

} // namespace
