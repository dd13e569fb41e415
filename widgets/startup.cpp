// Linked into the program alone: brings the platform up before the program
// block runs, with the real argument count and vector (the C library hands
// them to start-up functions as it does to main).

#include "widgets/application.h"

namespace {

[[gnu::constructor]] void StartPlatform(int argc, char** argv, char**)
{
    InitializePlatform(argc, argv);
}

} // namespace
