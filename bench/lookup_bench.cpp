// The lookup's cost, as ratios against baselines measured in the same run:
//   1. a lookup against the stand-in client, against forking and running the
//      same stand-in with its output sent to /dev/null;
//   2. taking in 1 GiB of output, against cat reading the same into /dev/null;
//   3. the peak memory of a lookup of a 64 MiB answer, against the answer's size.
#include "tests/unit/lookup_road.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MedianSeconds(int runs, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Forks and runs `argv` with standard input and output on the given descriptors.
pid_t Spawn(const std::vector<const char*>& argv, int in, int out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execve(argv[0], const_cast<char* const*>(argv.data()), environ);
        _exit(127);
    }
    return pid;
}

void Lookup()
{
    TProcess process;
    process.SetExecutable(STANDIN_CLIENT);
    process.Parameters().Add("checkip.amazonaws.com");
    if (test::RunLookup(process).Count() == 0)
        std::abort();
}

void RunDirectly(int devNull)
{
    WaitFor(Spawn({STANDIN_CLIENT, "checkip.amazonaws.com", nullptr}, devNull, devNull));
}

void TakeIn()
{
    TProcess process;
    process.SetExecutable(STANDIN_CLIENT);
    process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
    process.Execute();
    process.CloseInput();
    process.TakeInOutput();
}

void CatIntoDevNull(int devNull, const char* cat)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        std::abort();
    const pid_t writer = Spawn({STANDIN_CLIENT, nullptr}, devNull, fds[1]);
    close(fds[1]);
    const pid_t reader = Spawn({cat, nullptr}, fds[0], devNull);
    close(fds[0]);
    WaitFor(writer);
    WaitFor(reader);
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return 0;
}

double PeakGrowthMiB()
{
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
    const long before = StatusKiB("VmRSS:");
    Lookup();
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

} // namespace

int main()
{
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    setenv("STANDIN_OUTPUT", "3230332e302e3131332e370a", 1); // "203.0.113.7\n"

    // First, while the heap holds nothing freed that a lookup could reuse unseen.
    setenv("STANDIN_STDOUT_MIB", "64", 1);
    const double growth = PeakGrowthMiB();
    unsetenv("STANDIN_STDOUT_MIB");

    const double lookup = MedianSeconds(301, Lookup);
    const double direct = MedianSeconds(301, [&] { RunDirectly(devNull); });
    std::printf("lookup / running the stand-in directly: %.2f  (%.3f ms / %.3f ms, medians)\n", lookup / direct,
                lookup * 1e3, direct * 1e3);

    setenv("STANDIN_STDOUT_MIB", "1024", 1);
    const double takeIn = MedianSeconds(5, TakeIn);
    const double cat = MedianSeconds(5, [&] { CatIntoDevNull(devNull, "/bin/cat"); });
    std::printf("taking in 1 GiB / cat into /dev/null:    %.2f  (%.3f s / %.3f s, medians)\n", takeIn / cat, takeIn,
                cat);

    std::printf("peak memory growth / answer, 64 MiB:     %.2f  (%.1f MiB)\n", growth / 64.0, growth);
    return 0;
}
