// Repainting the window with long captions on the wide button: a 40-character
// one, megabyte ones and a letter under 300,000 combining marks, against a
// repaint with the stored caption, all in the same run. Also setting a new
// caption and its first repaint, which include reading and measuring it.
// Medians of alternating rounds.

#include "bench/measure.h"
#include "tests/e2e/harness.h"
#include "tests/support/repeat.h"
#include "widgets/application.h"
#include "widgets/description.h"
#include "widgets/forms.h"
#include "widgets/speedbutton.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class TBenchForm : public TForm {
public:
    using TForm::TForm;
    TSpeedButton* Wide = nullptr;
    void Ignore(TObject*) {}
};

// The window's stored description, as the program bundles it.
std::string StoredDescription()
{
    std::ifstream in(TAMRISK_MAIN_LFM, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
}

// One repaint of the whole client area, until the X server has drawn it.
double RepaintMs(TCustomForm& form)
{
    const auto start = e2e::Clock::now();
    gtk_widget_queue_draw(form.ClientWidget());
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
    return std::chrono::duration<double, std::milli>(e2e::Clock::now() - start).count();
}

struct Case {
    const char* name;
    std::string caption;
    std::vector<double> repaint;
    std::vector<double> first;
};

} // namespace

int main(int argc, char** argv)
{
    e2e::XServer::Get();
    InitializePlatform(argc, argv);
    // The program's own stored window, its names bound to the bench's.
    const TPublishedClass published{"TForm1",
                                    {PublishedField("sbGetIP", &TBenchForm::Wide)},
                                    {PublishedMethod("sbGetIPClick", &TBenchForm::Ignore),
                                     PublishedMethod("sbExitClick", &TBenchForm::Ignore)}};
    TBenchForm form(nullptr);
    ReadDescription(form, published, StoredDescription());
    form.Show();
    for (int i = 0; i < 50; ++i) {
        Pump();
        std::this_thread::sleep_for(5ms);
    }

    const std::size_t mib = 1 << 20;
    std::vector<Case> cases{
        {"stored caption (baseline)", "Meine IP im Internet", {}, {}},
        {"40 characters", "2001:0db8:85a3:0000:0000:8a2e:0370:7334 ", {}, {}},
        {"1 MiB of addresses", test::Repeat("203.0.113.7 ", mib), {}, {}},
        {"1 MiB of words", test::Repeat("Meine IP im Internet AVATAR Wolf ", mib), {}, {}},
        {"a letter, 300,000 marks", "a" + test::Repeat("\xCC\x81", 600000), {}, {}},
        {"1 MiB of invalid bytes", test::Repeat("\xFF", mib), {}, {}},
        {"1 MiB of many scripts",
         test::Repeat("abc \xD0\x96\xD0\xB8 \xCE\xB1\xCE\xB2 \xE4\xB8\xAD\xE6\x96\x87 \xD7\xA9\xD7\x9C "
                "\xD8\xB3\xD9\x84 ",
                mib),
         {},
         {}},
        {"1 MiB of distinct CJK", [] {
             std::string text;
             char buffer[6];
             for (gunichar c = 0x4E00; text.size() < (1 << 20); c = c < 0x9FFF ? c + 1 : 0x4E00)
                 text.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
             return text;
         }(), {}, {}},
    };

    constexpr int kRounds = 7;
    constexpr int kRepaints = 30;
    for (int round = 0; round < kRounds; ++round)
        for (Case& c : cases) {
            form.Wide->SetText("");
            Pump();
            const auto start = e2e::Clock::now();
            form.Wide->SetText(c.caption);
            RepaintMs(form);
            c.first.push_back(std::chrono::duration<double, std::milli>(e2e::Clock::now() - start).count());
            for (int i = 0; i < kRepaints; ++i)
                c.repaint.push_back(RepaintMs(form));
        }

    const double base = bench::Median(cases[0].repaint);
    const double baseFirst = bench::Median(cases[0].first);
    std::printf("%-28s %12s %8s %14s %8s\n", "caption", "repaint ms", "ratio", "set+paint ms", "ratio");
    for (const Case& c : cases) {
        const double repaint = bench::Median(c.repaint);
        const double first = bench::Median(c.first);
        std::printf("%-28s %12.3f %8.2f %14.3f %8.2f\n", c.name, repaint, repaint / base, first, first / baseFirst);
    }
    return 0;
}
