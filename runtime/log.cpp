#include "runtime/log.h"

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

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        const char partner = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.size() && text[i + 1] == partner)
            ++i;
        out += '\n';
    }
    return out;
}

} // namespace

TLogger::TLogger(std::vector<std::string> params, std::string exePath, int stdoutFd)
    : params_(std::move(params)), exePath_(std::move(exePath)), stdoutFd_(stdoutFd)
{
}

TLogger::~TLogger()
{
    Flush();
    if (ownsFd_)
        close(fd_);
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
    fd_ = stdoutFd_;
    const std::string name = NamedFile();
    if (!name.empty() && DirectoryExists(name)) {
        const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            ownsFd_ = true;
        } else {
            WriteAll(stdoutFd_, std::string(kCannotOpen) + name + "\n\n");
        }
    }
    lineByLine_ = isatty(stdoutFd_) == 1;
}

void TLogger::Line(std::string_view text)
{
    if (fd_ < 0)
        Open();
    Emit(WithLfBreaks(text) + '\n');
}

void TLogger::Emit(std::string_view bytes)
{
    if (lineByLine_) {
        WriteAll(fd_, bytes);
        return;
    }
    buffer_ += bytes;
    std::size_t done = 0;
    for (; buffer_.size() - done >= kBufferSize; done += kBufferSize)
        WriteAll(fd_, std::string_view(buffer_).substr(done, kBufferSize));
    buffer_.erase(0, done);
}

void TLogger::Flush()
{
    if (fd_ >= 0 && !buffer_.empty())
        WriteAll(fd_, buffer_);
    buffer_.clear();
}

void TLogger::WriteStdout(std::string_view text)
{
    if (fd_ == stdoutFd_)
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
