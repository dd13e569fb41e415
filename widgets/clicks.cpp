/*
 * Turns each reported press into a count from 1 to 4 by comparing it with the last counted press,
 * or into nothing, in which case the record stays as it was.
 */
#include "widgets/clicks.h"

#include <cstdlib>

TPressRecord PressRecord;

bool TPressRecord::Continues(const TPress& press) const
{
    if (!any_ || press.window != last_.window)
        return false;
    if (std::abs(press.x - last_.x) > kMaxDistance || std::abs(press.y - last_.y) > kMaxDistance)
        return false;
    // A time stamp before the last one (the server's clock wrapped, or
    // events from another source) still continues the series.
    return press.time < last_.time || press.time - last_.time <= kMaxInterval;
}

int TPressRecord::Remember(const TPress& press, int count)
{
    any_ = true;
    last_ = press;
    count_ = count;
    return count;
}

std::optional<int> TPressRecord::Count(const TPress& press)
{
    const bool continues = Continues(press);
    switch (press.report) {
    case TPressReport::Ordinary:
        // Ordinary presses that continue the series count 1, 2, 3, 4 and then 1 again, since 4 + 1
        // exceeds kMaxCount.
        return Remember(press, continues && count_ + 1 <= kMaxCount ? count_ + 1 : 1);
    case TPressReport::Double:
        // The ordinary press has already counted 2 here; counting this report too would make one
        // press two.
        if (continues && count_ >= 2)
            return std::nullopt;
        return Remember(press, 2);
    case TPressReport::Triple:
        if (continues && count_ >= 3)
            return std::nullopt;
        return Remember(press, 3);
    }
    return std::nullopt;
}
