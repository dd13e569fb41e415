#pragma once
// The X server of the test process: an Xvfb of its own, started on first
// use, and the one connection to it that the harness talks through.

#include <string>
#include <sys/types.h>

// Xlib's own type, declared here so that its macros stay out of the tests.
struct _XDisplay;

namespace e2e {

// An X window id; Xlib itself stays out of the tests, its macros clash.
using Window = unsigned long;

class XServer {
public:
    static XServer& Get();
    const std::string& DisplayName() const { return name_; }
    ::_XDisplay* display() const { return display_; }
    // The atom of that name, made if the server does not know it yet.
    unsigned long Intern(const char* name) const;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

private:
    XServer();
    pid_t pid_ = -1;
    std::string name_;
    ::_XDisplay* display_ = nullptr;
};

} // namespace e2e
