/*
 * Starts a program in a forked child, optionally in its own namespaces with files mounted over the
 * machine's, and gathers its output and exit status. The constructor prepares arguments,
 * environment, pipes and a ChildPlan, then forks; the child follows the plan up to exec, while the
 * parent starts a thread that reads both pipes into strings. Wait reaps the child and then joins
 * that thread, so the output is complete once it has returned a status. Running, Kill and the
 * destructor all rest on Wait and the status it stores.
 */
#include "tests/e2e/launcher.h"
#include "tests/e2e/xserver.h"

#include "runtime/fd.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/sched.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

// The child's exit statuses when a step before the program fails.
enum ChildStatus : int {
    // These reach the test through Wait like an exit status of the program itself; the line that
    // ChildFails writes to standard error names the step.
    kUnshareFailed = 121,
    kPrivateMountFailed = 122,
    kMountFailed = 123,
    kLoopbackFailed = 124,
    kChdirFailed = 125,
    kExecFailed = 126,
};

[[noreturn]] void Fail(const std::string& what)
{
    // Reads errno, so it has to follow the failed call directly.
    throw std::system_error(errno, std::generic_category(), what);
}

// The words that run a binary of the build on this machine: none for a native
// build, the emulator and its options for a cross build.
std::vector<std::string> EmulatorCommand()
{
    // The macro stands directly before nullptr, so it must be empty or a list of string literals
    // ending in a comma. When it is empty the array holds just nullptr, and leaving out the last
    // element gives an empty vector.
    static const char* const words[] = {TAMRISK_EMULATOR nullptr};
    return {std::begin(words), std::end(words) - 1};
}

std::vector<std::string> Environment(const LaunchOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // Comparing with the "=" included keeps longer names apart: unsetting DISPLAY leaves an entry
    // such as DISPLAY_X=1 alone.
    auto unset = [&env](const std::string& name) {
        std::erase_if(env, [&](const std::string& entry) { return entry.compare(0, name.size() + 1, name + "=") == 0; });
    };
    unset("DISPLAY");
    if (options.withDisplay)
        env.push_back("DISPLAY=" + XServer::Get().DisplayName());
    // "NAME=value" replaces the variable and a bare "NAME" removes it, since without "=" substr
    // takes the whole text. These changes come last, so they can also override the DISPLAY set
    // above.
    for (const std::string& change : options.env) {
        const std::size_t eq = change.find('=');
        unset(change.substr(0, eq));
        if (eq != std::string::npos)
            env.push_back(change);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    // The pointers lead into the strings themselves, so texts must outlive the result and stay
    // unchanged. The closing nullptr is the end mark that exec expects.
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The text of every error number, made in the parent once: strerror is not
// async-signal-safe, so the child looks its error up here.
const std::vector<std::string>& ErrorTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (int error = 0; error < 256; ++error)
            all.push_back(std::generic_category().message(error));
        return all;
    }();
    return texts;
}

struct ChildMount {
    const char* source; // null for an empty tmpfs
    const char* target;
    std::string step;   // "mount SOURCE on TARGET", for a failure
};

// Everything the child does, made before the fork: the child itself
// allocates nothing and makes only system calls.
struct ChildPlan {
    int input = -1, output = -1, error = -1;
    int file = -1; // what argv[0] names, already open; -1 to run argv[0] by its path
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int namespaces = 0; // unshare's flags; 0 for the test's own namespaces
    bool mapIds = false;
    std::string uidMap, gidMap;
    std::vector<ChildMount> mounts;
    bool loopback = false;
    ifreq loopbackRequest{};
    void (*inNamespace)(const char*) = nullptr;
    const char* inNamespaceArgument = nullptr;
    const char* workingDirectory = nullptr;
    const std::vector<int>* closedStreams = nullptr;
    std::string chdirStep, execStep;
    const std::vector<std::string>* errorTexts = nullptr;
};

ChildPlan PlanFor(const LaunchOptions& options)
{
    // The plan borrows the texts, the stream list and the argument from options, so options must
    // live until the fork; after it the child has its own copy of that memory.
    ChildPlan plan;
    plan.errorTexts = &ErrorTexts();
    if (!options.mounts.empty() || options.privateNetwork) {
        // A private network alone also brings a mount namespace. With neither mounts nor a private
        // network the flags stay 0 and the child skips EnterNamespaces.
        plan.namespaces = CLONE_NEWNS | (options.privateNetwork ? CLONE_NEWNET : 0);
        // Without root, a user namespace of its own, in which the test's user is root.
        if (geteuid() != 0) {
            plan.namespaces |= CLONE_NEWUSER;
            plan.mapIds = true;
            // One line of a map file: id inside, id outside, count. User 1000 gives "0 1000 1".
            // The ids are read here because after unshare, until the map is written, the process
            // no longer sees its own.
            plan.uidMap = "0 " + std::to_string(geteuid()) + " 1";
            plan.gidMap = "0 " + std::to_string(getegid()) + " 1";
        }
    }
    for (const Mount& m : options.mounts)
        plan.mounts.push_back({m.source.empty() ? nullptr : m.source.c_str(), m.target.c_str(),
                               "mount " + (m.source.empty() ? std::string("tmpfs") : m.source) + " on " + m.target});
    plan.loopback = options.privateNetwork;
    std::strncpy(plan.loopbackRequest.ifr_name, "lo", IFNAMSIZ - 1);
    plan.inNamespace = options.inNamespace;
    plan.inNamespaceArgument = options.inNamespaceArgument.c_str();
    if (!options.workingDirectory.empty())
        plan.workingDirectory = options.workingDirectory.c_str();
    plan.chdirStep = "chdir " + options.workingDirectory;
    plan.closedStreams = &options.closedStreams;
    return plan;
}

// Async-signal-safe, as all that follows: one write loop.
void WriteAll(int fd, std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        // A write may take just a part of the text, so the loop goes on with the rest. Other
        // errors end it silently, as there is nowhere left to report them.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// "step: error text" on the child's standard error, then its end.
[[noreturn]] void ChildFails(const ChildPlan& plan, std::string_view step, ChildStatus status) noexcept
{
    // Saved first, because the writes below may change errno.
    const int error = errno;
    const std::vector<std::string>& texts = *plan.errorTexts;
    WriteAll(STDERR_FILENO, step);
    WriteAll(STDERR_FILENO, ": ");
    WriteAll(STDERR_FILENO, error >= 0 && static_cast<std::size_t>(error) < texts.size()
                                ? std::string_view(texts[static_cast<std::size_t>(error)])
                                : std::string_view("unknown error"));
    WriteAll(STDERR_FILENO, "\n");
    // _exit rather than exit: the child must not run the test process's exit handlers or flush its
    // copied stdio buffers.
    _exit(status);
}

void MoveOnto(int fd, int target) noexcept
{
    while (dup2(fd, target) == -1 && errno == EINTR) {
    }
}

// A file of /proc that takes one line; its failure shows in the steps after it.
void WriteProcFile(const char* path, std::string_view text) noexcept
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        WriteAll(fd, text);
        close(fd);
    }
}

void BringLoopbackUp(const ChildPlan& plan) noexcept
{
    // A copy, since the plan is const and the ioctl fills in the flags. A new network namespace
    // starts with its loopback down; reading the flags first keeps those already set.
    ifreq request = plan.loopbackRequest;
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0 || ioctl(sock, SIOCGIFFLAGS, &request) != 0)
        ChildFails(plan, "loopback", kLoopbackFailed);
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(sock, SIOCSIFFLAGS, &request) != 0)
        ChildFails(plan, "loopback up", kLoopbackFailed);
    close(sock);
}

void EnterNamespaces(const ChildPlan& plan) noexcept
{
    if (unshare(plan.namespaces) != 0)
        ChildFails(plan, "unshare", kUnshareFailed);
    if (plan.mapIds) {
        // The kernel refuses gid_map from an unprivileged process until setgroups is denied, so
        // this write comes before it.
        WriteProcFile("/proc/self/setgroups", "deny");
        WriteProcFile("/proc/self/uid_map", plan.uidMap);
        WriteProcFile("/proc/self/gid_map", plan.gidMap);
    }
    // Mounts under "/" are often shared with the rest of the machine. Making them private first
    // keeps the mounts below from spreading out of this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ChildFails(plan, "mount private", kPrivateMountFailed);
    // The order matters: each path is looked up with the earlier mounts already in place.
    for (const ChildMount& m : plan.mounts) {
        const int rc = m.source ? mount(m.source, m.target, nullptr, MS_BIND, nullptr)
                                : mount("tmpfs", m.target, "tmpfs", 0, nullptr);
        if (rc != 0)
            ChildFails(plan, m.step, kMountFailed);
    }
    if (plan.loopback)
        BringLoopbackUp(plan);
}

// The child: its streams, its namespaces and mounts, then the program.
[[noreturn]] void RunChild(const ChildPlan& plan) noexcept
{
    // The streams come first, so that a failure in any later step is written into the pipe the
    // test reads. The copies made by dup2 lack the close-on-exec flag and so survive exec.
    MoveOnto(plan.output, STDOUT_FILENO);
    MoveOnto(plan.error, STDERR_FILENO);
    MoveOnto(plan.input, STDIN_FILENO);
    if (plan.namespaces != 0)
        EnterNamespaces(plan);
    // Runs after the mounts and before exec, still in the forked child, so it is bound by the same
    // limits as the code around it.
    if (plan.inNamespace)
        plan.inNamespace(plan.inNamespaceArgument);
    if (plan.workingDirectory && chdir(plan.workingDirectory) != 0)
        ChildFails(plan, plan.chdirStep, kChdirFailed);
    // Closed only now, so that the steps above could still report on standard error.
    for (const int fd : *plan.closedStreams)
        close(fd);
    if (plan.file >= 0)
        fexecve(plan.file, plan.argv, plan.envp);
    else
        execve(plan.argv[0], plan.argv, plan.envp);
    // Reached only when exec failed, as a successful one does not return.
    ChildFails(plan, plan.execStep, kExecFailed);
}

} // namespace

bool Emulated()
{
    return !EmulatorCommand().empty();
}

Program::Program(LaunchOptions options)
{
    if (options.program.empty())
        options.program = TAMRISK_EXE;
    // The final command line is the emulator's words, then the program, then its arguments. args
    // and env must not change after Pointers has taken addresses into them.
    const std::vector<std::string> emulator = EmulatorCommand();
    std::vector<std::string> args = emulator;
    args.push_back(options.program);
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = Environment(options);
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(env);

    // The emulator lies in /usr/bin, which a test may cover with its mounts:
    // open it before them.
    const Fd file(emulator.empty() ? -1 : open(emulator[0].c_str(), O_RDONLY | O_CLOEXEC));
    if (!emulator.empty() && !file.Valid())
        Fail("open " + emulator[0]);
    // Close-on-exec, as every descriptor here: only the copies on 0, 1 and 2
    // reach the program.
    const Fd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input.Valid())
        Fail("open /dev/null");
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        Fail("pipe");
    Fd outRead(out[0]), outWrite(out[1]);
    if (pipe2(err, O_CLOEXEC) != 0)
        Fail("pipe");
    Fd errRead(err[0]), errWrite(err[1]);

    ChildPlan plan = PlanFor(options);
    plan.input = input.Get();
    plan.output = outWrite.Get();
    plan.error = errWrite.Get();
    plan.file = file.Get();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.execStep = "execve " + args[0];

    // Reader threads of other Program objects may be running at this moment. Only the forking
    // thread exists in the child, so a lock another thread held, such as the heap's, would never
    // be released there.
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0)
        RunChild(plan);
    // The parent must give up its write ends, or the reader would never see the end of the output.
    outWrite.Reset();
    errWrite.Reset();
    // Release hands the read ends over to Collect, which closes them.
    reader_ = std::thread([this, o = outRead.Release(), e = errRead.Release()] { Collect(o, e); });
}

Program::~Program()
{
    // The reader ends once every process holding a write end has closed it, so the child is killed
    // before the join. A thread still joinable at its destruction would end the test process.
    Kill();
    if (reader_.joinable())
        reader_.join();
}

void Program::Collect(int outFd, int errFd)
{
    // One poll serves both pipes, so the program cannot block on a full one while the other is
    // being read. A finished pipe gets fd -1, which poll ignores.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up may arrive while data is still in the pipe, so reading goes on until read
            // returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

std::optional<int> Program::Wait(Clock::duration timeout)
{
    // A child can be reaped only once, so the first result is kept for later calls.
    if (status_)
        return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // An exit gives its code and a signal its negated number: exit(3) becomes 3, a SIGKILL
            // becomes -9.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            if (reader_.joinable())
                reader_.join(); // the whole of its output, up to its end
            return status_;
        }
        // Tested after waitpid, so even a timeout of zero looks once; Running relies on that.
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

bool Program::Running()
{
    return !status_ && !Wait(0ms);
}

void Program::Kill()
{
    // Once the status is known the pid may belong to another process, so no signal is sent then.
    // Wait reaps the killed child.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        Wait(Patience());
    }
}

long Program::StatusKiB(const std::string& field) const
{
    return ProcessStatusKiB(pid_, field);
}

long ProcessStatusKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

std::string Program::Stdout() const
{
    // The reader may still be appending, so a copy is made under the lock. Before the program's
    // end it holds what has arrived so far.
    std::lock_guard lock(mutex_);
    return out_;
}

std::string Program::Stderr() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

} // namespace e2e
