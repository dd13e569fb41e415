#pragma once
// Helpers shared by the unit tests: temporary folders, environment and
// working-directory changes undone at the end of a test, descriptor counts,
// a check of an exception's class and message, and a child of the test that
// says what failed in it.

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks that `statement` raises exactly `Class` with the message `expected`.
#define EXPECT_THROW_MSG(statement, Class, expected)                                   \
    do {                                                                               \
        try {                                                                          \
            statement;                                                                 \
            ADD_FAILURE() << "no exception from " #statement;                          \
        } catch (const Class& e) {                                                     \
            EXPECT_EQ(e.ClassName(), #Class);                                          \
            EXPECT_EQ(e.Message(), expected);                                          \
        } catch (...) {                                                                \
            ADD_FAILURE() << "another exception than " #Class " from " #statement;     \
        }                                                                              \
    } while (false)

namespace test {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

    std::string name_;
    std::optional<std::string> old_;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

inline int OpenFdCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

inline std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// "step: error text" for a system call that failed, from errno.
inline std::string StepFailed(const std::string& step)
{
    return step + ": " + std::strerror(errno);
}

// A page of memory that a forked child shares with its parent: what the
// child leaves there outlasts it, and no descriptor or limit it changes can
// take the page away.
class SharedPage {
public:
    static constexpr std::size_t kSize = 4096;
    SharedPage() : data_(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (data_ == MAP_FAILED)
            throw std::runtime_error(StepFailed("mmap"));
    }
    ~SharedPage() { ::munmap(data_, kSize); }
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;

    // A text of up to kSize - 1 bytes; the page starts zeroed.
    void Put(const std::string& text) const
    {
        std::memcpy(data_, text.data(), std::min(text.size(), kSize - 1));
    }
    std::string Get() const { return static_cast<const char*>(data_); }

private:
    void* data_;
};

// Runs `body` in a forked child of the test, so that a test can change what
// the whole process shares (limits, signals, descriptors). The body says
// what went wrong, or nothing; so does the result, which also tells of an
// exception the body let out and of a child that ended another way.
inline std::string RunInChild(const std::function<std::string()>& body)
{
    const SharedPage answer;
    const pid_t pid = ::fork();
    if (pid < 0)
        return StepFailed("fork");
    if (pid == 0) {
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& e) {
            failure = std::string("exception: ") + e.what();
        } catch (...) {
            failure = "an exception";
        }
        answer.Put(failure);
        ::_exit(failure.empty() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string failure = answer.Get();
    if (failure.empty() && WIFSIGNALED(status))
        failure = std::string("the child ended by signal ") + ::strsignal(WTERMSIG(status));
    else if (failure.empty() && WEXITSTATUS(status) != 0)
        failure = "the child ended with status " + std::to_string(WEXITSTATUS(status));
    return failure;
}

} // namespace test
