// The lookup as a user meets it: a click on the wide button runs whatever
// stands at /usr/bin/curl inside a private mount namespace, and the button
// shows the first line of its answer. The caption is seen in the button's
// pixels, the client's side in what the stand-in records.

#include "tests/e2e/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace e2e;

namespace {

// The buttons' places, from the window's stored description (main.lfm).
const Bounds kGetIP = StoredBounds("sbGetIP");
const Bounds kExit = StoredBounds("sbExit");
const int kGetIPX = kGetIP.CentreX(), kGetIPY = kGetIP.CentreY();
const int kExitX = kExit.CentreX(), kExitY = kExit.CentreY();

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// A pace of the client's, stretched as Settle stretches its pauses.
long Stretched(int ms)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Patience(std::chrono::milliseconds(ms))).count();
}

// A stand-in client whose answer the test can change between clicks, and
// the record of its runs: one line at each start (the file it ran from,
// then its arguments) and "end" at each end.
class StandIn {
public:
    StandIn() { SetAnswer("203.0.113.7\n"); }
    void SetAnswer(const std::string& answer) const { dir_.Write("answer", answer); }
    std::vector<std::string> Env(int sleepMs = 0) const
    {
        return {"STANDIN_RECORD=" + dir_.Path() + "/record", "STANDIN_OUTPUT_FILE=" + dir_.Path() + "/answer",
                "STANDIN_SLEEP_MS=" + std::to_string(Stretched(sleepMs))};
    }
    std::vector<std::string> Record() const { return Split(dir_.Read("record"), '\n'); }
    bool Recorded(std::size_t lines) const { return Record().size() >= lines; }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
};

std::vector<std::string> Started(const std::string& exe)
{
    return {exe, "/usr/bin/curl", "checkip.amazonaws.com"};
}

// The wide button as drawn, with the pointer resting on it, so that only its
// caption can tell two snapshots apart.
std::unique_ptr<Snapshot> Button(Window window)
{
    const Geometry g = WindowGeometry(window);
    MovePointer(g.x + kGetIPX, g.y + kGetIPY);
    Settle(300ms);
    return std::make_unique<Snapshot>(window, kGetIP);
}

// Clicks the wide button and waits until the client has ended and the
// program has answered again.
void Lookup(Window window, const StandIn& client)
{
    const std::size_t before = client.Record().size();
    ClickAt(window, kGetIPX, kGetIPY);
    ASSERT_TRUE(Eventually([&] { return client.Recorded(before + 2); })) << "the client did not run";
    Settle(300ms);
}

// The stand-in over /usr/bin/curl, in the program's own namespace.
Program WithStandInAtUsrBinCurl(const StandIn& client, int sleepMs = 0)
{
    return Program({.env = client.Env(sleepMs), .mounts = {{STANDIN_CLIENT, "/usr/bin/curl"}}});
}

TEST(Lookup, ButtonShowsLineZeroOfWhatTheClientAtUsrBinCurlWrote)
{
    StandIn client;
    Program program = WithStandInAtUsrBinCurl(client);
    const Window window = WaitForWindow(program);
    const auto initial = Button(window);

    Lookup(window, client);
    ASSERT_EQ(client.Record().size(), 2u);
    EXPECT_EQ(Split(client.Record()[0], '\t'), Started("/usr/bin/curl"));
    EXPECT_EQ(client.Record()[1], "end");
    const auto address = Button(window);
    EXPECT_FALSE(*address == *initial) << "the caption did not change";

    // The same line however it ends, or with more lines after it.
    for (const char* same : {"203.0.113.7\r\n", "203.0.113.7\r", "203.0.113.7", "203.0.113.7\nsecond line\n"}) {
        client.SetAnswer(same);
        Lookup(window, client);
        EXPECT_TRUE(*Button(window) == *address) << "answer " << testing::PrintToString(same);
    }

    client.SetAnswer("198.51.100.1\n");
    Lookup(window, client);
    const auto other = Button(window);
    EXPECT_FALSE(*other == *address);

    // No line: the failure is reported and the caption stays.
    client.SetAnswer("");
    Lookup(window, client);
    AnswerErrorBox(program);
    EXPECT_TRUE(*Button(window) == *other);

    // A break alone: an empty caption, and no failure.
    client.SetAnswer("\n");
    Lookup(window, client);
    const auto empty = Button(window);
    EXPECT_FALSE(*empty == *other);
    EXPECT_FALSE(*empty == *initial);

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    // One report, for the empty answer, and nothing else.
    const std::string out = program.Stdout();
    EXPECT_EQ(out.rfind("TApplication.HandleException List index (0) out of bounds\n  Stack trace:\n", 0), 0u)
        << out;
    EXPECT_EQ(out.find("TApplication", 1), std::string::npos) << out;
}

// Descriptors that the test itself passes on across exec, from whatever
// started it; they reach the program and its client alike.
std::string InheritedFromTheTest()
{
    std::vector<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0)
            fds.push_back(fd);
    }
    std::sort(fds.begin(), fds.end());
    std::string list;
    for (int fd : fds)
        list += "," + std::to_string(fd);
    return list;
}

TEST(Lookup, ClientInheritsOnlyItsThreeStandardStreams)
{
    StandIn client;
    LaunchOptions options{.env = client.Env(), .mounts = {{STANDIN_CLIENT, "/usr/bin/curl"}}};
    options.env.push_back("STANDIN_FDS_FILE=" + client.Dir().Path() + "/fds");
    Program program(std::move(options));
    const Window window = WaitForWindow(program);
    Lookup(window, client);
    // Not the X connection, nor anything else that the toolkit opened.
    EXPECT_EQ(client.Dir().Read("fds"), "0,1,2" + InheritedFromTheTest());
    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
}

// The program's children right now, from /proc.
std::string Children(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string children;
    std::getline(in, children);
    return children;
}

TEST(Lookup, NoClientAtUsrBinCurlAndNothingInPathIsReported)
{
    StandIn client;
    // An empty /usr/bin, and no PATH.
    LaunchOptions options{.env = client.Env(), .mounts = {{"", "/usr/bin"}}};
    options.env.push_back("PATH");
    Program program(std::move(options));
    const Window window = WaitForWindow(program);
    const auto before = Button(window);

    ClickAt(window, kGetIPX, kGetIPY);
    AnswerErrorBox(program);
    EXPECT_EQ(Children(program.Pid()), "") << "a child was made";
    EXPECT_TRUE(*Button(window) == *before);
    EXPECT_TRUE(client.Record().empty());

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout().rfind("TApplication.HandleException Executable not found: \"/usr/bin/curl\"\n", 0), 0u)
        << program.Stdout();
}

TEST(Lookup, PathEntryHoldingUsrBinCurlBelowItRunsThatFile)
{
    StandIn client;
    const TempDir d;
    std::filesystem::create_directories(d.Path() + "/usr/bin");
    std::filesystem::copy_file(STANDIN_CLIENT, d.Path() + "/usr/bin/curl");
    LaunchOptions options{.env = client.Env(), .mounts = {{"", "/usr/bin"}}};
    options.env.push_back("PATH=/nonexistent:" + d.Path());
    Program program(std::move(options));
    const Window window = WaitForWindow(program);
    const auto before = Button(window);

    Lookup(window, client);
    ASSERT_FALSE(client.Record().empty());
    EXPECT_EQ(Split(client.Record()[0], '\t'), Started(d.Path() + "/usr/bin/curl"));
    EXPECT_FALSE(*Button(window) == *before);

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
}

TEST(Lookup, SecondPressDuringALookupRunsAFurtherLookupAfterIt)
{
    StandIn client;
    Program program = WithStandInAtUsrBinCurl(client, 1000);
    const Window window = WaitForWindow(program);

    ClickAt(window, kGetIPX, kGetIPY);
    ASSERT_TRUE(Eventually([&] { return client.Recorded(1); }));
    ClickAt(window, kGetIPX, kGetIPY);
    ASSERT_TRUE(Eventually([&] { return client.Recorded(4); }, Patience(20s)));
    Settle(1500ms);
    const std::vector<std::string> record = client.Record();
    ASSERT_EQ(record.size(), 4u) << "one further lookup, no more";
    EXPECT_EQ(Split(record[0], '\t'), Started("/usr/bin/curl"));
    EXPECT_EQ(record[1], "end");
    EXPECT_EQ(Split(record[2], '\t'), Started("/usr/bin/curl"));
    EXPECT_EQ(record[3], "end");

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
}

TEST(Lookup, ExitClickedDuringALookupEndsTheProgramOnceItIsOver)
{
    StandIn client;
    Program program = WithStandInAtUsrBinCurl(client, 1500);
    const Window window = WaitForWindow(program);

    ClickAt(window, kGetIPX, kGetIPY);
    ASSERT_TRUE(Eventually([&] { return client.Recorded(1); }));
    ClickAt(window, kExitX, kExitY);
    Settle(500ms);
    EXPECT_TRUE(program.Running()) << "ended during the lookup";
    EXPECT_EQ(client.Record().size(), 1u);

    EXPECT_EQ(program.Wait(), 0);
    ASSERT_EQ(client.Record().size(), 2u);
    EXPECT_EQ(client.Record()[1], "end");
    EXPECT_EQ(program.Stdout(), "");
}

// The real curl -------------------------------------------------------------------

constexpr char kAnswer[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain;charset=UTF-8\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
    "203.0.113.7\n";

// In the program's network namespace, before it starts: a server on
// 127.0.0.1:80 that answers every request with the address and appends the
// request to `log`. It ends with the program, or after a minute. Only system
// calls here: the test process has threads, and this runs after its fork.
[[noreturn]] void Serve(int listener, const char* log)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(60);
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        char request[8192];
        std::size_t size = 0;
        while (size < sizeof request) {
            const ssize_t n = read(connection, request + size, sizeof request - size);
            if (n <= 0)
                break;
            size += static_cast<std::size_t>(n);
            if (memmem(request, size, "\r\n\r\n", 4) != nullptr)
                break;
        }
        const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        [[maybe_unused]] ssize_t written = write(file, request, size);
        close(file);
        written = write(connection, kAnswer, sizeof kAnswer - 1);
        close(connection);
    }
}

void StartServer(const char* log)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 8) != 0)
        _exit(120);
    if (fork() == 0)
        Serve(listener, log);
    close(listener);
}

TEST(Lookup, RealCurlAsksTheServiceAndTheButtonShowsItsAnswer)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/curl")) << "install the package curl";
    const TempDir dir;
    const std::string hosts = dir.Write("hosts", "127.0.0.1 localhost\n127.0.0.1 checkip.amazonaws.com\n");
    const std::string log = dir.Path() + "/requests";

    // What the button looks like with that answer, from a stand-in.
    StandIn client;
    Program reference = WithStandInAtUsrBinCurl(client);
    const Window referenceWindow = WaitForWindow(reference);
    Lookup(referenceWindow, client);
    const auto expected = Button(referenceWindow);
    ClickAt(referenceWindow, kExitX, kExitY);
    ASSERT_EQ(reference.Wait(), 0);

    Program program({.env = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "CURL_HOME", "HOME=" + dir.Path()},
                     .mounts = {{hosts, "/etc/hosts"}},
                     .privateNetwork = true,
                     .inNamespace = &StartServer,
                     .inNamespaceArgument = log});
    const Window window = WaitForWindow(program);
    const auto before = Button(window);
    ClickAt(window, kGetIPX, kGetIPY);
    ASSERT_TRUE(Eventually([&] { return !dir.Read("requests").empty(); })) << program.Stdout();
    EXPECT_TRUE(Eventually([&] { return *Button(window) == *expected; })) << program.Stdout();
    EXPECT_FALSE(*expected == *before);

    const std::string request = dir.Read("requests");
    EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: checkip.amazonaws.com\r\n"), std::string::npos) << request;

    ClickAt(window, kExitX, kExitY);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stdout(), "");
}

} // namespace
