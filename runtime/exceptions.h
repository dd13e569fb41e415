#pragma once
// The root of the class tree and the exceptions that the program raises.
// An Exception remembers where it was raised and the calling frames at that
// moment; names and lines are looked up only when a report prints them.

#include <array>
#include <cstddef>
#include <exception>
#include <span>
#include <string>

// The name that a mangled type or routine name stands for, or the name
// itself when it is not mangled.
std::string Demangle(const char* name);

// Records the return addresses of the calling frames, innermost first, after
// skipping the caller's own and `skip` more; at most `max` of them.
[[gnu::noinline]] std::size_t WalkStack(void** addresses, std::size_t max, int skip);

class TObject {
public:
    virtual ~TObject() = default;
    // The name of the object's own class, "TForm1" for the main window.
    std::string ClassName() const;
};

class Exception : public TObject, public std::exception {
public:
    static constexpr std::size_t kMaxFrames = 16;

    // Not inlined, so that the frame above it is the one that raised.
    [[gnu::noinline]] explicit Exception(std::string message);

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The code address at which the exception was raised.
    void* RaiseAddress() const noexcept { return raiseAddress_; }
    // The return addresses of the frames that called the raising one,
    // innermost first.
    std::span<void* const> Frames() const noexcept { return {frames_.data(), frameCount_}; }

private:
    std::string message_;
    void* raiseAddress_ = nullptr;
    std::array<void*, kMaxFrames> frames_{};
    std::size_t frameCount_ = 0;
};

// Each descendant's constructor is inlined into the raise, so that the
// recorded raise address is the caller's and not a constructor's.
#define TAMRISK_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                               \
    public:                                                                  \
        [[gnu::always_inline]] explicit Name(std::string message)            \
            : Base(std::move(message)) {}                                    \
    }

TAMRISK_EXCEPTION_CLASS(EAbort, Exception);
TAMRISK_EXCEPTION_CLASS(EProcess, Exception);
TAMRISK_EXCEPTION_CLASS(EStringListError, Exception);
TAMRISK_EXCEPTION_CLASS(EResNotFound, Exception);
TAMRISK_EXCEPTION_CLASS(EReadError, Exception);
TAMRISK_EXCEPTION_CLASS(EInvalidGraphic, Exception);
