#include "widgets/application.h"

#include "runtime/backtrace.h"
#include "runtime/log.h"
#include "runtime/sysutils.h"
#include "widgets/dialogs.h"
#include "widgets/exceptiontext.h"
#include "widgets/guard.h"
#include "widgets/resources.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <gtk/gtk.h>

std::unique_ptr<TApplication> Application;
bool HaltingProgram = false;

namespace {

constexpr const char* kHandleException = "TApplication.HandleException ";
constexpr const char* kAnotherException =
    "TApplication.HandleException: there was another exception during showing the first exception";
constexpr const char* kStrangeException = "TApplication.HandleException Strange Exception ";
constexpr const char* kExceptionOccurred = "[FORMS] ExceptionOccurred ";
constexpr const char* kSender = "  Sender=";
constexpr const char* kSenderNil = "  Sender=nil";
constexpr const char* kExceptionIs = "  Exception=";
constexpr int kBoxFlags = MB_OKCANCEL | MB_ICONERROR;
constexpr int kUncaughtExitCode = 217;

// The exception being handled, held so that the object stays alive.
struct HandledException {
    std::exception_ptr held;
    const Exception* object = nullptr; // none for a thrown object of another class
    bool abort = false;
};

HandledException CurrentException()
{
    HandledException current{std::current_exception()};
    if (!current.held)
        return current;
    try {
        std::rethrow_exception(current.held);
    } catch (const EAbort& e) {
        current.object = &e;
        current.abort = true;
    } catch (const Exception& e) {
        current.object = &e;
    } catch (...) {
    }
    return current;
}

std::string CurrentTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr)
        return {};
    return Demangle(type->name());
}

// Lowers the idle lock count again however the box ends.
class IdleLock {
public:
    explicit IdleLock(TApplication& app) : app_(app) { app_.DisableIdleHandler(); }
    ~IdleLock() { app_.EnableIdleHandler(); }
    IdleLock(const IdleLock&) = delete;
    IdleLock& operator=(const IdleLock&) = delete;

private:
    TApplication& app_;
};

void DescribeUncaught(const HandledException& current)
{
    if (!current.held) {
        DebugLn(kSenderNil);
        return;
    }
    if (!current.object) {
        DebugLn(kSender + CurrentTypeName());
        return;
    }
    DebugLn(kSender + current.object->ClassName());
    DebugLn(kExceptionIs + current.object->Message());
    DumpExceptionBackTrace();
}

// The hook for exceptions that nothing catches, while the application
// object captures exceptions. It runs on top of the frame that threw: the
// stack has not been unwound.
[[noreturn]] void ExceptionOccurred()
{
    static bool running = false;
    DebugLn(kExceptionOccurred);
    if (HaltingProgram || running)
        Halt(0);
    running = true;
    DescribeUncaught(CurrentException());
    if (Application)
        Application->ReportCurrentException(Application.get());
    Halt(kUncaughtExitCode);
}

// The end of the program, whichever way it ends: the forms go, last first,
// then the application object; then the log and the standard streams are
// flushed.
void ExitSequence()
{
    if (!Application)
        return;
    Application->DestroyComponents();
    Application.reset();
    FlushLog();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner)
{
    previousTerminate_ = std::set_terminate(&ExceptionOccurred);
}

TApplication::~TApplication()
{
    std::set_terminate(previousTerminate_);
}

void TApplication::Initialize()
{
    terminated_ = false;
    Include(TApplicationFlag::AppInitialized);
    if (GBytesPtr icon = FindResource("MAINICON"))
        Icon.LoadFromBytes(icon.get());
}

void TApplication::AddForm(TCustomForm* form)
{
    InsertComponent(std::unique_ptr<TComponent>(form));
    if (!MainForm) {
        MainForm = form;
        // The main window exists from here on, hidden until Run shows it.
        form->HandleNeeded();
    }
}

void TApplication::Run()
{
    if (MainForm && ShowMainForm)
        MainForm->Show();
    do {
        if (captureExceptions_) {
            try {
                HandleMessage();
            } catch (...) {
                ReportCurrentException(this);
            }
        } else {
            HandleMessage();
        }
    } while (!terminated_);
}

void TApplication::HandleMessage()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    // Once terminated the loop ends with this pass, without waiting again.
    if (!terminated_)
        g_main_context_iteration(nullptr, TRUE);
}

void TApplication::HandleException(TObject*)
{
    if (Has(TApplicationFlag::AppHandlingException)) {
        DebugLn(kAnotherException);
        HaltingProgram = true;
        DumpExceptionBackTrace();
        Halt(0);
    }
    Include(TApplicationFlag::AppHandlingException);
    const HandledException current = CurrentException();
    if (!Has(TApplicationFlag::AppNoExceptionMessages) && !current.abort) {
        DebugLn(current.object ? kHandleException + current.object->Message() : kStrangeException);
        DumpExceptionBackTrace();
    }
    if (MainForm)
        MainForm->ReleaseMouseCapture();
    if (current.object && !current.abort)
        ShowException(*current.object);
    else if (!current.object)
        // Nothing records where such an object was thrown: the address is
        // that of the report's caller.
        Logger().WriteStdout(ExceptionAtText(__builtin_return_address(0), nullptr));
    Exclude(TApplicationFlag::AppHandlingException);
}

void TApplication::ReportCurrentException(TObject* Sender)
{
    try {
        HandleException(Sender);
    } catch (...) {
        HandleException(Sender);
    }
}

void TApplication::ShowException(const Exception& E)
{
    if (Has(TApplicationFlag::AppNoExceptionMessages))
        return;
    const std::string message = WithFullStop(MessageAsUtf8(E.Message()));
    if (Terminated() || !AppInitialized()) {
        Logger().WriteStdout(ExceptionAtText(E.RaiseAddress(), &message));
        return;
    }
    int answer = 0;
    {
        IdleLock lock(*this);
        answer = MessageBox(ExceptionBoxText(message), GetTitle(), kBoxFlags);
    }
    if (answer == idOK)
        return;
    Include(TApplicationFlag::AppNoExceptionMessages);
    HaltingProgram = true;
    Halt(0);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags)
{
    return PromptUserForFlags(Text, Caption, Flags);
}

std::string TApplication::GetTitle() const
{
    if (!Title.empty())
        return Title;
    return ExePath().empty() ? std::string() : ExtractFileNameWithoutExt(ExePath());
}

void ReportDeliveredException() noexcept
{
    if (Application)
        Application->ReportCurrentException(nullptr);
}

void InitializePlatform(int& argc, char**& argv)
{
    OpenClosedStandardStreams();
    RecordExePath();
    std::setlocale(LC_ALL, "");
    setenv("LIBOVERLAY_SCROLLBAR", "0", 1);
    Application = std::make_unique<TApplication>(nullptr);
    // The end of main and Halt both come down to exit(), which runs this.
    std::atexit(&ExitSequence);

    // The resource file beside the executable, read when it exists.
    const std::string rc = ExePath().empty() ? std::string() : ChangeFileExt(ExePath(), ".gtkrc");
    gtk_set_locale();
    gtk_init(&argc, &argv);
    RecordParams(argc, argv);
    if (!rc.empty() && g_file_test(rc.c_str(), G_FILE_TEST_EXISTS))
        gtk_rc_parse(rc.c_str());
}
