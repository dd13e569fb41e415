#pragma once
// What the benchmarks share: the median of a series.

#include <algorithm>
#include <vector>

namespace bench {

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
