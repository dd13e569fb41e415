#pragma once
// A button's caption as it is drawn: the "&" marks taken out, the marked
// character found, and the bytes made fit for Pango. The caption itself
// keeps its bytes as they are; only what is drawn is cleaned.

#include <cstddef>
#include <string>
#include <string_view>

struct TCaptionText {
    // Valid UTF-8 without NUL: each byte that is not part of a valid
    // sequence, and each NUL, stands as U+FFFD.
    std::string text;
    // The underlined character, as a byte range of text; empty when none.
    std::size_t underlineBegin = 0;
    std::size_t underlineEnd = 0;
    // The accelerator, or 0 when the caption marks none that a key can give.
    char32_t accelerator = 0;
};

// With accelerator marks shown, "&" before a character marks the first
// such character and is not drawn, "&&" is one "&", and a lone "&" at the
// end is not drawn and marks nothing.
TCaptionText ParseCaption(std::string_view caption, bool showAccelChar);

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
