#pragma once
// The options of a TProcess and the set that holds them.

#include <cstdint>

enum TProcessOption : std::uint8_t {
    // Stored for the setter's rules only: there is no suspended start, and no
    // terminal is involved in a run, on this system.
    poRunSuspended,
    poNoConsole,
    poNewConsole,
    // The run is over only when the child has ended (TProcess::TakeInOutput).
    poWaitOnExit,
    // The child's three standard streams are pipes to the program.
    poUsePipes,
};

class TProcessOptions {
public:
    constexpr TProcessOptions() noexcept = default;

    constexpr bool Contains(TProcessOption option) const noexcept { return (bits_ & Bit(option)) != 0; }
    constexpr TProcessOptions operator+(TProcessOption option) const noexcept { return TProcessOptions(bits_ | Bit(option)); }
    constexpr TProcessOptions operator-(TProcessOption option) const noexcept { return TProcessOptions(bits_ & ~Bit(option)); }
    constexpr bool operator==(const TProcessOptions&) const noexcept = default;

private:
    constexpr explicit TProcessOptions(std::uint32_t bits) noexcept : bits_(bits) {}
    static constexpr std::uint32_t Bit(TProcessOption option) noexcept { return std::uint32_t{1} << option; }

    std::uint32_t bits_ = 0;
};
