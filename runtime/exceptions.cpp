#include "exceptions.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <unwind.h>

std::string TObject::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

namespace {

// Walks outward from the constructor: frame 0 is the constructor itself,
// frame 1 the raise, the rest its callers.
struct FrameWalk {
    void* raise = nullptr;
    std::array<void*, Exception::kMaxFrames>* frames;
    std::size_t count = 0;
    int seen = 0;
};

_Unwind_Reason_Code RecordFrame(struct _Unwind_Context* context, void* arg)
{
    auto* walk = static_cast<FrameWalk*>(arg);
    void* ip = reinterpret_cast<void*>(_Unwind_GetIP(context));
    if (ip == nullptr)
        return _URC_END_OF_STACK;
    const int index = walk->seen++;
    if (index == 0)
        return _URC_NO_REASON;
    if (index == 1) {
        walk->raise = ip;
        return _URC_NO_REASON;
    }
    (*walk->frames)[walk->count++] = ip;
    return walk->count == walk->frames->size() ? _URC_END_OF_STACK : _URC_NO_REASON;
}

} // namespace

Exception::Exception(std::string message) : message_(std::move(message))
{
    FrameWalk walk{.frames = &frames_};
    _Unwind_Backtrace(&RecordFrame, &walk);
    raiseAddress_ = walk.raise ? walk.raise : __builtin_return_address(0);
    frameCount_ = walk.count;
}
