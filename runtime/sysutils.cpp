#include "sysutils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <unistd.h>

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

namespace {
std::string& ExePathStore()
{
    static std::string path;
    return path;
}
std::vector<std::string>& ParamStore()
{
    static std::vector<std::string> params;
    return params;
}
} // namespace

const std::string& ExePath() { return ExePathStore(); }

void RecordExePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0 && n < static_cast<ssize_t>(sizeof buffer) && buffer[0] == '/')
        ExePathStore().assign(buffer, static_cast<std::size_t>(n));
    else
        ExePathStore().clear();
}

const std::vector<std::string>& ParamList() { return ParamStore(); }

void RecordParams(int argc, char** argv)
{
    auto& params = ParamStore();
    params.clear();
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        params.emplace_back(argv[i]);
}

std::string ExtractFileNameWithoutExt(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

void Halt(int ExitCode)
{
    std::exit(ExitCode);
}
