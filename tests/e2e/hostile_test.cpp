// Answers that no service gives, as a user meets them: a client that leaves
// a process behind holding its standard error, and answers far larger than
// any address. The program goes on, shows what it kept of line 0, and its
// memory stays bounded.

#include "tests/e2e/harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace e2e;

namespace {

const Bounds kGetIP = StoredBounds("sbGetIP");
const Bounds kExit = StoredBounds("sbExit");

// A lookup may take at most this much memory above the idle program.
constexpr long kLookupBoundKiB = 256 * 1024;

// A client at /usr/bin/curl that runs the shell lines the test gives it
// for its next run, and marks its own end.
class ScriptedClient {
public:
    ScriptedClient()
        : script_(dir_.Write("curl", "#!/bin/sh\n. " + dir_.Path() + "/answer\n: >" + Ended() + "\n", 0755))
    {
        SetAnswer("echo 203.0.113.7");
    }
    void SetAnswer(const std::string& lines) const
    {
        std::filesystem::remove(Ended());
        dir_.Write("answer", lines + "\n");
    }
    bool HasEnded() const { return std::filesystem::exists(Ended()); }
    Program Start() const { return Program({.mounts = {{script_, "/usr/bin/curl"}}}); }

private:
    std::string Ended() const { return dir_.Path() + "/ended"; }

    TempDir dir_;
    std::string script_;
};

// The program with the scripted client, its window shown and the pointer
// resting on the wide button, so that only the caption changes its pixels.
class ScriptedLookup : public testing::Test {
protected:
    ScriptedLookup() : program_(client_.Start()), window_(WaitForWindow(program_))
    {
        const Geometry g = WindowGeometry(window_);
        MovePointer(g.x + kGetIP.CentreX(), g.y + kGetIP.CentreY());
        Settle(300ms);
    }

    std::unique_ptr<Snapshot> Caption() const { return std::make_unique<Snapshot>(window_, kGetIP); }

    // Clicks the wide button, the pointer staying on it, and waits for the
    // client's end.
    void LookUp(Clock::duration timeout = Patience())
    {
        ClickAt(window_, kGetIP.CentreX(), kGetIP.CentreY());
        ASSERT_TRUE(Eventually([&] { return client_.HasEnded(); }, timeout)) << "the client did not end";
    }

    void EndWithX()
    {
        ClickAt(window_, kExit.CentreX(), kExit.CentreY());
        EXPECT_EQ(program_.Wait(), 0);
    }

    ScriptedClient client_;
    Program program_;
    Window window_;
};

TEST_F(ScriptedLookup, AProcessLeftHoldingStandardErrorDoesNotHoldTheCaptionBack)
{
    const auto before = Caption();
    client_.SetAnswer("echo 203.0.113.7; (sleep 12 >/dev/null </dev/null &)");
    LookUp();
    EXPECT_TRUE(Eventually([&] { return !(*Caption() == *before); }, Patience(1s)))
        << "the caption did not show within a second of the client's end";
    EndWithX();
}

struct HugeAnswer {
    const char* name;
    const char* script;
    bool lineZeroIsTheAddress;
};

class HugeAnswers : public ScriptedLookup, public testing::WithParamInterface<HugeAnswer> {};

TEST_P(HugeAnswers, ShowWhatIsKeptOfLineZeroWithinTheMemoryBound)
{
    const auto initial = Caption();
    LookUp();
    ASSERT_TRUE(Eventually([&] { return !(*Caption() == *initial); })) << "the address did not show";
    Settle(300ms);
    const auto address = Caption();
    const long idleKiB = program_.StatusKiB("VmRSS");

    client_.SetAnswer(GetParam().script);
    LookUp(Patience(60s));
    if (GetParam().lineZeroIsTheAddress) {
        Settle(300ms);
        EXPECT_TRUE(Eventually([&] { return *Caption() == *address; })) << "line 0 is not shown";
    } else {
        EXPECT_TRUE(Eventually([&] {
            const auto now = Caption();
            return !(*now == *address) && !(*now == *initial);
        })) << "line 0 is not shown";
    }
    const long peakKiB = program_.StatusKiB("VmHWM");
    EXPECT_LT(peakKiB - idleKiB, kLookupBoundKiB) << "peak " << peakKiB << " KiB, idle " << idleKiB << " KiB";
    EndWithX();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HugeAnswers,
    testing::Values(HugeAnswer{"LineBreaksAfterTheAddress",
                               "echo 203.0.113.7; head -c 100000000 /dev/zero | tr '\\0' '\\n'", true},
                    HugeAnswer{"OneLongLine", "head -c 300000000 /dev/zero | tr '\\0' x; echo", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
