#pragma once
// What the benchmarks share: the median of a series, and a process's
// memory figures as /proc/PID/status gives them.

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A field of /proc/PID/status such as "VmRSS" or "VmHWM", in KiB; pid 0
// for this process. -1 when there is no such field.
inline long StatusKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

} // namespace bench
