#pragma once
// The program-wide record that counts presses of the left mouse button, so
// that double, triple and quadruple clicks are told from plain ones by the
// events' own time stamps. Plain values only: no toolkit types here.

#include <cstdint>
#include <optional>

// How the toolkit reported a press: an ordinary press, or its own
// double- or triple-press report that follows the ordinary one.
enum class TPressReport { Ordinary, Double, Triple };

struct TPress {
    TPressReport report = TPressReport::Ordinary;
    std::uint32_t time = 0;    // the event's time stamp, in milliseconds
    std::uintptr_t window = 0; // the window the press lies in
    int x = 0;
    int y = 0;
};

class TPressRecord {
public:
    static constexpr std::uint32_t kMaxInterval = 250; // ms after the last counted press
    static constexpr int kMaxDistance = 3;             // pixels, horizontally and vertically
    static constexpr int kMaxCount = 4;

    // The count of a press, 1 to 4, or nothing when the report is to be
    // ignored; a counted press becomes the last counted press.
    std::optional<int> Count(const TPress& press);

    // Odd counts are plain presses, even ones double presses.
    static bool IsDouble(int count) { return count % 2 == 0; }

private:
    bool Continues(const TPress& press) const;
    int Remember(const TPress& press, int count);

    bool any_ = false;
    TPress last_;
    int count_ = 0;
};

// The one record of the program.
extern TPressRecord PressRecord;
