#include "runtime/stringlist.h"

#include "runtime/exceptions.h"
#include "runtime/linebreaks.h"
#include "runtime/sysutils.h"

#include <algorithm>
#include <array>

std::string TStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(Format(kIndexOutOfBounds, index));
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return bytes_.substr(begin, ends_[i] - begin);
}

int TStringList::Add(std::string_view line)
{
    bytes_ += line;
    ends_.push_back(bytes_.size());
    return Count() - 1;
}

void TStringList::LoadFromStream(TStream& stream)
{
    std::string text;
    std::array<char, 64 * 1024> chunk;
    while (const std::size_t n = stream.Read(chunk.data(), chunk.size()))
        text.append(chunk.data(), n);
    SetText(std::move(text));
}

// The breaks are taken out of the text where it lies, so that the lines
// never need a second copy of it.
void TStringList::SetText(std::string text)
{
    ends_.clear();
    std::size_t kept = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        const LineEnd line = FindLineEnd(text, from, LfCr::TwoBreaks);
        // Forward copy onto the same text: the line only ever moves left.
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(line.end),
                  text.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += line.end - from;
        ends_.push_back(kept);
        from = line.next;
    }
    text.resize(kept);
    text.shrink_to_fit();
    bytes_ = std::move(text);
}
