#pragma once
// Long texts for tests and benchmarks: a piece repeated to an exact size.

#include <cstddef>
#include <string>

namespace test {

// piece over and over, cut to exactly size bytes.
inline std::string Repeat(const std::string& piece, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += piece;
    text.resize(size);
    return text;
}

} // namespace test
