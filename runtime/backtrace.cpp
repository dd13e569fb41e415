#include "runtime/backtrace.h"

#include "runtime/exceptions.h"
#include "runtime/log.h"
#include "runtime/sysutils.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <backtrace.h> // GCC's own libbacktrace

namespace {

constexpr std::string_view kStackTrace = "  Stack trace:";

void IgnoreError(void*, const char*, int) {}

// One state for the process: libbacktrace keeps what it has read of the
// debugging information there and cannot free it.
backtrace_state* State()
{
    static backtrace_state* state = backtrace_create_state(
        ExePath().empty() ? nullptr : ExePath().c_str(), 0, &IgnoreError, nullptr);
    return state;
}

// One entry per routine at the address, innermost first: routines inlined
// there come before the one whose code it is.
using Levels = std::vector<TCodeLocation>;

int AddLevel(void* data, uintptr_t, const char* file, int line, const char* function)
{
    TCodeLocation level;
    if (function != nullptr)
        level.function = Demangle(function);
    if (file != nullptr) {
        level.file = file;
        level.line = line;
    }
    static_cast<Levels*>(data)->push_back(std::move(level));
    return 0;
}

void TakeSymbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t)
{
    if (symbol != nullptr)
        *static_cast<std::string*>(data) = Demangle(symbol);
}

// "A::B::B(...)": the name of a constructor.
bool IsConstructor(const std::string& function)
{
    const std::string name = function.substr(0, function.find('('));
    const std::size_t last = name.rfind("::");
    if (last == std::string::npos || last == 0)
        return false;
    const std::size_t before = name.rfind("::", last - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 2;
    return name.compare(start, last - start, name, last + 2) == 0;
}

// When the lookup itself fails, the address alone still makes a line.
std::string AddressLine(const void* address, bool raise)
{
    try {
        return FormatAddressLine(address, LookUpReturnAddress(address, raise));
    } catch (const std::exception&) {
        return FormatAddressLine(address, {});
    }
}

void WriteLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        DebugLn(line);
}

} // namespace

std::string FormatAddressLine(const void* address, const TCodeLocation& where)
{
    std::string line = Format("  $%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                              reinterpret_cast<std::uintptr_t>(address));
    if (!where.function.empty())
        line += "  " + where.function;
    if (!where.file.empty()) {
        if (!where.function.empty())
            line += ", ";
        if (where.line != 0)
            line += Format(" line %d", where.line);
        line += " of " + where.file;
    }
    return line;
}

TCodeLocation LookUpReturnAddress(const void* address, bool raise)
{
    backtrace_state* state = State();
    const auto pc = reinterpret_cast<std::uintptr_t>(address);
    if (state == nullptr || pc == 0)
        return {};
    Levels levels;
    backtrace_pcinfo(state, pc - 1, &AddLevel, &IgnoreError, &levels);
    std::size_t chosen = 0;
    // An exception's own constructors are inlined into the raise; the
    // raise address lies in them, but the routine that raised is the one
    // to show.
    while (raise && chosen + 1 < levels.size() && IsConstructor(levels[chosen].function))
        ++chosen;
    TCodeLocation where = chosen < levels.size() ? levels[chosen] : TCodeLocation{};
    // The symbol table names the routine that owns the code with its full,
    // qualified name, which the debugging information may lack.
    if (chosen + 1 >= levels.size()) {
        std::string symbol;
        backtrace_syminfo(state, pc - 1, &TakeSymbol, &IgnoreError, &symbol);
        if (!symbol.empty())
            where.function = std::move(symbol);
    }
    return where;
}

std::vector<std::string> StackTraceLines(const void* raise, std::span<void* const> frames)
{
    std::vector<std::string> lines{std::string(kStackTrace)};
    lines.push_back(AddressLine(raise, true));
    for (const void* frame : frames)
        lines.push_back(AddressLine(frame, false));
    return lines;
}

void DumpExceptionBackTrace()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Exception& e) {
            WriteLines(StackTraceLines(e.RaiseAddress(), e.Frames()));
            return;
        } catch (...) {
        }
    }
    // No recorded addresses: the trace starts at this function's caller.
    std::array<void*, Exception::kMaxFrames + 1> addresses{};
    const std::size_t count = WalkStack(addresses.data(), addresses.size(), 0);
    const void* raise = count > 0 ? addresses[0] : __builtin_return_address(0);
    const std::size_t frames = count > 0 ? count - 1 : 0;
    WriteLines(StackTraceLines(raise, std::span<void* const>(addresses.data() + 1, frames)));
}
