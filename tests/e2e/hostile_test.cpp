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

std::unique_ptr<Snapshot> Caption(Window window)
{
    return std::make_unique<Snapshot>(window, kGetIP);
}

// Clicks the wide button, the pointer staying on it, and waits for the
// client's end.
void LookUp(Window window, const ScriptedClient& client, Clock::duration timeout = Patience())
{
    ClickAt(window, kGetIP.CentreX(), kGetIP.CentreY());
    ASSERT_TRUE(Eventually([&] { return client.HasEnded(); }, timeout)) << "the client did not end";
}

// The program with the scripted client, its window shown and the pointer
// resting on the wide button, so that only the caption changes its pixels.
class WithScriptedClient {
public:
    WithScriptedClient() : program_(client_.Start()), window_(WaitForWindow(program_))
    {
        const Geometry g = WindowGeometry(window_);
        MovePointer(g.x + kGetIP.CentreX(), g.y + kGetIP.CentreY());
        Settle(300ms);
    }
    const ScriptedClient& client() const { return client_; }
    Program& program() { return program_; }
    Window window() const { return window_; }

private:
    ScriptedClient client_;
    Program program_;
    Window window_;
};

TEST(HostileAnswer, AProcessLeftHoldingStandardErrorDoesNotHoldTheCaptionBack)
{
    WithScriptedClient run;
    const ScriptedClient& client = run.client();
    Program& program = run.program();
    const Window window = run.window();
    const auto before = Caption(window);

    client.SetAnswer("echo 203.0.113.7; (sleep 12 >/dev/null </dev/null &)");
    LookUp(window, client);
    EXPECT_TRUE(Eventually([&] { return !(*Caption(window) == *before); }, Patience(1s)))
        << "the caption did not show within a second of the client's end";
    ClickAt(window, kExit.CentreX(), kExit.CentreY());
    EXPECT_EQ(program.Wait(), 0);
}

struct HugeAnswer {
    const char* name;
    const char* script;
    bool lineZeroIsTheAddress;
};

class HugeAnswers : public testing::TestWithParam<HugeAnswer> {};

TEST_P(HugeAnswers, ShowWhatIsKeptOfLineZeroWithinTheMemoryBound)
{
    WithScriptedClient run;
    const ScriptedClient& client = run.client();
    Program& program = run.program();
    const Window window = run.window();
    const auto initial = Caption(window);
    LookUp(window, client);
    ASSERT_TRUE(Eventually([&] { return !(*Caption(window) == *initial); })) << "the address did not show";
    Settle(300ms);
    const auto address = Caption(window);
    const long idleKiB = program.StatusKiB("VmRSS");

    client.SetAnswer(GetParam().script);
    LookUp(window, client, Patience(60s));
    if (GetParam().lineZeroIsTheAddress) {
        Settle(300ms);
        EXPECT_TRUE(Eventually([&] { return *Caption(window) == *address; })) << "line 0 is not shown";
    } else {
        EXPECT_TRUE(Eventually([&] {
            const auto now = Caption(window);
            return !(*now == *address) && !(*now == *initial);
        })) << "line 0 is not shown";
    }
    const long peakKiB = program.StatusKiB("VmHWM");
    EXPECT_LT(peakKiB - idleKiB, kLookupBoundKiB) << "peak " << peakKiB << " KiB, idle " << idleKiB << " KiB";
    ClickAt(window, kExit.CentreX(), kExit.CentreY());
    EXPECT_EQ(program.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HugeAnswers,
    testing::Values(HugeAnswer{"LineBreaksAfterTheAddress",
                               "echo 203.0.113.7; head -c 100000000 /dev/zero | tr '\\0' '\\n'", true},
                    HugeAnswer{"OneLongLine", "head -c 300000000 /dev/zero | tr '\\0' x; echo", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
