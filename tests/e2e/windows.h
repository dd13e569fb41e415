#pragma once
// The program's windows as the X server knows them: found by process id and
// title, their place and size, and their properties.

#include "tests/e2e/launcher.h"
#include "tests/e2e/patience.h"
#include "tests/e2e/xserver.h"

#include <string>
#include <vector>

namespace e2e {

// The program's top-level window once it is mapped, found by its process
// id and title.
Window WaitForWindow(const Program& program, const std::string& title = "Form1",
                     Clock::duration timeout = Patience());
std::string WindowTitle(Window window);
bool IsMapped(Window window);

struct Geometry {
    int x, y, width, height; // x and y relative to the root
};
Geometry WindowGeometry(Window window);

// A property of 32-bit items (CARDINAL, ATOM), as longs.
std::vector<long> CardinalProperty(Window window, const char* name);
std::vector<std::string> AtomProperty(Window window, const char* name);

} // namespace e2e
