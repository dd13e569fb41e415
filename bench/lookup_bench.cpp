// The program's own lookup, TForm1::GetIPEx, run in this process against a
// stand-in at /usr/bin/curl, as ratios against baselines measured in the
// same run:
//   1. a lookup, against forking and running the same stand-in with its
//      output sent to /dev/null;
//   2. taking in 1 GiB of output, against cat reading the same into /dev/null;
//   3. the peak memory of a lookup for answers far larger than what is kept
//      (line breaks after the address, one long line, an answer without
//      end), against the bytes kept.
#include "bench/measure.h"
#include "tests/e2e/harness.h"
#include "tests/gui/program_form.h"

#include "runtime/process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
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
    return bench::Median(times);
}

void WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Forks and runs `argv` with standard input and output on the given
// descriptors; the program opened as `program` when that is given.
pid_t Spawn(const std::vector<const char*>& argv, int in, int out, int program = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        if (program >= 0)
            fexecve(program, const_cast<char* const*>(argv.data()), environ);
        else
            execve(argv[0], const_cast<char* const*>(argv.data()), environ);
        _exit(127);
    }
    return pid;
}

void Lookup(gui::ProgramForm& program)
{
    try {
        program.Form().GetIPEx();
    } catch (...) {
        std::abort();
    }
}

void RunDirectly(int devNull)
{
    WaitFor(Spawn({STANDIN_CLIENT, "checkip.amazonaws.com", nullptr}, devNull, devNull));
}

void CatIntoDevNull(int devNull, int cat)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        std::abort();
    const pid_t writer = Spawn({STANDIN_CLIENT, nullptr}, devNull, fds[1]);
    close(fds[1]);
    const pid_t reader = Spawn({"cat", nullptr}, fds[0], devNull, cat);
    close(fds[0]);
    WaitFor(writer);
    WaitFor(reader);
}

// Ends the children that were not there before, after a while: the client
// of an answer without end never ends by itself.
void EndNewChildrenAfter(std::set<pid_t> before, std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
    for (pid_t pid : gui::ChildProcesses())
        if (!before.contains(pid))
            kill(pid, SIGKILL);
}

struct Shape {
    const char* name;
    const char* address; // hex, written first
    const char* fill;    // hex of the byte that follows
    const char* fillMiB; // negative: without end
};

// The peak growth of the resident set during one lookup, in KiB.
long PeakGrowthKiB(gui::ProgramForm& program, const Shape& shape)
{
    setenv("STANDIN_OUTPUT", shape.address, 1);
    setenv("STANDIN_FILL", shape.fill, 1);
    setenv("STANDIN_FILL_MIB", shape.fillMiB, 1);
    malloc_trim(0); // what earlier lookups freed goes back, so that it cannot hide this one's peak
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
    const long before = e2e::ProcessStatusKiB(getpid(), "VmRSS");
    std::thread stopper;
    if (shape.fillMiB[0] == '-')
        stopper = std::thread(EndNewChildrenAfter, gui::ChildProcesses(), std::chrono::milliseconds(3000));
    Lookup(program);
    if (stopper.joinable())
        stopper.join();
    unsetenv("STANDIN_FILL");
    unsetenv("STANDIN_FILL_MIB");
    return e2e::ProcessStatusKiB(getpid(), "VmHWM") - before;
}

} // namespace

int main()
{
    // Opened before /usr/bin, and /bin with it, is replaced by the lookup's own.
    const int catProgram = open("/bin/cat", O_RDONLY | O_CLOEXEC);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    gui::ProgramForm program;
    gui::ProgramForm::CurlRuns(STANDIN_CLIENT);

    const double keptKiB = TProcess::kOutputKept / 1024.0;
    for (const Shape& shape : {Shape{"100 MiB of line breaks after the address", "3230332e302e3131332e370a", "0a", "100"},
                               Shape{"one 300 MiB line", "", "78", "300"},
                               Shape{"an answer without end, for 3 s", "", "78", "-1"}}) {
        const long growth = PeakGrowthKiB(program, shape);
        std::printf("peak memory growth / bytes kept, %s: %.2f  (%.1f MiB)\n", shape.name, growth / keptKiB,
                    growth / 1024.0);
    }

    setenv("STANDIN_OUTPUT", "3230332e302e3131332e370a", 1); // "203.0.113.7\n"
    const double lookup = MedianSeconds(301, [&] { Lookup(program); });
    const double direct = MedianSeconds(301, [&] { RunDirectly(devNull); });
    std::printf("lookup / running the stand-in directly: %.2f  (%.3f ms / %.3f ms, medians)\n", lookup / direct,
                lookup * 1e3, direct * 1e3);

    setenv("STANDIN_STDOUT_MIB", "1024", 1);
    const double takeIn = MedianSeconds(5, [&] { Lookup(program); });
    const double cat = MedianSeconds(5, [&] { CatIntoDevNull(devNull, catProgram); });
    std::printf("taking in 1 GiB / cat into /dev/null:    %.2f  (%.3f s / %.3f s, medians)\n", takeIn / cat, takeIn,
                cat);
    return 0;
}
