#include "tests/e2e/launcher.h"
#include "tests/e2e/xserver.h"

#include "runtime/fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The words that run a binary of the build on this machine: none for a native
// build, the emulator and its options for a cross build.
std::vector<std::string> EmulatorCommand()
{
    static const char* const words[] = {TAMRISK_EMULATOR nullptr};
    return {std::begin(words), std::end(words) - 1};
}

std::vector<std::string> Environment(const LaunchOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    auto unset = [&env](const std::string& name) {
        std::erase_if(env, [&](const std::string& entry) { return entry.compare(0, name.size() + 1, name + "=") == 0; });
    };
    unset("DISPLAY");
    if (options.withDisplay)
        env.push_back("DISPLAY=" + XServer::Get().DisplayName());
    for (const std::string& change : options.env) {
        const std::size_t eq = change.find('=');
        unset(change.substr(0, eq));
        if (eq != std::string::npos)
            env.push_back(change);
    }
    return env;
}

void WriteFile(const char* path, const std::string& text) // async-signal-safe
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
        close(fd);
    }
}

// Inside the child: the namespaces and mounts, then the program.
// The identity maps of a user namespace, made before fork so that the
// child allocates nothing.
struct IdMaps {
    std::string uid = "0 " + std::to_string(geteuid()) + " 1";
    std::string gid = "0 " + std::to_string(getegid()) + " 1";
};

// `file` is what argv[0] names, already open, or -1 to look argv[0] up.
[[noreturn]] void StartChild(const LaunchOptions& options, const std::vector<char*>& argv,
                             const std::vector<char*>& envp, const IdMaps& maps, int file, int outFd,
                             int errFd)
{
    dup2(outFd, 1);
    dup2(errFd, 2);
    // Close-on-exec, so that only its copy on 0 reaches the program.
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(devnull, 0);
    if (!options.mounts.empty() || options.privateNetwork) {
        const uid_t uid = geteuid();
        int flags = CLONE_NEWNS | (options.privateNetwork ? CLONE_NEWNET : 0);
        if (uid != 0)
            flags |= CLONE_NEWUSER;
        if (unshare(flags) != 0) {
            std::perror("unshare");
            _exit(121);
        }
        if (uid != 0) {
            WriteFile("/proc/self/setgroups", "deny");
            WriteFile("/proc/self/uid_map", maps.uid);
            WriteFile("/proc/self/gid_map", maps.gid);
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::perror("mount private");
            _exit(122);
        }
        for (const Mount& m : options.mounts) {
            const int rc = m.source.empty()
                               ? mount("tmpfs", m.target.c_str(), "tmpfs", 0, nullptr)
                               : mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr);
            if (rc != 0) {
                std::fprintf(stderr, "mount %s on %s: %s\n", m.source.c_str(), m.target.c_str(),
                             std::strerror(errno));
                _exit(123);
            }
        }
        if (options.privateNetwork) {
            const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ifreq request{};
            std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
            if (sock < 0 || ioctl(sock, SIOCGIFFLAGS, &request) != 0) {
                std::perror("loopback");
                _exit(124);
            }
            request.ifr_flags |= IFF_UP | IFF_RUNNING;
            if (ioctl(sock, SIOCSIFFLAGS, &request) != 0) {
                std::perror("loopback up");
                _exit(124);
            }
            close(sock);
        }
    }
    if (options.inNamespace)
        options.inNamespace();
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        _exit(125);
    if (file >= 0)
        fexecve(file, argv.data(), envp.data());
    else
        execve(argv[0], argv.data(), envp.data());
    std::perror("execve");
    _exit(126);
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
    const std::vector<std::string> emulator = EmulatorCommand();
    std::vector<std::string> args = emulator;
    args.push_back(options.program);
    args.insert(args.end(), options.args.begin(), options.args.end());
    const std::vector<std::string> env = Environment(options);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The emulator lies in /usr/bin, which a test may cover with its mounts:
    // open it before them.
    const Fd file(emulator.empty() ? -1 : open(emulator[0].c_str(), O_RDONLY | O_CLOEXEC));
    if (!emulator.empty() && !file.Valid())
        Fail("open " + emulator[0]);
    const IdMaps maps;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        Fail("pipe");
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0)
        StartChild(options, argv, envp, maps, file.Get(), out[1], err[1]);
    close(out[1]);
    close(err[1]);
    reader_ = std::thread([this, o = out[0], e = err[0]] { Collect(o, e); });
}

Program::~Program()
{
    Kill();
    if (reader_.joinable())
        reader_.join();
}

void Program::Collect(int outFd, int errFd)
{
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
    if (status_)
        return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            if (reader_.joinable())
                reader_.join(); // the whole of its output, up to its end
            return status_;
        }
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
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        Wait(Patience());
    }
}

std::string Program::Stdout() const
{
    std::lock_guard lock(mutex_);
    return out_;
}

std::string Program::Stderr() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

} // namespace e2e
