#include "widgets/captionpainter.h"

#include "widgets/gtkutil.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Characters laid out around the visible ones, for shapes that reach over
// their neighbours.
constexpr int kMargin = 4;

GObjectPtr<PangoLayout> OneLineLayout(GtkWidget* widget, std::string_view text)
{
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(widget, nullptr));
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

// Underlines [begin, end) of the layout's text, when that is not empty.
void Underline(PangoLayout* layout, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return;
    const PangoAttrListPtr list(pango_attr_list_new());
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(begin);
    underline->end_index = static_cast<guint>(end);
    // The list takes the attribute, and the layout a reference to the list.
    pango_attr_list_insert(list.get(), underline);
    pango_layout_set_attributes(layout, list.get());
}

// Pango's own rounding macros go through int, which a long caption's
// width in Pango units outgrows.
int PixelsCeil(std::int64_t units)
{
    return static_cast<int>((units + PANGO_SCALE - 1) / PANGO_SCALE);
}

int PixelsRound(std::int64_t units)
{
    return static_cast<int>((units + PANGO_SCALE / 2) / PANGO_SCALE);
}

std::string FontOf(GtkWidget* widget)
{
    const PangoFontDescription* font = pango_context_get_font_description(gtk_widget_get_pango_context(widget));
    GCharPtr text(pango_font_description_to_string(font));
    return text.get();
}

// Up to these counts of distinct characters and of distinct neighbouring
// pairs, each is laid out on its own (a few microseconds each); beyond,
// the characters are laid out in one go and pairs are not looked at.
constexpr std::size_t kMaxApartCharacters = 4096;
constexpr std::size_t kMaxPairs = 8192;

std::uint64_t PairKey(char32_t first, char32_t second)
{
    return (std::uint64_t{first} << 32) | second;
}

void AppendUtf8(std::string& text, char32_t c)
{
    char buffer[6];
    text.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
}

// The distinct characters of valid UTF-8 in order of appearance, and its
// distinct neighbouring pairs while there are not too many.
struct CharacterInventory {
    std::vector<char32_t> characters;
    std::vector<std::uint64_t> pairs;
    bool allPairs = true;
};

CharacterInventory Inventory(std::string_view text)
{
    CharacterInventory inventory;
    std::unordered_set<char32_t> characters;
    std::unordered_set<std::uint64_t> pairs;
    char32_t previous = 0;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const char32_t c = g_utf8_get_char(p);
        if (characters.insert(c).second)
            inventory.characters.push_back(c);
        if (previous && inventory.allPairs && pairs.insert(PairKey(previous, c)).second) {
            inventory.pairs.push_back(PairKey(previous, c));
            if (inventory.pairs.size() > kMaxPairs) {
                inventory.allPairs = false;
                inventory.pairs.clear();
            }
        }
        previous = c;
    }
    return inventory;
}

std::int32_t WidthOf(PangoLayout* layout, const std::string& text)
{
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    return width;
}

} // namespace

void TCaptionPainter::SetCaption(std::string_view caption, bool showAccelChar)
{
    metrics_.reset();
    text_ = ParseCaption(caption, showAccelChar);
}

void TCaptionPainter::Draw(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state,
                           const TRect& content, const GdkRectangle& clip, bool down)
{
    if (text_.text.empty() || clip.width <= 0 || clip.height <= 0)
        return;
    if (text_.text.size() <= kWholeLayoutLimit)
        DrawWhole(style, window, widget, state, content, clip, down);
    else
        DrawVisible(style, window, widget, state, content, clip, down);
}

TCaptionPainter::CaptionSize TCaptionPainter::Extent(GtkWidget* widget)
{
    if (text_.text.empty())
        return {};
    if (text_.text.size() > kWholeLayoutLimit) {
        const Metrics& metrics = MetricsFor(widget);
        return {PixelsCeil(metrics.ruler->Width()), metrics.height};
    }
    CaptionSize extent;
    pango_layout_get_pixel_size(OneLineLayout(widget, text_.text).get(), &extent.width, &extent.height);
    return extent;
}

void TCaptionPainter::DrawWhole(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state,
                                const TRect& content, const GdkRectangle& clip, bool down)
{
    GObjectPtr<PangoLayout> layout = OneLineLayout(widget, text_.text);
    Underline(layout.get(), text_.underlineBegin, text_.underlineEnd);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    const TPoint at = CaptionOrigin(content, width, height, down);
    GdkRectangle area = clip;
    gtk_paint_layout(style, window, state, FALSE, &area, widget, "label", at.x, at.y, layout.get());
}

void TCaptionPainter::DrawVisible(GtkStyle* style, GdkWindow* window, GtkWidget* widget, GtkStateType state,
                                  const TRect& content, const GdkRectangle& clip, bool down)
{
    const CaptionSize extent = Extent(widget);
    const Metrics& metrics = MetricsFor(widget);
    const TPoint at = CaptionOrigin(content, extent.width, extent.height, down);
    const TCaptionRuler::Span span = metrics.ruler->Find(std::int64_t{clip.x - at.x} * PANGO_SCALE,
                                                         std::int64_t{clip.x + clip.width - at.x} * PANGO_SCALE,
                                                         kMargin);
    if (span.begin >= span.end)
        return;
    const TCaptionText& text = metrics.text;
    const std::string_view piece = std::string_view(text.text).substr(span.begin, span.end - span.begin);
    GObjectPtr<PangoLayout> layout = OneLineLayout(widget, piece);
    const std::size_t begin = std::max(text.underlineBegin, span.begin);
    const std::size_t end = std::min(text.underlineEnd, span.end);
    if (begin < end)
        Underline(layout.get(), begin - span.begin, end - span.begin);
    // The piece's baseline on the whole line's, whatever fonts the piece uses.
    const int y = at.y + PANGO_PIXELS(metrics.baseline - pango_layout_get_baseline(layout.get()));
    GdkRectangle area = clip;
    gtk_paint_layout(style, window, state, FALSE, &area, widget, "label",
                     at.x + PixelsRound(span.x), y, layout.get());
}

const TCaptionPainter::Metrics& TCaptionPainter::MetricsFor(GtkWidget* widget)
{
    std::string font = FontOf(widget);
    if (!metrics_ || metrics_->font != font) {
        metrics_ = std::make_unique<Metrics>();
        metrics_->font = std::move(font);
        Measure(widget, *metrics_);
    }
    return *metrics_;
}

void TCaptionPainter::Measure(GtkWidget* widget, Metrics& metrics) const
{
    const CharacterInventory inventory = Inventory(text_.text);
    if (inventory.characters.size() <= kMaxApartCharacters)
        MeasureApart(widget, inventory.characters, inventory.pairs, metrics);
    else
        MeasureTogether(widget, inventory.characters, metrics);

    // The line's height and baseline over all the fonts the characters take.
    std::string all;
    for (char32_t c : inventory.characters)
        AppendUtf8(all, c);
    GObjectPtr<PangoLayout> line = OneLineLayout(widget, all);
    pango_layout_get_pixel_size(line.get(), nullptr, &metrics.height);
    metrics.baseline = pango_layout_get_baseline(line.get());

    const TCaptionRuler::Advance advance = [&metrics](char32_t previous, char32_t c) {
        const auto advance = metrics.advances.find(c);
        std::int32_t width = advance == metrics.advances.end() ? 0 : advance->second;
        if (previous && !metrics.pairs.empty()) {
            const auto pair = metrics.pairs.find(PairKey(previous, c));
            if (pair != metrics.pairs.end())
                width += pair->second;
        }
        return width;
    };
    metrics.text = text_;
    metrics.ruler = std::make_unique<TCaptionRuler>(metrics.text.text, advance);
    // Characters that do not move the pen in this font all stand at one
    // place of the line, so a run of them would be laid out whole wherever
    // it can be seen.
    if (metrics.ruler->LongestZeroRun() > kMaxZeroWidthRun) {
        metrics.ruler.reset();
        CapZeroWidthRuns(metrics.text,
                         [&advance](char32_t previous, char32_t c) { return advance(previous, c) == 0; });
        metrics.ruler = std::make_unique<TCaptionRuler>(metrics.text.text, advance);
    }
}

void TCaptionPainter::MeasureApart(GtkWidget* widget, const std::vector<char32_t>& characters,
                                   const std::vector<std::uint64_t>& pairs, Metrics& metrics)
{
    GObjectPtr<PangoLayout> layout = OneLineLayout(widget, {});
    std::string text;
    for (char32_t c : characters) {
        text.clear();
        AppendUtf8(text, c);
        metrics.advances[c] = WidthOf(layout.get(), text);
    }
    for (std::uint64_t pair : pairs) {
        const auto first = static_cast<char32_t>(pair >> 32);
        const auto second = static_cast<char32_t>(pair & 0xFFFFFFFFu);
        text.clear();
        AppendUtf8(text, first);
        AppendUtf8(text, second);
        const std::int32_t extra = WidthOf(layout.get(), text) - metrics.advances[first] - metrics.advances[second];
        if (extra != 0)
            metrics.pairs[pair] = extra;
    }
}

void TCaptionPainter::MeasureTogether(GtkWidget* widget, const std::vector<char32_t>& characters, Metrics& metrics)
{
    // Each character once, a space after each so that few pairs kern or
    // join, laid out in one go; a character's advance is where the next
    // cluster starts.
    std::string probe;
    std::vector<std::pair<std::size_t, char32_t>> starts; // byte in probe, character
    for (char32_t c : characters) {
        starts.emplace_back(probe.size(), c);
        AppendUtf8(probe, c);
        probe += ' ';
    }
    GObjectPtr<PangoLayout> layout = OneLineLayout(widget, probe);
    const PangoLayoutIterPtr iter(pango_layout_get_iter(layout.get()));
    do {
        const auto index = static_cast<std::size_t>(pango_layout_iter_get_index(iter.get()));
        const auto found = std::lower_bound(starts.begin(), starts.end(), std::make_pair(index, char32_t{0}));
        if (found == starts.end() || found->first != index)
            continue;
        PangoRectangle logical;
        pango_layout_iter_get_cluster_extents(iter.get(), nullptr, &logical);
        metrics.advances[found->second] = logical.width;
    } while (pango_layout_iter_next_cluster(iter.get()));
}
