#pragma once
// A list of lines, in the order they were added or read.

#include "runtime/stream.h"

#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    static constexpr const char* kIndexOutOfBounds = "List index (%d) out of bounds";

    int Count() const noexcept { return static_cast<int>(ends_.size()); }
    // Raises EStringListError when there is no line `index`.
    std::string Get(int index) const;
    // Appends a line and gives its index.
    int Add(std::string_view line);

    // Replaces the lines with the whole text of `stream`, cut at CR LF, a lone
    // CR or a lone LF; a break at the very end starts no further line.
    void LoadFromStream(TStream& stream);

private:
    void SetText(std::string text);

    // The lines' bytes one after another, and where each line ends in them:
    // a list of many short lines costs little more than their bytes.
    std::string bytes_;
    std::vector<std::size_t> ends_;
};
