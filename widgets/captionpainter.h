#pragma once
// Draws a button's caption with Pango: on one line, never wrapped or
// shortened, centred in the content area, the accelerator underlined.
// A long caption is measured from its characters' advances and only the
// part that can fall inside the clip is laid out.

#include "widgets/caption.h"
#include "widgets/captionruler.h"

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TCaptionPainter {
public:
    // Up to this many bytes the whole caption is laid out; beyond, only
    // what can be seen.
    static constexpr std::size_t kWholeLayoutLimit = 4096;

    void SetCaption(std::string_view caption, bool showAccelChar);
    const TCaptionText& Text() const { return text_; }

    // The caption's width and height, measured on one line without its
    // marks, in the widget's font.
    struct CaptionSize {
        int width = 0;
        int height = 0;
    };
    CaptionSize Extent(GtkWidget* widget);

    // Draws into window, cut to clip.
    void Draw(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state, const TRect& content,
              const GdkRectangle& clip, bool down);

private:
    // What a long caption needs for one font: the advance of each of its
    // characters, what each pair of neighbours adds to that (kerning,
    // ligatures), the line's height and baseline, and the text as drawn in
    // that font, its runs of characters that move the pen by nothing cut to
    // kMaxZeroWidthRun.
    struct Metrics {
        std::string font;
        TCaptionText text;
        std::unordered_map<char32_t, std::int32_t> advances;
        std::unordered_map<std::uint64_t, std::int32_t> pairs;
        int height = 0;
        int baseline = 0; // Pango units
        std::unique_ptr<TCaptionRuler> ruler;
    };

    void DrawWhole(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state, const TRect& content,
                   const GdkRectangle& clip, bool down);
    void DrawVisible(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state,
                     const TRect& content, const GdkRectangle& clip, bool down);
    const Metrics& MetricsFor(GtkWidget* widget);
    void Measure(GtkWidget* widget, Metrics& metrics) const;
    static void MeasureTogether(GtkWidget* widget, const std::vector<char32_t>& characters, Metrics& metrics);
    static void MeasureApart(GtkWidget* widget, const std::vector<char32_t>& characters,
                             const std::vector<std::uint64_t>& pairs, Metrics& metrics);

    TCaptionText text_;
    std::unique_ptr<Metrics> metrics_;
};
