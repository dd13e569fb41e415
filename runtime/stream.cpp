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
    for (;;) {
        const ssize_t n = ::write(handle_.Get(), buffer, count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}
