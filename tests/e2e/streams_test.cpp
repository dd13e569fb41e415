// Started with some of its standard streams closed (Tamrisk >&-), the
// program still reports a failed lookup in its error box and goes on: what it
// writes to a closed stream is lost, as with any Unix program, and none of it
// reaches the X connection.

#include "tests/e2e/harness.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace e2e;

namespace {

// The buttons' centres, from the window's stored description (main.lfm).
const Bounds kGetIP = StoredBounds("sbGetIP");
const Bounds kExit = StoredBounds("sbExit");

// The box's text as the dialog probe writes it, its line breaks escaped.
const std::string kBoxText = "text=List index (0) out of bounds.\\n\\nPress OK to ignore and risk data corruption."
                             "\\nPress Cancel to kill the program.";
const std::string kReport = "TApplication.HandleException List index (0) out of bounds\n  Stack trace:\n";

struct ClosedStreams {
    const char* name;
    std::vector<int> fds;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out)
{
    *out << streams.name;
}

class StreamsClosedAtStart : public ::testing::TestWithParam<ClosedStreams> {
protected:
    bool Closed(int fd) const { return std::ranges::find(GetParam().fds, fd) != GetParam().fds.end(); }

    // Waits for the error box, checks what it says and clicks its OK button,
    // whose place the dialog probe reports.
    void ClickOkInTheBox(const Program& program)
    {
        const std::string report = dir_.Path() + "/box";
        const Window box = WaitForWindow(program, "Tamrisk");
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(report); })) << "the probe saw no box";
        Settle();
        const std::string seen = dir_.Read("box");
        std::filesystem::remove(report);
        EXPECT_NE(seen.find(kBoxText + "\n"), std::string::npos) << seen;
        const std::string okButton = "button=gtk-ok ";
        const std::size_t at = seen.find(okButton);
        ASSERT_NE(at, std::string::npos) << seen;
        std::istringstream fields(seen.substr(at + okButton.size()));
        int response = 0, isDefault = 0, x = 0, y = 0, width = 0, height = 0;
        fields >> response >> isDefault >> x >> y >> width >> height;
        ClickAt(box, x + width / 2, y + height / 2);
        EXPECT_TRUE(Eventually([&] { return !IsMapped(box); })) << "OK did not close the box";
    }

    TempDir dir_;
};

TEST_P(StreamsClosedAtStart, TwoFailureReportsAnsweredWithOkThenXEndsWithStatusZero)
{
    // A client that writes nothing: line 0 does not exist. A resource file
    // with a mistake: GTK warns on standard error once the display is open.
    const std::string rc = dir_.Write("broken.gtkrc", "style \"broken\" { bogus }\n");
    Program program({.env = {std::string("GTK_MODULES=") + GTK_DIALOG_PROBE,
                             "GTK_DIALOG_PROBE_OUT=" + dir_.Path() + "/box", "GTK2_RC_FILES=" + rc},
                     .mounts = {{STANDIN_CLIENT, "/usr/bin/curl"}},
                     .closedStreams = GetParam().fds});
    const Window window = WaitForWindow(program);
    for (int report = 1; report <= 2; ++report) {
        SCOPED_TRACE("report " + std::to_string(report));
        ClickAt(window, kGetIP.CentreX(), kGetIP.CentreY());
        ClickOkInTheBox(program);
    }
    ClickAt(window, kExit.CentreX(), kExit.CentreY());
    EXPECT_EQ(program.Wait(), 0);
    if (!Closed(1)) {
        const std::string out = program.Stdout();
        EXPECT_EQ(out.rfind(kReport, 0), 0u) << out;
        EXPECT_NE(out.find(kReport, 1), std::string::npos) << "no second report: " << out;
    }
    if (!Closed(2)) {
        EXPECT_NE(program.Stderr().find(rc + ":1: error: "), std::string::npos) << program.Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamsClosedAtStart,
                         ::testing::Values(ClosedStreams{"StandardOutput", {1}},
                                           ClosedStreams{"StandardError", {2}},
                                           ClosedStreams{"AllThree", {0, 1, 2}}),
                         [](const auto& info) { return info.param.name; });

} // namespace
