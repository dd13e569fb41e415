// Stands in for the HTTP client. It never reads standard input, and takes
// what it does from the environment, in this order:
//   STANDIN_RECORD      appends its arguments, tab-separated, as a line to this file
//   STANDIN_SLEEP_MS    sleeps this long
//   STANDIN_OUTPUT      writes these bytes, given in hex, to standard output
//   STANDIN_STDOUT_MIB  writes this many MiB of 1024-byte lines to standard output,
//   STANDIN_STDERR_MIB  and to standard error, in turns of 16 KiB
//   STANDIN_PACE_US     pausing this long between turns
//   STANDIN_LINGER_MS   closes its standard output and error, then sleeps this long
//   STANDIN_STATUS      exits with this status (default 0)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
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

void Record(int argc, char** argv)
{
    const char* path = std::getenv("STANDIN_RECORD");
    if (path == nullptr)
        return;
    std::string line;
    for (int i = 0; i < argc; ++i)
        line += (i ? "\t" : "") + std::string(argv[i]);
    line += '\n';
    if (FILE* file = std::fopen(path, "a")) {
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

} // namespace

int main(int argc, char** argv)
{
    Record(argc, argv);
    if (const long ms = EnvNumber("STANDIN_SLEEP_MS"))
        Pause(ms * 1000);
    WriteHexOutput();
    WriteBulk();
    if (const long ms = EnvNumber("STANDIN_LINGER_MS")) {
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        Pause(ms * 1000);
    }
    return static_cast<int>(EnvNumber("STANDIN_STATUS"));
}
