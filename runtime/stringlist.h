#pragma once
// A list of lines, in the order they were added or read.

#include "runtime/stream.h"

#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    static constexpr const char* kIndexOutOfBounds = "List index (%d) out of bounds";

    int Count() const noexcept { return static_cast<int>(lines_.size()); }
    // Raises EStringListError when there is no line `index`.
    const std::string& Get(int index) const;
    // Appends a line and gives its index.
    int Add(std::string line);

    // Replaces the lines with the whole text of `stream`, cut at CR LF, a lone
    // CR or a lone LF; a break at the very end starts no further line.
    void LoadFromStream(TStream& stream);

private:
    void SetText(std::string_view text);

    std::vector<std::string> lines_;
};
