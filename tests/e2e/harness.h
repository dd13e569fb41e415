#pragma once
// Runs the built program as a user meets it: in its own Xvfb, with real X
// input through XTest, its standard streams read through pipes, and, where a
// test asks for it, a private mount (and network) namespace in which files
// are bind-mounted over the machine's own, such as a stand-in at
// /usr/bin/curl. The one header the tests include; each part does one job.

#include "tests/e2e/input.h"       // real input through XTest
#include "tests/e2e/launcher.h"    // Program: the binary in its namespaces, its output
#include "tests/e2e/patience.h"    // how long to wait, and waiting for a condition
#include "tests/e2e/snapshot.h"    // a window's pixels
#include "tests/e2e/stored_form.h" // main.lfm and the bounds it gives the buttons
#include "tests/e2e/windows.h"     // finding the program's windows, their properties
#include "tests/e2e/xserver.h"     // the test process's own Xvfb
#include "tests/support/temp_dir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace e2e {

// The tests' temporary folder with its path as text, ready to be joined
// into arguments and environment entries.
class TempDir : public test::TempDir {
public:
    const std::string& Path() const { return path_; }

private:
    std::string path_ = test::TempDir::Path().string();
};

} // namespace e2e
