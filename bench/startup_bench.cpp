// Start-up: the time from starting a program to its window being mapped and
// to the caption's ink being on the screen, read back from the window, and
// its resident memory once painted. Tamrisk against the least GTK program
// that paints the same picture (bare_picture), a bare window of the same
// size and a window holding one labelled button. They alternate; medians and
// ratios.

#include "bench/measure.h"
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace e2e;

namespace {

struct Rect {
    int x, y, width, height;
};

// Where a program draws its captions, in its window's coordinates: the
// inside of each button, clear of the theme's edges and focus line.
struct Run {
    const char* name;
    std::string path;
    std::vector<Rect> captions;
};

constexpr int kInset = 10;

Rect Inside(Rect button)
{
    return {button.x + kInset, button.y + kInset, button.width - 2 * kInset, button.height - 2 * kInset};
}

// sbGetIP, then sbExit, in the client area.
const std::vector<Rect> kTamriskCaptions{Inside({2, 88, 312, 56}), Inside({168, 8, 146, 71})};

struct Sample {
    double mappedMs;
    double inkMs; // 0 for a program that draws no text
    long rssKiB;
};

// Text is dark on the button face; the face, its edges and the window's
// background are not.
bool HasInk(Display* d, ::Window window, const Rect& r)
{
    XImage* image = XGetImage(d, window, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false; // not viewable yet
    bool ink = false;
    for (int y = 0; y < r.height && !ink; ++y)
        for (int x = 0; x < r.width && !ink; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            ink = ((p >> 16) & 0xff) < 0x40 && ((p >> 8) & 0xff) < 0x40 && (p & 0xff) < 0x40;
        }
    XDestroyImage(image);
    return ink;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts the program, waits for the MapNotify of its top-level window and
// then polls the window's pixels until every caption shows ink.
Sample Measure(const Run& run)
{
    Display* d = XServer::Get().display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    const auto start = Clock::now();
    Program program({.program = run.path});
    ::Window window = 0;
    while (!window) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(d))
            window = event.xmap.window;
    }
    Sample sample{MsSince(start), 0, 0};
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    if (!run.captions.empty()) {
        for (const Rect& caption : run.captions)
            while (!HasInk(d, window, caption))
                std::this_thread::sleep_for(200us);
        sample.inkMs = MsSince(start);
    }
    std::this_thread::sleep_for(200ms); // let it settle after its first paint
    sample.rssKiB = program.StatusKiB("VmRSS");
    program.Kill();
    return sample;
}

struct Figures {
    double mappedMs;
    double inkMs;
    long rssKiB;
};

Figures Medians(const std::vector<Sample>& samples)
{
    std::vector<double> mapped, ink;
    std::vector<long> rss;
    for (const Sample& s : samples) {
        mapped.push_back(s.mappedMs);
        ink.push_back(s.inkMs);
        rss.push_back(s.rssKiB);
    }
    return {bench::Median(mapped), bench::Median(ink), bench::Median(rss)};
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
    // Another build of the program may stand in, to see what a part costs.
    const std::string program = argc > 2 ? argv[2] : TAMRISK_EXE;
    // The labelled button fills its window; its label is centred in it.
    const std::vector<Run> runs{{"Tamrisk", program, kTamriskCaptions},
                                {"bare picture", BARE_PICTURE_EXE, kTamriskCaptions},
                                {"bare window", BARE_WINDOW_EXE, {}},
                                {"bare button", BARE_BUTTON_EXE, {Inside({0, 0, 320, 149})}}};
    std::vector<std::vector<Sample>> samples(runs.size());
    for (const Run& run : runs)
        Measure(run); // warm the caches for each
    for (int i = 0; i < rounds; ++i)
        for (std::size_t r = 0; r < runs.size(); ++r)
            samples[r].push_back(Measure(runs[r]));

    std::vector<Figures> figures;
    std::printf("medians of %d rounds   mapped ms   ink ms   resident KiB once painted\n", rounds);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        figures.push_back(Medians(samples[r]));
        const Figures& f = figures.back();
        if (runs[r].captions.empty())
            std::printf("%-14s %16.1f %8s %10ld\n", runs[r].name, f.mappedMs, "-", f.rssKiB);
        else
            std::printf("%-14s %16.1f %8.1f %10ld\n", runs[r].name, f.mappedMs, f.inkMs, f.rssKiB);
    }
    const Figures& tamrisk = figures[0];
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const Figures& f = figures[r];
        const bool ink = !runs[r].captions.empty();
        std::printf("Tamrisk / %-12s time to %s %.3f, memory %.3f\n", runs[r].name, ink ? "ink   " : "mapped",
                    ink ? tamrisk.inkMs / f.inkMs : tamrisk.mappedMs / f.mappedMs,
                    static_cast<double>(tamrisk.rssKiB) / static_cast<double>(f.rssKiB));
    }
}
