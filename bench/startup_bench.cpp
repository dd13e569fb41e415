// Start-up: the time from starting a program to its window being mapped,
// and its resident memory then, for Tamrisk against a bare GTK program that
// maps one window of the same size. The two alternate; medians and ratios.

#include "harness.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace e2e;

namespace {

struct Sample {
    double ms;
    long rssKiB;
};

long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Starts the program and waits for the MapNotify of its top-level window.
Sample Measure(const std::string& path)
{
    Display* d = XServer::Get().display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    const auto start = Clock::now();
    Program program({.program = path});
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(d))
            break;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(200ms); // let it finish its first paint
    const long rss = ResidentKiB(program.Pid());
    program.Kill();
    return {ms, rss};
}

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    // Another build of the program may stand in, to see what a part costs.
    const std::string program = argc > 2 ? argv[2] : TAMRISK_EXE;
    std::vector<double> timeA, timeB;
    std::vector<long> rssA, rssB;
    Measure(program); // warm the caches for both
    Measure(BARE_WINDOW_EXE);
    for (int i = 0; i < rounds; ++i) {
        const Sample a = Measure(program);
        const Sample b = Measure(BARE_WINDOW_EXE);
        timeA.push_back(a.ms);
        rssA.push_back(a.rssKiB);
        timeB.push_back(b.ms);
        rssB.push_back(b.rssKiB);
    }
    const double ta = Median(timeA), tb = Median(timeB);
    const long ra = Median(rssA), rb = Median(rssB);
    std::printf("start-up to mapped window, median of %d: Tamrisk %.1f ms, bare GTK %.1f ms, ratio %.3f\n", rounds,
                ta, tb, ta / tb);
    std::printf("resident memory once mapped, median: Tamrisk %ld KiB, bare GTK %ld KiB, ratio %.3f\n", ra, rb,
                static_cast<double>(ra) / static_cast<double>(rb));
}
