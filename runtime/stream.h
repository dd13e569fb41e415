#pragma once
// A stream of bytes, and the stream over a file descriptor that the pipe
// streams of a process build on.

#include "runtime/fd.h"

#include <cstddef>
#include <string_view>

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes; 0 means the end of the stream.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to `count` bytes and says how many it wrote.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
};

class THandleStream : public TStream {
public:
    explicit THandleStream(Fd handle) noexcept : handle_(std::move(handle)) {}
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    int Handle() const noexcept { return handle_.Get(); }
    void CloseHandle() noexcept { handle_.Reset(); }

    // One read(2), repeated while a signal interrupts it; a read that fails
    // otherwise counts as the end of the stream.
    std::size_t Read(void* buffer, std::size_t count) override;
    // Writes all of buffer unless a write fails; says how much it wrote.
    std::size_t Write(const void* buffer, std::size_t count) override;

private:
    Fd handle_;
};

// Writes all of bytes to fd, repeating write(2) after a partial write or a
// signal; stops at the first failure. Says how many bytes it wrote.
std::size_t WriteAll(int fd, std::string_view bytes) noexcept;
