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
    if (held_.empty() || held_.back().size + kChunk > kBlock)
        held_.push_back(Block{std::make_unique_for_overwrite<char[]>(kBlock), 0});
    Block& back = held_.back();
    const std::size_t n = THandleStream::Read(back.bytes.get() + back.size, kChunk);
    back.size += n;
    if (back.size == 0)
        held_.pop_back();
    return n > 0;
}

bool TInputPipeStream::Drain()
{
    std::array<char, kChunk> scratch;
    return THandleStream::Read(scratch.data(), scratch.size()) > 0;
}
