#include "runtime/process.h"

#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close-on-exec, so that a child inherits only the ends it is
// given as its standard streams.
bool MakePipe(Pipe& pipe)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.read.Reset(fds[0]);
    pipe.write.Reset(fds[1]);
    return true;
}

struct ChildPipes {
    Pipe output;
    Pipe input;
    Pipe error;
};

// Standard output, standard input, standard error, in this order. If one
// fails, the pipes already made are closed as `pipes` goes out of scope.
ChildPipes CreatePipes()
{
    ChildPipes pipes;
    if (!MakePipe(pipes.output) || !MakePipe(pipes.input) || !MakePipe(pipes.error))
        throw EProcess(TProcess::kFailedToCreatePipes);
    return pipes;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::string PathCandidate(std::string entry, const std::string& name)
{
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    if (entry.back() != '/')
        entry += '/';
    return entry + name;
}

// Argument 0 itself when it exists, else the first candidate below an entry
// of PATH that exists. Existence only: a directory or a file without execute
// permission is chosen too, and its exec fails in the child.
std::string ChooseFile(const std::string& name)
{
    if (Exists(name))
        return name;
    if (const char* path = std::getenv("PATH")) {
        const std::string_view entries(path);
        std::size_t start = 0;
        while (start <= entries.size()) {
            const std::size_t end = std::min(entries.find(':', start), entries.size());
            if (end > start) {
                std::string candidate = PathCandidate(std::string(entries.substr(start, end - start)), name);
                if (Exists(candidate))
                    return candidate;
            }
            start = end + 1;
        }
    }
    throw EProcess(Format(TProcess::kExecutableNotFound, name.c_str()));
}

// Argument 0 is the executable; the parameters follow, unchanged.
std::vector<std::string> ArgumentList(const std::string& executable, const TStringList& parameters)
{
    std::vector<std::string> arguments{executable};
    for (int i = 0; i < parameters.Count(); ++i)
        arguments.push_back(parameters.Get(i));
    return arguments;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Everything the child needs, ready before the fork: the child itself
// allocates nothing.
struct ChildStart {
    int inputRead = -1, inputWrite = -1;
    int outputRead = -1, outputWrite = -1;
    int errorRead = -1, errorWrite = -1;
    const char* file = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
};

ChildStart StartFor(const ChildPipes& pipes, const std::vector<char*>& argv)
{
    return ChildStart{
        .inputRead = pipes.input.read.Get(), .inputWrite = pipes.input.write.Get(),
        .outputRead = pipes.output.read.Get(), .outputWrite = pipes.output.write.Get(),
        .errorRead = pipes.error.read.Get(), .errorWrite = pipes.error.write.Get(),
        .argv = argv.data(), .envp = environ};
}

// Async-signal-safe, like everything the child does. A descriptor that
// already has the target's number only has its close-on-exec flag cleared:
// dup2 onto itself would keep the flag, and the stream would close at exec.
void MoveOnto(int fd, int target) noexcept
{
    if (fd == target) {
        ::fcntl(fd, F_SETFD, 0);
        return;
    }
    while (::dup2(fd, target) == -1 && errno == EINTR) {
    }
}

// In a program started with a standard stream closed, pipe ends can get the
// numbers 0 to 2. An end below 3 that is not already on its target is first
// copied to a number of 3 or more, so that duplicating another end onto 0, 1
// or 2 cannot close it before it has been moved.
int LiftAboveStandardStreams(int fd, int target) noexcept
{
    return fd < 3 && fd != target ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd;
}

[[noreturn]] void RunChild(const ChildStart& start) noexcept
{
    if (start.inputRead >= 0) {
        ::close(start.inputWrite);
        ::close(start.outputRead);
        ::close(start.errorRead);
        const int input = LiftAboveStandardStreams(start.inputRead, STDIN_FILENO);
        const int output = LiftAboveStandardStreams(start.outputWrite, STDOUT_FILENO);
        const int error = LiftAboveStandardStreams(start.errorWrite, STDERR_FILENO);
        MoveOnto(input, STDIN_FILENO);
        MoveOnto(output, STDOUT_FILENO);
        MoveOnto(error, STDERR_FILENO);
    }
    ::execve(start.file, start.argv, start.envp);
    ::_exit(127);
}

// Throws away what the pipe holds now without waiting for more, reading at
// most one pipe's capacity, so that a writer that keeps writing cannot hold
// the reader here.
void DrainWithoutWaiting(TInputPipeStream& pipe)
{
    const int fd = pipe.Handle();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    for (long left = capacity > 0 ? capacity : 65536; left > 0 && pipe.Drain(); left -= 65536) {
    }
}

} // namespace

TProcess::TProcess() = default;
TProcess::~TProcess() = default;

void TProcess::SetOptions(TProcessOptions options) noexcept
{
    if (options.Contains(poNewConsole))
        options = options - poNoConsole;
    if (options.Contains(poRunSuspended))
        options = options - poWaitOnExit;
    options_ = options;
}

void TProcess::Execute()
{
    ChildPipes pipes = options_.Contains(poUsePipes) ? CreatePipes() : ChildPipes{};
    std::vector<std::string> arguments = ArgumentList(executable_, parameters_);
    const std::vector<char*> argv = ArgumentVector(arguments);
    ChildStart start = StartFor(pipes, argv);

    // The parent's ends become the streams whether or not the start succeeds;
    // the child's ends are closed when `pipes` goes out of scope, after the
    // fork or when an exception leaves.
    if (options_.Contains(poUsePipes))
        TakeParentEnds(std::move(pipes.input.write), std::move(pipes.output.read), std::move(pipes.error.read));

    const std::string file = ChooseFile(arguments.front());
    start.file = file.c_str();

    const pid_t pid = ::fork();
    if (pid < 0)
        throw EProcess(kFailedToFork);
    if (pid == 0)
        RunChild(start);
    pid_ = pid;
    running_ = true;
    collected_ = false;
}

void TProcess::TakeParentEnds(Fd input, Fd output, Fd error)
{
    input_ = std::make_unique<TOutputPipeStream>(std::move(input));
    output_ = std::make_unique<TInputPipeStream>(std::move(output), kOutputKept);
    stderr_ = std::make_unique<TInputPipeStream>(std::move(error));
}

void TProcess::TakeInOutput()
{
    try {
        ReadToTheEnd();
    } catch (...) {
        // Whatever went wrong, the child is not left behind uncollected.
        if (output_)
            output_->CloseHandle();
        if (stderr_)
            stderr_->CloseHandle();
        if (options_.Contains(poWaitOnExit))
            WaitOnExit();
        throw;
    }
    if (options_.Contains(poWaitOnExit))
        WaitOnExit();
}

// Reads standard output to its end, and standard error alongside it so that
// the child never waits for room. Standard error is read to its end too,
// unless the child ends first: then only what it already holds is read,
// because a process the child left behind may keep it open indefinitely.
// A pidfd in the same poll tells when the child has ended; on a system
// without pidfds, standard error is always read to its end.
void TProcess::ReadToTheEnd()
{
    TInputPipeStream* output = output_ && output_->Handle() >= 0 ? output_.get() : nullptr;
    TInputPipeStream* error = stderr_ && stderr_->Handle() >= 0 ? stderr_.get() : nullptr;
    const Fd childEnd(running_ ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1);
    while (output || error) {
        pollfd fds[3];
        nfds_t count = 0;
        const auto watch = [&](int fd) {
            fds[count] = {.fd = fd, .events = POLLIN, .revents = 0};
            return &fds[count++];
        };
        const pollfd* outputReady = output ? watch(output->Handle()) : nullptr;
        const pollfd* errorReady = error ? watch(error->Handle()) : nullptr;
        const pollfd* ended = !output && childEnd.Valid() ? watch(childEnd.Get()) : nullptr;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Cannot watch the pipes: give them up, so that the child cannot wait for room.
            if (output)
                output->CloseHandle();
            if (error)
                error->CloseHandle();
            return;
        }
        if (outputReady && outputReady->revents != 0 && !output->TakeIn())
            output = nullptr;
        if (errorReady && errorReady->revents != 0 && !error->Drain())
            error = nullptr;
        if (ended && ended->revents != 0 && error) {
            DrainWithoutWaiting(*error);
            return;
        }
    }
}

bool TProcess::Running()
{
    if (!running_)
        return false;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_)
        RecordExit(status);
    else if (result < 0 && errno == ECHILD)
        running_ = false;
    return running_;
}

bool TProcess::WaitOnExit()
{
    if (!running_)
        return collected_;
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (result != pid_) {
        running_ = false;
        return false;
    }
    RecordExit(status);
    return true;
}

void TProcess::RecordExit(int status) noexcept
{
    running_ = false;
    collected_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
