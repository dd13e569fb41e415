/*
 * Builds the program's window in the test process and controls what its lookup finds at
 * /usr/bin/curl. The first ProgramForm gives the calling thread a private /usr/bin. The static
 * Curl functions change whatever /usr/bin the thread sees, so a ProgramForm must be built before
 * they are called.
 */
#include "tests/gui/program_form.h"

#include "tests/gui/gui.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace gui {

namespace {

constexpr const char* kCurl = "/usr/bin/curl";

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Only this thread, which runs the tests and GTK, and the children it
// starts from here on see the private /usr/bin; the X server, started
// before, keeps the machine's.
void PrivateUsrBin()
{
    static const bool done = [] {
        Check(::unshare(CLONE_NEWNS) == 0, "unshare");
        // Mounts can stay shared with the parent namespace after unshare; without this step the
        // tmpfs could spread to the machine's /usr/bin.
        Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "making / private");
        Check(::mount("tmpfs", "/usr/bin", "tmpfs", 0, "mode=0755") == 0, "mounting a tmpfs on /usr/bin");
        return true;
    }();
    (void)done;
}

} // namespace

ProgramForm::ProgramForm()
{
    StartPlatform();
    PrivateUsrBin();
    RequireDerivedFormResource = true;
    form_ = std::make_unique<TForm1>(nullptr);
    form_->HandleNeeded();
}

ProgramForm::~ProgramForm() = default;

void ProgramForm::CurlRuns(const std::string& program)
{
    CurlIsAbsent();
    Check(::symlink(program.c_str(), kCurl) == 0, "linking /usr/bin/curl");
}

void ProgramForm::CurlIsAbsent()
{
    Check(::unlink(kCurl) == 0 || errno == ENOENT, "removing /usr/bin/curl");
}

void ProgramForm::CurlCannotRun()
{
    CurlIsAbsent();
    // With no execute bit set, exec fails even for root.
    const int fd = ::open(kCurl, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    Check(fd >= 0, "writing /usr/bin/curl");
    ::close(fd);
}

std::set<pid_t> ChildProcesses()
{
    std::set<pid_t> children;
    // The kernel lists a child under the thread that started it, so every thread's list is read.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid; list >> pid;)
            children.insert(pid);
    }
    return children;
}

} // namespace gui
