// A program for the failure report's tests: it brings the platform up as
// Tamrisk does and then fails in the way its first argument names, so that
// the cases Tamrisk itself never meets can be watched from outside.

#include "runtime/log.h"
#include "widgets/application.h"
#include "widgets/guard.h"

#include <cstring>
#include <glib.h>
#include <string>
#include <unistd.h>

namespace {

std::string mode;
std::string message = "List index (0) out of bounds";

void Say(const char* text)
{
    FlushLog();
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text, std::strlen(text));
}

// Ends the loop once the report has returned, saying so.
gboolean WentOn(gpointer)
{
    Deliver([] {
        Say("went on\n");
        Application->Terminate();
    });
    return FALSE;
}

gboolean Fail(gpointer)
{
    Deliver([] {
        if (mode == "strange")
            throw 42;
        if (mode == "abort")
            throw EAbort("silent");
        throw EStringListError(message);
    });
    g_idle_add(&WentOn, nullptr);
    return FALSE;
}

// Runs inside the box's own loop: a second exception.
gboolean FailAgain(gpointer)
{
    Deliver([] { throw EProcess("Failed to Fork process"); });
    return FALSE;
}

// Its box is what fails.
class TRaisingApplication : public TApplication {
public:
    using TApplication::TApplication;
    void ShowException(const Exception&) override { throw EProcess("raised inside the report"); }
};

} // namespace

int main(int argc, char** argv)
{
    InitializePlatform(argc, argv);
    mode = argc > 1 ? argv[1] : "";
    if (mode == "message" && argc > 2)
        message = argv[2];
    if (mode == "before-init")
        throw EProcess("Failed to create pipes");
    if (mode == "while-halting") {
        // As if a report were ending the program when this one got away.
        HaltingProgram = true;
        throw EProcess("Failed to create pipes");
    }
    if (mode == "raise-in-report") {
        // The old object goes first: it puts back the terminate handler
        // that it found, which the new one then takes over.
        Application.reset();
        Application = std::make_unique<TRaisingApplication>(nullptr);
    }
    Application->Initialize();
    if (mode == "after-terminate") {
        Application->Terminate();
        throw EProcess("Failed to create pipes");
    }
    g_idle_add(&Fail, nullptr);
    if (mode == "second")
        g_timeout_add(500, &FailAgain, nullptr);
    Application->Run();
}
