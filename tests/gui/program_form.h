#pragma once
// The program's own main window, TForm1, built in this process from the
// stored description bundled into the test program, so that tests and
// benchmarks run the program's own lookup. /usr/bin is this process's own:
// an empty tmpfs in a private mount namespace, where the caller puts what
// /usr/bin/curl is to be.

#include "main.h"

#include <memory>
#include <set>
#include <string>
#include <sys/types.h>

namespace gui {

class ProgramForm {
public:
    ProgramForm();
    ~ProgramForm();
    ProgramForm(const ProgramForm&) = delete;
    ProgramForm& operator=(const ProgramForm&) = delete;

    TForm1& Form() { return *form_; }
    const std::string& Caption() const { return form_->sbGetIP->Caption(); }

    // What /usr/bin/curl is for the next lookups: a symbolic link to a
    // program, nothing at all, or a file that cannot be run.
    static void CurlRuns(const std::string& program);
    static void CurlIsAbsent();
    static void CurlCannotRun();

private:
    std::unique_ptr<TForm1> form_;
};

// This process's children, zombies included: the test's X server and
// whatever a lookup is running or left behind.
std::set<pid_t> ChildProcesses();

} // namespace gui
