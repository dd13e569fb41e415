#include "runtime/log.h"

#include "runtime/linebreaks.h"
#include "runtime/stream.h"
#include "runtime/sysutils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kArgumentPrefix = "--debug-log=";
constexpr std::string_view kVariableSuffix = "*_debuglog";
constexpr std::string_view kCannotOpen = "Cannot open file: ";

std::string CompletedPath(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return name;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return name;
    std::string path = cwd;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

bool DirectoryExists(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// CR LF, LF CR and a lone CR each become one LF.
std::string WithLfBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t from = 0; from < text.size();) {
        const LineEnd line = FindLineEnd(text, from, LfCr::OneBreak);
        out.append(text.substr(from, line.end - from));
        if (line.next > line.end)
            out += '\n';
        from = line.next;
    }
    return out;
}

// Opens the log's file for appending, created when missing. A FIFO that
// nobody reads makes the open fail at once instead of waiting for a reader.
Fd OpenForAppending(const std::string& name)
{
    Fd fd(open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (fd.Valid())
        fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

TLogger::TLogger(std::vector<std::string> params, std::string exePath, int stdoutFd)
    : params_(std::move(params)), exePath_(std::move(exePath)), stdoutFd_(stdoutFd)
{
}

TLogger::~TLogger()
{
    Flush();
}

std::string TLogger::NamedFile() const
{
    for (std::size_t i = params_.size(); i-- > 1;) {
        if (params_[i].starts_with(kArgumentPrefix))
            return CompletedPath(params_[i].substr(kArgumentPrefix.size()));
    }
    if (exePath_.empty())
        return {};
    const std::string variable = ExtractFileNameWithoutExt(exePath_) + std::string(kVariableSuffix);
    const char* value = std::getenv(variable.c_str());
    return CompletedPath(value != nullptr ? value : "");
}

void TLogger::Open()
{
    opened_ = true;
    const std::string name = NamedFile();
    if (!name.empty() && DirectoryExists(name)) {
        file_ = OpenForAppending(name);
        if (!file_.Valid())
            WriteAll(stdoutFd_, std::string(kCannotOpen) + name + "\n\n");
    }
    lineByLine_ = isatty(stdoutFd_) == 1;
}

int TLogger::Target() const noexcept
{
    return file_.Valid() ? file_.Get() : stdoutFd_;
}

void TLogger::Line(std::string_view text)
{
    if (!opened_)
        Open();
    Emit(WithLfBreaks(text) + '\n');
}

void TLogger::Emit(std::string_view bytes)
{
    if (lineByLine_) {
        WriteAll(Target(), bytes);
        return;
    }
    buffer_ += bytes;
    std::size_t done = 0;
    for (; buffer_.size() - done >= kBufferSize; done += kBufferSize)
        WriteAll(Target(), std::string_view(buffer_).substr(done, kBufferSize));
    buffer_.erase(0, done);
}

void TLogger::Flush()
{
    if (opened_ && !buffer_.empty())
        WriteAll(Target(), buffer_);
    buffer_.clear();
}

void TLogger::WriteStdout(std::string_view text)
{
    if (!file_.Valid())
        Flush();
    WriteAll(stdoutFd_, text);
}

namespace {
// Never destroyed: lines may still come from exit handlers.
TLogger* theLogger = nullptr;
} // namespace

TLogger& Logger()
{
    if (!theLogger) {
        theLogger = new TLogger(ParamList(), ExePath(), STDOUT_FILENO);
        std::atexit(&FlushLog);
    }
    return *theLogger;
}

void DebugLn(const std::string& text) { Logger().Line(text); }

// Makes no logger: at the end the recorded arguments may be gone already.
void FlushLog()
{
    if (theLogger)
        theLogger->Flush();
}
