#include <X11/Xlib.h>

#include "tests/e2e/xserver.h"
#include "tests/e2e/patience.h"

#include "runtime/fd.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

namespace {

// Windows come and go under the tests' feet; a request about one that has
// just gone is no failure of the test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The first executable of that name below an entry of PATH. Looked up before
// the fork, as the search allocates.
std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string_view entries(path ? path : "");
    std::size_t start = 0;
    while (start <= entries.size()) {
        const std::size_t end = std::min(entries.find(':', start), entries.size());
        if (end > start) {
            const std::string candidate = std::string(entries.substr(start, end - start)) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    throw std::runtime_error(name + " is not in PATH");
}

void MoveOnto(int fd, int target) noexcept
{
    while (dup2(fd, target) == -1 && errno == EINTR) {
    }
}

// Xvfb picks a free display itself and writes its number to `displayFd`.
// The child only makes system calls: the test process may have threads.
[[noreturn]] void RunXvfb(const char* file, char* const* argv, int devnull, int displayFd) noexcept
{
    MoveOnto(devnull, STDIN_FILENO);
    MoveOnto(devnull, STDOUT_FILENO);
    MoveOnto(devnull, STDERR_FILENO);
    fcntl(displayFd, F_SETFD, 0); // the one descriptor it inherits
    execve(file, argv, environ);
    _exit(127);
}

// The display number that Xvfb writes once it is ready, or empty.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    char c;
    pollfd p{fd, POLLIN, 0};
    const int timeout = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Patience()).count());
    while (poll(&p, 1, timeout) > 0 && read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

XServer& XServer::Get()
{
    static XServer server;
    return server;
}

XServer::XServer()
{
    const std::string file = FindInPath("Xvfb");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    Fd numberRead(fds[0]);
    Fd numberWrite(fds[1]);
    const Fd devnull(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devnull.Valid())
        throw std::system_error(errno, std::generic_category(), "open /dev/null");
    std::vector<std::string> args = {"Xvfb",   "-displayfd", std::to_string(numberWrite.Get()),
                                     "-screen", "0",          "1024x768x24",
                                     "-nolisten", "tcp",      "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0)
        RunXvfb(file.c_str(), argv.data(), devnull.Get(), numberWrite.Get());
    numberWrite.Reset();
    const std::string number = ReadDisplayNumber(numberRead.Get());
    if (!number.empty()) {
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
    if (!display_) {
        Stop(pid_);
        throw std::runtime_error(number.empty() ? "Xvfb did not start" : "cannot open " + name_);
    }
    XSetErrorHandler(&IgnoreErrors);
    setenv("DISPLAY", name_.c_str(), 1);
}

XServer::~XServer()
{
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0)
        Stop(pid_);
}

unsigned long XServer::Intern(const char* name) const
{
    return XInternAtom(display_, name, False);
}

} // namespace e2e
