#pragma once
// Starts a build of the program as a user would, its standard output and
// error read through pipes, and, where a test asks for it, in a private
// mount (and network) namespace in which files are bind-mounted over the
// machine's own, such as a stand-in at /usr/bin/curl.

#include "tests/e2e/patience.h"

#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace e2e {

// Whether the program runs through an emulator, as a cross build's tests do.
// Some conditions cannot be made there: qemu answers /proc/self/exe itself,
// with /proc or without it.
bool Emulated();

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
    std::vector<int> closedStreams;  // closed in the child just before it starts the program (0, 1, 2)
    // Runs in the child inside its namespaces, before the program starts,
    // with inNamespaceArgument; may fork helpers (a small server, say). It
    // runs after a fork of the test process, which has threads: a plain
    // function that makes only async-signal-safe calls (socket, bind,
    // fork, ...). Must not return on failure but call _exit.
    void (*inNamespace)(const char* argument) = nullptr;
    std::string inNamespaceArgument;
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
    // A field of the program's /proc/PID/status, as ProcessStatusKiB.
    long StatusKiB(const std::string& field) const;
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

// A field of /proc/PID/status such as "VmRSS" or "VmHWM", in KiB; -1 when
// there is no such field.
long ProcessStatusKiB(pid_t pid, const std::string& field);

} // namespace e2e
