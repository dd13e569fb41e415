// Start-up: the time from starting a program to its window being mapped,
// and its resident memory then, for Tamrisk against a bare GTK program that
// maps one window of the same size, and against one whose window holds a
// labelled button (the floor once any text is drawn). They alternate;
// medians and ratios.

#include "tests/e2e/harness.h"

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
    const std::vector<std::pair<const char*, std::string>> runs{
        {"Tamrisk", program}, {"bare window", BARE_WINDOW_EXE}, {"bare button", BARE_BUTTON_EXE}};
    std::vector<std::vector<Sample>> samples(runs.size());
    for (const auto& run : runs)
        Measure(run.second); // warm the caches for each
    for (int i = 0; i < rounds; ++i)
        for (std::size_t r = 0; r < runs.size(); ++r)
            samples[r].push_back(Measure(runs[r].second));
    std::vector<double> ms(runs.size());
    std::vector<long> rss(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::vector<double> t;
        std::vector<long> m;
        for (const Sample& s : samples[r]) {
            t.push_back(s.ms);
            m.push_back(s.rssKiB);
        }
        ms[r] = Median(t);
        rss[r] = Median(m);
        std::printf("%-12s start-up to mapped window %6.1f ms, resident once mapped %6ld KiB (medians of %d)\n",
                    runs[r].first, ms[r], rss[r], rounds);
    }
    for (std::size_t r = 1; r < runs.size(); ++r)
        std::printf("Tamrisk / %-12s time %.3f, memory %.3f\n", runs[r].first, ms[0] / ms[r],
                    static_cast<double>(rss[0]) / static_cast<double>(rss[r]));
}
