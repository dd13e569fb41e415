/*
 * Moves bytes through a descriptor: reading returns after one successful call, however few bytes
 * that gave, while writing goes through the loop in WriteAll.
 */
#include "runtime/stream.h"

#include <cerrno>
#include <unistd.h>

std::size_t THandleStream::Read(void* buffer, std::size_t count)
{
    if (!handle_.Valid())
        return 0;
    for (;;) {
        const ssize_t n = ::read(handle_.Get(), buffer, count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count)
{
    if (!handle_.Valid())
        return 0;
    return WriteAll(handle_.Get(), std::string_view(static_cast<const char*>(buffer), count));
}

std::size_t WriteAll(int fd, std::string_view bytes) noexcept
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes 0 bytes ends the loop too, since repeating it could spin without
        // progress.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return written;
}
