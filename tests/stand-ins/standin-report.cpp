// Reports one thing about how it was started, as one line:
//   cwd         its working directory
//   env NAME    the value of NAME, or "(unset)"
//   stdin       "eof" when standard input is at end of file within 5 s,
//               "open" when it is not, "data" when it holds bytes
//   fds         its open descriptors, ascending, comma-separated
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void ReportStdin()
{
    pollfd fd{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    if (poll(&fd, 1, 5000) == 0) {
        std::puts("open");
        return;
    }
    char byte;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    std::puts(n == 0 ? "eof" : n > 0 ? "data" : "error");
}

void ReportFds()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    std::vector<int> fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(dir))
            fds.push_back(fd);
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    std::string line;
    for (int fd : fds)
        line += (line.empty() ? "" : ",") + std::to_string(fd);
    std::puts(line.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "cwd") == 0) {
        char cwd[PATH_MAX];
        std::puts(getcwd(cwd, sizeof cwd) ? cwd : "(none)");
    } else if (argc >= 3 && std::strcmp(argv[1], "env") == 0) {
        const char* value = std::getenv(argv[2]);
        std::puts(value ? value : "(unset)");
    } else if (argc >= 2 && std::strcmp(argv[1], "stdin") == 0) {
        ReportStdin();
    } else if (argc >= 2 && std::strcmp(argv[1], "fds") == 0) {
        ReportFds();
    } else {
        return 2;
    }
    return 0;
}
