// Stands in for the HTTP client. It never reads standard input, and takes
// what it does from the environment, in this order:
//   STANDIN_RECORD      appends a line to this file: the file it runs from and its
//                       arguments, tab-separated; and at its end a line "end"
//   STANDIN_FDS_FILE    writes its open descriptors, ascending, comma-separated, to this file
//   STANDIN_SLEEP_MS    sleeps this long
//   STANDIN_OUTPUT      writes these bytes, given in hex, to standard output
//   STANDIN_OUTPUT_FILE writes the bytes of this file to standard output
//   STANDIN_STDOUT_MIB  writes this many MiB of 1024-byte lines to standard output,
//   STANDIN_STDERR_MIB  and to standard error, in turns of 16 KiB
//   STANDIN_PACE_US     pausing this long between turns
//   STANDIN_FILL        then writes this byte, given in hex, to standard output,
//   STANDIN_FILL_MIB    this many MiB of it, or without end when negative
//   STANDIN_LINGER_MS   closes its standard output and error, then sleeps this long
//   STANDIN_STATUS      exits with this status (default 0)
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>
#include <time.h>
#include <unistd.h>

namespace {

long EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

void Pause(long microseconds)
{
    timespec left{.tv_sec = microseconds / 1000000, .tv_nsec = (microseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Record(const std::string& line)
{
    const char* path = std::getenv("STANDIN_RECORD");
    if (path == nullptr)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fputs((line + '\n').c_str(), file);
        std::fclose(file);
    }
}

void RecordStart(int argc, char** argv)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string line(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < argc; ++i)
        line += "\t" + std::string(argv[i]);
    Record(line);
}

void RecordFds()
{
    const char* path = std::getenv("STANDIN_FDS_FILE");
    if (path == nullptr)
        return;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    std::vector<int> fds;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir))
            fds.push_back(std::atoi(entry->d_name));
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    std::string line;
    for (int fd : fds)
        line += (line.empty() ? "" : ",") + std::to_string(fd);
    if (FILE* file = std::fopen(path, "w")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

void WriteHexOutput()
{
    const char* hex = std::getenv("STANDIN_OUTPUT");
    if (hex == nullptr)
        return;
    std::string bytes;
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void WriteFileOutput()
{
    const char* path = std::getenv("STANDIN_OUTPUT_FILE");
    if (path == nullptr)
        return;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
        WriteAll(STDOUT_FILENO, buffer, n);
    std::fclose(file);
}

void WriteBulk()
{
    long outLeft = EnvNumber("STANDIN_STDOUT_MIB") << 20;
    long errLeft = EnvNumber("STANDIN_STDERR_MIB") << 20;
    const long pace = EnvNumber("STANDIN_PACE_US");
    std::string turn;
    for (int i = 0; i < 16; ++i)
        turn += std::string(1023, 'x') + '\n';
    while (outLeft > 0 || errLeft > 0) {
        if (outLeft > 0) {
            WriteAll(STDOUT_FILENO, turn.data(), turn.size());
            outLeft -= static_cast<long>(turn.size());
        }
        if (errLeft > 0) {
            WriteAll(STDERR_FILENO, turn.data(), turn.size());
            errLeft -= static_cast<long>(turn.size());
        }
        if (pace > 0)
            Pause(pace);
    }
}

void WriteFill()
{
    const char* hex = std::getenv("STANDIN_FILL");
    if (hex == nullptr)
        return;
    const std::string turn(64 * 1024, static_cast<char>(std::stoi(hex, nullptr, 16)));
    const long mib = EnvNumber("STANDIN_FILL_MIB");
    for (long left = mib << 20; mib < 0 || left > 0; left -= static_cast<long>(turn.size()))
        WriteAll(STDOUT_FILENO, turn.data(), turn.size());
}

} // namespace

int main(int argc, char** argv)
{
    RecordStart(argc, argv);
    RecordFds();
    if (const long ms = EnvNumber("STANDIN_SLEEP_MS"))
        Pause(ms * 1000);
    WriteHexOutput();
    WriteFileOutput();
    WriteBulk();
    WriteFill();
    if (const long ms = EnvNumber("STANDIN_LINGER_MS")) {
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        Pause(ms * 1000);
    }
    Record("end");
    return static_cast<int>(EnvNumber("STANDIN_STATUS"));
}
