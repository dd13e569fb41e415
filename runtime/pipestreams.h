#pragma once
// The program's ends of the pipes to a child process: a writer on the child's
// standard input, and readers on its standard output and standard error.

#include "runtime/stream.h"

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>

class TOutputPipeStream : public THandleStream {
public:
    using THandleStream::THandleStream;
};

// A reader that can take in what the pipe holds while the child runs, so that
// the child never waits for room, and serves those bytes before any others.
class TInputPipeStream : public THandleStream {
public:
    // keepAtMost: what TakeIn keeps of all it reads; the rest is read and
    // thrown away.
    explicit TInputPipeStream(Fd handle, std::size_t keepAtMost = std::numeric_limits<std::size_t>::max()) noexcept
        : THandleStream(std::move(handle)), keepAtMost_(keepAtMost)
    {
    }

    std::size_t Read(void* buffer, std::size_t count) override;

    // Reads once what the pipe has ready and keeps it, as far as the limit
    // allows; false at end of file.
    bool TakeIn();
    // Reads once what the pipe has ready and throws it away; false at end of
    // file, and also when a non-blocking pipe has nothing ready.
    bool Drain();

private:
    // Fixed blocks, so that holding more never copies what is held already.
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };
    std::deque<Block> held_;
    std::size_t served_ = 0;
    std::size_t keepAtMost_;
    std::size_t taken_ = 0; // all that TakeIn has kept
};
