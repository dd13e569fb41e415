#include "widgets/captionruler.h"

#include <algorithm>
#include <glib.h>

namespace {

// The code point at the front of valid UTF-8 and its length.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t at)
{
    const char* p = text.data() + at;
    return {g_utf8_get_char(p), static_cast<std::size_t>(g_utf8_next_char(p) - p)};
}

} // namespace

TCaptionRuler::TCaptionRuler(std::string_view text, const Advance& advance) : text_(text), advance_(advance)
{
    std::size_t count = 0;
    std::size_t zeroRun = 0;
    char32_t previous = 0;
    for (std::size_t at = 0; at < text_.size(); ++count) {
        if (count % kStride == 0)
            marks_.push_back({at, width_, previous});
        const auto [code, length] = Decode(text_, at);
        const std::int32_t advance = advance_(previous, code);
        zeroRun = advance == 0 ? zeroRun + 1 : 0;
        longestZeroRun_ = std::max(longestZeroRun_, zeroRun);
        width_ += advance;
        previous = code;
        at += length;
    }
    marks_.push_back({text_.size(), width_, previous});
}

TCaptionRuler::Span TCaptionRuler::Find(std::int64_t from, std::int64_t to, int margin) const
{
    // The last mark left of from, and one before it so that the margin
    // never falls short at a stride's edge; then character by character.
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), from,
                                 [](std::int64_t x, const Mark& m) { return x < m.x; });
    for (int back = 0; back < 2 && mark != marks_.begin(); ++back)
        --mark;
    std::vector<Mark> recent; // the last margin character starts before from
    std::size_t at = mark->byte;
    std::int64_t x = mark->x;
    char32_t previous = mark->previous;
    while (at < text_.size()) {
        const auto [code, length] = Decode(text_, at);
        const std::int64_t next = x + advance_(previous, code);
        if (next > from)
            break;
        recent.push_back({at, x, previous});
        if (recent.size() > static_cast<std::size_t>(margin))
            recent.erase(recent.begin());
        x = next;
        previous = code;
        at += length;
    }
    Span span{at, at, x};
    if (!recent.empty() && margin > 0) {
        span.begin = recent.front().byte;
        span.x = recent.front().x;
    }
    // Right of the first character: on to the first one that starts at or
    // beyond to, then margin more.
    int extra = margin;
    while (at < text_.size()) {
        if (x >= to && extra-- <= 0)
            break;
        const auto [code, length] = Decode(text_, at);
        x += advance_(previous, code);
        previous = code;
        at += length;
    }
    span.end = at;
    return span;
}
