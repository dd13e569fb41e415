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

} // namespace

XServer& XServer::Get()
{
    static XServer server;
    return server;
}

XServer::XServer()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    pid_ = fork();
    if (pid_ < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const int fd = dup(fds[1]); // without close-on-exec, for Xvfb to write to
        const std::string fdText = std::to_string(fd);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Patience()).count())) > 0
           && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot open " + name_);
    XSetErrorHandler(&IgnoreErrors);
    setenv("DISPLAY", name_.c_str(), 1);
}

XServer::~XServer()
{
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

unsigned long XServer::Intern(const char* name) const
{
    return XInternAtom(display_, name, False);
}

} // namespace e2e
