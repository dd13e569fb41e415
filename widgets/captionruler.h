#pragma once
// Measures a long one-line caption from the advance widths of its
// characters, so that the part that can be seen is found without laying
// out the rest. Widths are in Pango units; nothing here calls Pango.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TCaptionRuler {
public:
    // How far a character moves the pen, given the one before it (0 at the
    // start), so that kerning and ligatures of pairs count.
    using Advance = std::function<std::int32_t(char32_t previous, char32_t character)>;

    // text is valid UTF-8; it must outlive the ruler.
    TCaptionRuler(std::string_view text, const Advance& advance);

    // The sum of the advances.
    std::int64_t Width() const { return width_; }

    // The most characters in a row that move the pen by nothing.
    std::size_t LongestZeroRun() const { return longestZeroRun_; }

    // The characters whose advance boxes meet [from, to) (units from the
    // text's start), widened by margin characters on each side.
    struct Span {
        std::size_t begin = 0; // byte offsets into the text
        std::size_t end = 0;
        std::int64_t x = 0; // where begin stands, units from the text's start
    };
    Span Find(std::int64_t from, std::int64_t to, int margin) const;

private:
    // Every kStride-th character, where it starts and where it stands, so
    // that a search walks at most one stride.
    static constexpr std::size_t kStride = 1024;
    struct Mark {
        std::size_t byte;
        std::int64_t x;
        char32_t previous;
    };

    std::string_view text_;
    Advance advance_;
    std::vector<Mark> marks_;
    std::int64_t width_ = 0;
    std::size_t longestZeroRun_ = 0;
};
