#pragma once
// Runs the built program as a user meets it: in its own Xvfb, with real X
// input through XTest, its standard streams read through pipes, and, where a
// test asks for it, a private mount (and network) namespace in which files
// are bind-mounted over the machine's own, such as a stand-in at
// /usr/bin/curl.

#include "tests/support/temp_dir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Xlib's own types, declared here so that its macros stay out of the tests.
struct _XDisplay;
struct _XImage;

namespace e2e {

// An X window id; Xlib itself stays out of the tests, its macros clash.
using Window = unsigned long;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a test waits for something that should happen, scaled by
// TAMRISK_TEST_TIME_SCALE for slow runs (an emulated build, say).
Clock::duration Patience(Clock::duration base = 10s);

// Whether the program runs through an emulator, as a cross build's tests do.
// Some conditions cannot be made there: qemu answers /proc/self/exe itself,
// with /proc or without it.
bool Emulated();

// The X server of this test process, started on first use.
class XServer {
public:
    static XServer& Get();
    const std::string& DisplayName() const { return name_; }
    ::_XDisplay* display() const { return display_; }
    ~XServer();

private:
    XServer();
    pid_t pid_ = -1;
    std::string name_;
    ::_XDisplay* display_ = nullptr;
};

struct Mount {
    std::string source; // a file or folder; empty for an empty tmpfs
    std::string target; // what it covers inside the namespace
};

struct LaunchOptions {
    std::string program;             // a build of Tamrisk, by default the program itself;
                                     // a cross build starts it through the emulator
    std::vector<std::string> args;   // after argument 0
    std::vector<std::string> env;    // "NAME=value" set, "NAME" removed
    std::vector<Mount> mounts;       // applied in order in a private mount namespace
    bool privateNetwork = false;     // a network namespace of its own, loopback up
    std::string workingDirectory;    // empty: the test's own
    bool withDisplay = true;         // DISPLAY of the test's X server
    // Runs in the child inside its namespaces, before the program starts;
    // may fork helpers (a small server, say). Must not return on failure
    // but call _exit.
    std::function<void()> inNamespace;
};

class Program {
public:
    explicit Program(LaunchOptions options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status, or the negated signal; nullopt when it did not end in time.
    std::optional<int> Wait(Clock::duration timeout = Patience());
    bool Running();
    void Kill();
    std::string Stdout() const;
    std::string Stderr() const;

private:
    void Collect(int outFd, int errFd);

    pid_t pid_ = -1;
    std::optional<int> status_;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::thread reader_;
};

// The program's top-level window once it is mapped, found by its process
// id and title.
Window WaitForWindow(const Program& program, const std::string& title = "Form1",
                     Clock::duration timeout = Patience());
std::string WindowTitle(Window window);
// Answers the program's error box (titled "Tamrisk") from the keyboard:
// "Return" for OK, "Escape" for Cancel. Without a window manager the
// keyboard follows the pointer, so the pointer goes onto the box first.
void AnswerErrorBox(const Program& program, const char* key = "Return");
bool IsMapped(Window window);

struct Geometry {
    int x, y, width, height; // x and y relative to the root
};
Geometry WindowGeometry(Window window);

// A property of 32-bit items (CARDINAL, ATOM), as longs.
std::vector<long> CardinalProperty(Window window, const char* name);
std::vector<std::string> AtomProperty(Window window, const char* name);

// Real input through XTest, at root coordinates.
void MovePointer(int x, int y);
void PressButton(int button);
void ReleaseButton(int button);
void Click(int x, int y, int button = 1);
void PressKey(const char* keysym);
void ReleaseKey(const char* keysym);
void TapKey(const char* keysym, const std::vector<const char*>& modifiers = {});
// A point inside a window, in root coordinates.
void ClickAt(Window window, int x, int y, int button = 1);
// The window manager's close: WM_DELETE_WINDOW.
void SendDelete(Window window);
// Waits until the X server has handled all that was sent and the program
// had a moment to answer. The moment is stretched like Patience: a test that
// weighs it against a child's own pace stretches that pace too.
void Settle(Clock::duration pause = 150ms);

// The pixels of a window's area, read back from the X server.
class Snapshot {
public:
    Snapshot(Window window, int x, int y, int width, int height);
    explicit Snapshot(Window window);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    int Width() const { return width_; }
    int Height() const { return height_; }
    unsigned long Pixel(int x, int y) const; // 0xRRGGBB
    bool operator==(const Snapshot& other) const;
    // Writes a PNG-free portable pixmap, for looking at a failure.
    void SavePpm(const std::string& path) const;

private:
    ::_XImage* image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Waits for a condition, polling; true if it came true in time.
bool Eventually(const std::function<bool()>& condition, Clock::duration timeout = Patience());

// The tests' temporary folder with its path as text, ready to be joined
// into arguments and environment entries.
class TempDir : public test::TempDir {
public:
    const std::string& Path() const { return path_; }

private:
    std::string path_ = test::TempDir::Path().string();
};

} // namespace e2e
