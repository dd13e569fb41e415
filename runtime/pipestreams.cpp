#include "runtime/pipestreams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// A pipe's own capacity on Linux: one read empties a full pipe.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kBlock = 16 * kChunk;
} // namespace

std::size_t TInputPipeStream::Read(void* buffer, std::size_t count)
{
    if (held_.empty())
        return THandleStream::Read(buffer, count);
    Block& front = held_.front();
    const std::size_t n = std::min(count, front.size - served_);
    std::memcpy(buffer, front.bytes.get() + served_, n);
    served_ += n;
    if (served_ == front.size) {
        // Served in full: give the memory back while the reader builds on it.
        held_.pop_front();
        served_ = 0;
    }
    return n;
}

bool TInputPipeStream::TakeIn()
{
    const std::size_t room = std::min(kChunk, keepAtMost_ - taken_);
    if (room == 0)
        return Drain();
    if (held_.empty() || held_.back().size + room > held_.back().capacity) {
        const std::size_t capacity = std::min(kBlock, keepAtMost_ - taken_);
        held_.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block& back = held_.back();
    const std::size_t n = THandleStream::Read(back.bytes.get() + back.size, room);
    back.size += n;
    taken_ += n;
    if (back.size == 0)
        held_.pop_back();
    return n > 0;
}

bool TInputPipeStream::Drain()
{
    std::array<char, kChunk> scratch;
    return THandleStream::Read(scratch.data(), scratch.size()) > 0;
}
