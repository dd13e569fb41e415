/*
 * Turns a raw caption into drawable text in one left-to-right pass, then maps key presses and
 * positions against the result. ParseCaption decodes through NextUnit, records the underline as
 * byte offsets into the output, and calls CapZeroWidthRuns only when a run proved too long.
 * CapZeroWidthRuns relies on valid UTF-8, which ParseCaption's output is. No state is kept between
 * calls.
 */
#include "widgets/caption.h"

#include <algorithm>
#include <glib.h>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The character at the front of bytes: its code point (0 for one that
// stands as U+FFFD) and how many bytes it takes.
struct Unit {
    char32_t code;
    std::size_t length;
};

Unit NextUnit(std::string_view bytes)
{
    if (bytes.front() == '\0')
        return {0, 1};
    const gunichar c = g_utf8_get_char_validated(bytes.data(), static_cast<gssize>(bytes.size()));
    // A bad sequence costs one byte at a time, so decoding resumes at the very next byte: a
    // caption ending in E2 82 gives two U+FFFD.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        return {0, 1};
    return {c, static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(bytes.front())])};
}

} // namespace

TCaptionText ParseCaption(std::string_view caption, bool showAccelChar)
{
    TCaptionText result;
    result.text.reserve(caption.size());
    bool marked = false;  // a single "&" has been seen
    bool marking = false; // and the next character is the one it marks
    // Runs of zero-width characters in the caption (ASCII holds none); "&"
    // marks only break them up further in the drawn text.
    std::size_t run = 0;
    std::size_t longestRun = 0;
    std::size_t i = 0;
    while (i < caption.size()) {
        if (showAccelChar && caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                result.text += '&';
                i += 2;
                continue;
            }
            // Only the first single "&" can mark: "A&B&C" gives "ABC" with bytes 1 to 2 underlined
            // and B as accelerator.
            marking = !marked && i + 1 < caption.size();
            marked = true;
            ++i;
            continue;
        }
        const Unit unit = NextUnit(caption.substr(i));
        run = unit.code >= 0x80 && g_unichar_iszerowidth(unit.code) ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        const std::size_t begin = result.text.size();
        if (unit.code == 0)
            result.text += kReplacement;
        else
            result.text.append(caption.substr(i, unit.length));
        // A marked invalid byte is underlined as its three-byte U+FFFD but leaves the accelerator
        // 0.
        if (marking) {
            result.underlineBegin = begin;
            result.underlineEnd = result.text.size();
            result.accelerator = unit.code;
            marking = false;
        }
        i += unit.length;
    }
    if (longestRun > kMaxZeroWidthRun)
        CapZeroWidthRuns(result, [](char32_t, char32_t c) { return g_unichar_iszerowidth(c) != FALSE; });
    return result;
}

void CapZeroWidthRuns(TCaptionText& caption,
                      const std::function<bool(char32_t previous, char32_t character)>& takesNoRoom)
{
    const std::string& text = caption.text;
    std::string kept;
    kept.reserve(text.size());
    std::size_t underlineBegin = 0;
    std::size_t underlineEnd = 0;
    std::size_t run = 0;
    char32_t previous = 0;
    // The loop has no end condition because an underline offset may equal the text's size; that
    // position must be mapped before the break.
    for (const char* p = text.data();; p = g_utf8_next_char(p)) {
        const auto at = static_cast<std::size_t>(p - text.data());
        if (at == caption.underlineBegin)
            underlineBegin = kept.size();
        if (at == caption.underlineEnd)
            underlineEnd = kept.size();
        if (at >= text.size())
            break;
        const char32_t c = g_utf8_get_char(p);
        // Left-out characters still count in the run and become previous, so after "e" with 32
        // combining marks the last two go.
        run = takesNoRoom(previous, c) ? run + 1 : 0;
        previous = c;
        if (run <= kMaxZeroWidthRun)
            kept.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    // text refers to caption.text, so the replacement waits until the loop has finished reading.
    caption.text = std::move(kept);
    caption.underlineBegin = underlineBegin;
    caption.underlineEnd = underlineEnd;
}

bool IsAccelerator(char32_t accelerator, char32_t typed)
{
    if (accelerator == 0 || typed == 0)
        return false;
    // Both foldings are needed: final and ordinary small sigma differ in lower case but share one
    // capital.
    return g_unichar_tolower(accelerator) == g_unichar_tolower(typed)
           || g_unichar_toupper(accelerator) == g_unichar_toupper(typed);
}

TPoint CaptionOrigin(const TRect& content, int width, int height, bool down)
{
    const int shift = down ? 1 : 0;
    // Integer division in C++ rounds toward zero, as the placement wants.
    return {content.left + (content.width - width) / 2 + shift, content.top + (content.height - height) / 2 + shift};
}
