#include "pipestreams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// A pipe's own capacity on Linux: one read empties a full pipe.
constexpr std::size_t kChunk = 64 * 1024;
} // namespace

std::size_t TInputPipeStream::Read(void* buffer, std::size_t count)
{
    if (served_ < held_.size()) {
        const std::size_t n = std::min(count, held_.size() - served_);
        std::memcpy(buffer, held_.data() + served_, n);
        served_ += n;
        if (served_ == held_.size()) {
            // Served in full: give the memory back before the reader builds on it.
            std::string().swap(held_);
            served_ = 0;
        }
        return n;
    }
    return THandleStream::Read(buffer, count);
}

bool TInputPipeStream::TakeIn()
{
    const std::size_t old = held_.size();
    held_.resize(old + kChunk);
    const std::size_t n = THandleStream::Read(held_.data() + old, kChunk);
    held_.resize(old + n);
    return n > 0;
}

bool TInputPipeStream::Drain()
{
    std::array<char, kChunk> scratch;
    return THandleStream::Read(scratch.data(), scratch.size()) > 0;
}
