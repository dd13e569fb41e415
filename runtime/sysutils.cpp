/*
 * Formats strings, takes paths apart and keeps two pieces of process-wide state, the executable's
 * path and the arguments. The Record functions fill that state and the getters hand out references
 * to it, so a getter gives an empty value until its Record function has run.
 */
#include "runtime/sysutils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // With a null buffer vsnprintf only counts. It uses up the list it is given, hence the copy
    // for this pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The size passed includes the terminating NUL, which lands on the string's own terminator.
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

void OpenClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself: those below it are open.
        if (open("/dev/null", O_RDWR) < 0)
            return;
    }
}

const std::string& ExePath() { return ExePathStore(); }

void RecordExePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // is refused.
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

namespace {

// Where the file name's last extension starts, or the path's end when it
// has none; a dot that begins the name is no extension.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot in a directory name lies before the name: "/a.b/c" has its dot at 2 and its name at 5,
    // so the result is 6, the path's end.
    return dot != std::string::npos && dot > name ? dot : path.size();
}

} // namespace

std::string ExtractFileNameWithoutExt(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(name, ExtensionStart(path) - name);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    return path.substr(0, ExtensionStart(path)) + ext;
}

void Halt(int ExitCode)
{
    std::exit(ExitCode);
}
