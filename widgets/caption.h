#pragma once
// A button's caption as it is drawn: the "&" marks taken out, the marked
// character found, and the bytes made fit for Pango. The caption itself
// keeps its bytes as they are; only what is drawn is cleaned.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Of a run of characters that take no room of their own (combining marks,
// joiners, variation selectors, invisible ones) only this many are drawn.
// They all pile up in one place, and shaping a pile of marks costs the
// square of their number; no real text needs more, and Unicode's
// stream-safe text format sets the same bound.
constexpr std::size_t kMaxZeroWidthRun = 30;

struct TCaptionText {
    // Valid UTF-8 without NUL: each byte that is not part of a valid
    // sequence, and each NUL, stands as U+FFFD. Zero-width characters past
    // kMaxZeroWidthRun in a row are left out.
    std::string text;
    // The underlined character, as a byte range of text; empty when none.
    std::size_t underlineBegin = 0;
    std::size_t underlineEnd = 0;
    // The accelerator, or 0 when the caption marks none that a key can give.
    char32_t accelerator = 0;
};

// With accelerator marks shown, "&" before a character marks the first
// such character and is not drawn, "&&" is one "&", and a lone "&" at the
// end is not drawn and marks nothing. A marked character that is left out
// stays the accelerator, with nothing underlined.
TCaptionText ParseCaption(std::string_view caption, bool showAccelChar);

// Leaves out of the text the characters that take no room past
// kMaxZeroWidthRun in a row, and moves the underline with the text.
// takesNoRoom is asked about each character in turn, with the one before
// it (0 at the start).
void CapZeroWidthRuns(TCaptionText& caption,
                      const std::function<bool(char32_t previous, char32_t character)>& takesNoRoom);

// Whether a typed character is the accelerator, in either case.
bool IsAccelerator(char32_t accelerator, char32_t typed);

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

struct TPoint {
    int x = 0;
    int y = 0;
};

// The caption's top-left corner: centred in the content area with each
// quotient rounded toward zero, so a caption wider than the area starts
// left of it; one pixel further right and down while pressed.
TPoint CaptionOrigin(const TRect& content, int width, int height, bool down);
