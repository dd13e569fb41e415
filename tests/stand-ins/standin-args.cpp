// Prints the file it runs from, then each argument, argument 0 included, in
// hex, one a line, so that any byte of an argument shows.
#include <climits>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    std::printf("%s\n", exe);
    for (int i = 0; i < argc; ++i) {
        for (const char* p = argv[i]; *p != '\0'; ++p)
            std::printf("%02x", static_cast<unsigned char>(*p));
        std::printf("\n");
    }
    return 0;
}
