// The failure report's cost: Tamrisk's first report of the lookup's
// commonest failure (a client that writes nothing), against a plain GTK 2
// error box shown and answered the same way, and against a later report of
// the same process. For each: the time from the click to the mapped box,
// and the resident memory that stays once OK has closed it, against just
// before the click. Fresh processes each round; medians and ratios.

#include "bench/measure.h"
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The wide button's middle in Tamrisk, in client coordinates; the plain
// box's button fills its window, so the same point presses it.
constexpr int kButtonX = 2 + 312 / 2;
constexpr int kButtonY = 88 + 56 / 2;

struct Memory {
    long rssKiB = 0;
    long anonKiB = 0;
};

Memory MemoryOf(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory m;
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Rss:"))
            m.rssKiB = std::stol(line.substr(4));
        else if (line.starts_with("Anonymous:"))
            m.anonKiB = std::stol(line.substr(10));
    }
    return m;
}

struct Figures {
    double ms = 0;
    Memory growth;
};

// Waits for the MapNotify of the program's box; its title is set by then.
void WaitForBoxMapped(const std::string& title)
{
    Display* d = XServer::Get().display();
    const auto deadline = Clock::now() + Patience();
    for (;;) {
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(d)
                && WindowTitle(event.xmap.window) == title)
                return;
        }
        if (Clock::now() >= deadline)
            throw std::runtime_error("no box \"" + title + "\" was mapped");
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

// One report: click, time to the mapped box, OK, and what stayed.
Figures ReportOnce(const Program& program, Window form)
{
    Display* d = XServer::Get().display();
    Settle(300ms);
    const Memory before = MemoryOf(program.Pid());
    XSync(d, True);
    const auto start = Clock::now();
    ClickAt(form, kButtonX, kButtonY);
    WaitForBoxMapped("Tamrisk");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    AnswerErrorBox(program, "Return");
    Settle(300ms);
    const Memory after = MemoryOf(program.Pid());
    return {ms, {after.rssKiB - before.rssKiB, after.anonKiB - before.anonKiB}};
}

struct Run {
    Figures first;
    Figures later;
};

Run Measure(LaunchOptions options)
{
    Program program(std::move(options));
    const Window form = WaitForWindow(program);
    Run run;
    run.first = ReportOnce(program, form);
    run.later = ReportOnce(program, form);
    program.Kill();
    return run;
}

Figures MedianOf(const std::vector<Figures>& samples)
{
    std::vector<double> ms;
    std::vector<long> rss, anon;
    for (const Figures& f : samples) {
        ms.push_back(f.ms);
        rss.push_back(f.growth.rssKiB);
        anon.push_back(f.growth.anonKiB);
    }
    return {bench::Median(ms), {bench::Median(rss), bench::Median(anon)}};
}

double Ratio(double a, double b)
{
    return b != 0 ? a / b : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    // Another build of the program may stand in, to see what a part costs.
    const std::string tamrisk = argc > 2 ? argv[2] : TAMRISK_EXE;
    XSelectInput(XServer::Get().display(), DefaultRootWindow(XServer::Get().display()), SubstructureNotifyMask);

    const TempDir dir;
    const std::string silentClient = dir.Write("curl", "#!/bin/sh\nexit 0\n", 0755);
    const LaunchOptions tamriskRun{.program = tamrisk, .mounts = {{silentClient, "/usr/bin/curl"}}};
    const LaunchOptions plainRun{.program = PLAIN_BOX_EXE};

    Measure(tamriskRun); // warm the caches for each
    Measure(plainRun);
    std::vector<Figures> first, later, plainFirst, plainLater;
    for (int i = 0; i < rounds; ++i) {
        const Run t = Measure(tamriskRun);
        const Run p = Measure(plainRun);
        first.push_back(t.first);
        later.push_back(t.later);
        plainFirst.push_back(p.first);
        plainLater.push_back(p.later);
    }
    const std::vector<std::pair<const char*, Figures>> rows{{"Tamrisk, first report", MedianOf(first)},
                                                            {"Tamrisk, later report", MedianOf(later)},
                                                            {"plain box, first", MedianOf(plainFirst)},
                                                            {"plain box, later", MedianOf(plainLater)}};
    for (const auto& [name, f] : rows)
        std::printf("%-22s click to mapped box %6.1f ms, stays resident %6ld KiB (anonymous %6ld KiB)\n", name,
                    f.ms, f.growth.rssKiB, f.growth.anonKiB);
    std::printf("(medians of %d)\n", rounds);
    const Figures& t = rows[0].second;
    const Figures& tl = rows[1].second;
    const Figures& p = rows[2].second;
    std::printf("first report / plain box: memory kept %.2f (anonymous %.2f), time %.2f\n",
                Ratio(t.growth.rssKiB, p.growth.rssKiB), Ratio(t.growth.anonKiB, p.growth.anonKiB), Ratio(t.ms, p.ms));
    std::printf("first report / later report: time %.2f\n", Ratio(t.ms, tl.ms));
}
