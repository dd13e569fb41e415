#pragma once
// The address lines of a stack trace: "  $" and the address, then what the
// debugging information tells about it.

#include <span>
#include <string>
#include <vector>

// What the debugging information tells about one code address.
struct TCodeLocation {
    std::string function; // demangled
    std::string file;
    int line = 0;
};

// "  $" and the address as upper-case hexadecimal, zero-padded to the width
// of a pointer, then the routine, line and file where they are known.
std::string FormatAddressLine(const void* address, const TCodeLocation& where);

// "  Stack trace:", the raise address, then the frames, innermost first.
// It reads the debugging information of only the objects that hold these
// addresses, and keeps none of it once the lines are made.
std::vector<std::string> StackTraceLines(const void* raise, std::span<void* const> frames);

// Writes the stack trace of the exception that is being handled through
// DebugLn. An Exception gives its recorded addresses; for any other thrown
// object, which records none, the trace starts at the caller of this
// function.
[[gnu::noinline]] void DumpExceptionBackTrace();
