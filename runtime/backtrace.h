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

// Looks a return address up (the call that precedes it) in the executable's
// debugging information; an empty location when nothing describes it. For
// an exception's raise address, raise skips its inlined constructors.
TCodeLocation LookUpReturnAddress(const void* address, bool raise);

// "  Stack trace:", the raise address, then the frames, innermost first.
std::vector<std::string> StackTraceLines(const void* raise, std::span<void* const> frames);

// Writes the stack trace of the exception that is being handled through
// DebugLn. An Exception gives its recorded addresses; for any other thrown
// object, which records none, the trace starts at the caller of this
// function.
[[gnu::noinline]] void DumpExceptionBackTrace();
