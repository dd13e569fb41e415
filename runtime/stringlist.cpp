#include "runtime/stringlist.h"

#include "runtime/exceptions.h"
#include "runtime/sysutils.h"

#include <array>

const std::string& TStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(Format(kIndexOutOfBounds, index));
    return lines_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::string line)
{
    lines_.push_back(std::move(line));
    return Count() - 1;
}

void TStringList::LoadFromStream(TStream& stream)
{
    std::string text;
    std::array<char, 64 * 1024> chunk;
    while (const std::size_t n = stream.Read(chunk.data(), chunk.size()))
        text.append(chunk.data(), n);
    SetText(text);
}

void TStringList::SetText(std::string_view text)
{
    lines_.clear();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        lines_.emplace_back(text.substr(start, i - start));
        // CR LF is one break; LF CR is two.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines_.emplace_back(text.substr(start));
}
