#include "runtime/backtrace.h"

#include "runtime/exceptions.h"
#include "runtime/log.h"
#include "runtime/sysutils.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <link.h>
#include <new>
#include <sys/mman.h>
#include <utility>

#include <backtrace.h> // GCC's own libbacktrace

namespace {

constexpr std::string_view kStackTrace = "  Stack trace:";

void IgnoreError(void*, const char*, int) {}

// The code address that a return address stands for: the call before it.
std::uintptr_t CallSite(const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address) - 1;
}

// libbacktrace reads the debugging information of every object it is shown
// when its state first looks an address up, keeps all of it for the life of
// the state and cannot free it. So each trace gets a state of its own, shown
// only the objects that hold the trace's addresses, and whatever libbacktrace
// mapped for it is unmapped once the trace's lines are made. Its calls of
// dl_iterate_phdr, mmap and munmap come here: the build renames them in its
// copy of the library (runtime/CMakeLists.txt).
class ScopedBacktraceState {
public:
    explicit ScopedBacktraceState(std::span<const std::uintptr_t> callSites) : callSites_(callSites)
    {
        current = this;
        state_ = backtrace_create_state(ExePath().empty() ? nullptr : ExePath().c_str(), 0, &IgnoreError, nullptr);
    }
    ~ScopedBacktraceState()
    {
        for (const auto& [start, size] : mappings_)
            munmap(start, size);
        current = nullptr;
    }
    ScopedBacktraceState(const ScopedBacktraceState&) = delete;
    ScopedBacktraceState& operator=(const ScopedBacktraceState&) = delete;

    backtrace_state* State() const { return state_; }

    // The one whose lines are being made, if any.
    static ScopedBacktraceState* current;

    // The main program, which has the debugging information for most frames,
    // and every object that holds one of the trace's addresses.
    bool Wanted(const dl_phdr_info& object) const
    {
        if (object.dlpi_name == nullptr || object.dlpi_name[0] == '\0')
            return true;
        for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = object.dlpi_phdr[i];
            if (segment.p_type != PT_LOAD)
                continue;
            const std::uintptr_t start = object.dlpi_addr + segment.p_vaddr;
            for (const std::uintptr_t pc : callSites_)
                if (pc >= start && pc - start < segment.p_memsz)
                    return true;
        }
        return false;
    }

    // False when there was no room to note the mapping down.
    bool Record(void* start, std::size_t size) noexcept
    {
        try {
            mappings_.emplace_back(start, size);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    std::span<const std::uintptr_t> callSites_;
    std::vector<std::pair<void*, std::size_t>> mappings_;
    backtrace_state* state_ = nullptr;
};

ScopedBacktraceState* ScopedBacktraceState::current = nullptr;

// One entry per routine at the address, innermost first: routines inlined
// there come before the one whose code it is. The callbacks run inside
// libbacktrace, so a failure is noted rather than thrown through it.
struct Levels {
    std::vector<TCodeLocation> levels;
    bool failed = false;
};

int AddLevel(void* data, uintptr_t, const char* file, int line, const char* function) noexcept
{
    auto* found = static_cast<Levels*>(data);
    try {
        TCodeLocation level;
        if (function != nullptr)
            level.function = Demangle(function);
        if (file != nullptr) {
            level.file = file;
            level.line = line;
        }
        found->levels.push_back(std::move(level));
        return 0;
    } catch (const std::exception&) {
        found->failed = true;
        return 1;
    }
}

struct Symbol {
    std::string name;
    bool failed = false;
};

void TakeSymbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) noexcept
{
    auto* found = static_cast<Symbol*>(data);
    try {
        if (symbol != nullptr)
            found->name = Demangle(symbol);
    } catch (const std::exception&) {
        found->failed = true;
    }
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

// What the debugging information tells about a return address; for an
// exception's raise address, raise skips its inlined constructors.
TCodeLocation LookUp(backtrace_state* state, const void* address, bool raise)
{
    if (state == nullptr || address == nullptr)
        return {};
    const std::uintptr_t pc = CallSite(address);
    Levels found;
    backtrace_pcinfo(state, pc, &AddLevel, &IgnoreError, &found);
    if (found.failed)
        throw std::bad_alloc();
    const std::vector<TCodeLocation>& levels = found.levels;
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
        Symbol symbol;
        backtrace_syminfo(state, pc, &TakeSymbol, &IgnoreError, &symbol);
        if (symbol.failed)
            throw std::bad_alloc();
        if (!symbol.name.empty())
            where.function = std::move(symbol.name);
    }
    return where;
}

// When the lookup itself fails, the address alone still makes a line.
std::string AddressLine(backtrace_state* state, const void* address, bool raise)
{
    try {
        return FormatAddressLine(address, LookUp(state, address, raise));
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

// libbacktrace's own calls, renamed by the build; see ScopedBacktraceState.
extern "C" int tamrisk_backtrace_dl_iterate_phdr(int (*callback)(dl_phdr_info*, std::size_t, void*), void* data)
{
    struct Shown {
        int (*callback)(dl_phdr_info*, std::size_t, void*);
        void* data;
    } shown{callback, data};
    return dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t size, void* context) {
            const auto* to = static_cast<const Shown*>(context);
            const ScopedBacktraceState* scope = ScopedBacktraceState::current;
            return scope == nullptr || scope->Wanted(*object) ? to->callback(object, size, to->data) : 0;
        },
        &shown);
}

extern "C" void* tamrisk_backtrace_mmap64(void* address, std::size_t size, int protection, int flags, int fd,
                                          off64_t offset)
{
    void* start = mmap64(address, size, protection, flags, fd, offset);
    ScopedBacktraceState* scope = ScopedBacktraceState::current;
    if (start != MAP_FAILED && scope != nullptr && !scope->Record(start, size)) {
        munmap(start, size);
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return start;
}

extern "C" void* tamrisk_backtrace_mmap(void* address, std::size_t size, int protection, int flags, int fd,
                                        off_t offset)
{
    return tamrisk_backtrace_mmap64(address, size, protection, flags, fd, offset);
}

// What libbacktrace frees stays mapped until its trace is done and then goes
// with the rest, so that every mapping is unmapped exactly once.
extern "C" int tamrisk_backtrace_munmap(void* start, std::size_t size)
{
    return ScopedBacktraceState::current != nullptr ? 0 : munmap(start, size);
}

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

std::vector<std::string> StackTraceLines(const void* raise, std::span<void* const> frames)
{
    std::vector<std::uintptr_t> callSites{CallSite(raise)};
    for (const void* frame : frames)
        callSites.push_back(CallSite(frame));
    const ScopedBacktraceState scope(callSites);
    std::vector<std::string> lines{std::string(kStackTrace)};
    lines.push_back(AddressLine(scope.State(), raise, true));
    for (const void* frame : frames)
        lines.push_back(AddressLine(scope.State(), frame, false));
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
