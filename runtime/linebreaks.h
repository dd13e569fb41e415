#pragma once
// The one place where text is cut at its line breaks. A break is a lone LF,
// a lone CR, or CR LF; where LF CR also counts as one break is up to the
// caller (the log takes it as one, a string list as two).

#include <cstddef>
#include <string_view>

enum class LfCr { TwoBreaks, OneBreak };

// Where the line that starts at `from` ends, and where the next one starts.
struct LineEnd {
    std::size_t end;  // text.size() when the text ends without a break
    std::size_t next; // past the break
};

inline LineEnd FindLineEnd(std::string_view text, std::size_t from, LfCr lfCr) noexcept
{
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos)
        return {text.size(), text.size()};
    const char partner = text[end] == '\r' ? '\n' : (lfCr == LfCr::OneBreak ? '\r' : '\0');
    const bool pair = partner != '\0' && end + 1 < text.size() && text[end + 1] == partner;
    return {end, end + (pair ? 2 : 1)};
}
