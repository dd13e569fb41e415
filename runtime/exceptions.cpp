#include "runtime/exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <unwind.h>

std::string Demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

std::string TObject::ClassName() const
{
    return Demangle(typeid(*this).name());
}

namespace {

struct StackWalk {
    void** addresses;
    std::size_t max;
    std::size_t count = 0;
    int skip;
};

_Unwind_Reason_Code RecordFrame(struct _Unwind_Context* context, void* arg)
{
    auto* walk = static_cast<StackWalk*>(arg);
    void* ip = reinterpret_cast<void*>(_Unwind_GetIP(context));
    if (ip == nullptr)
        return _URC_END_OF_STACK;
    if (walk->skip > 0) {
        --walk->skip;
        return _URC_NO_REASON;
    }
    walk->addresses[walk->count++] = ip;
    return walk->count == walk->max ? _URC_END_OF_STACK : _URC_NO_REASON;
}

} // namespace

std::size_t WalkStack(void** addresses, std::size_t max, int skip)
{
    if (max == 0)
        return 0;
    // The first frame the unwinder reports is this function's own, the
    // next its caller's.
    StackWalk walk{addresses, max, 0, skip + 2};
    _Unwind_Backtrace(&RecordFrame, &walk);
    return walk.count;
}

Exception::Exception(std::string message) : message_(std::move(message))
{
    // The frame above the constructor is the raise, the rest its callers.
    std::array<void*, kMaxFrames + 1> addresses{};
    const std::size_t count = WalkStack(addresses.data(), addresses.size(), 0);
    raiseAddress_ = count > 0 ? addresses[0] : __builtin_return_address(0);
    frameCount_ = count > 0 ? count - 1 : 0;
    std::copy_n(addresses.begin() + 1, frameCount_, frames_.begin());
}
