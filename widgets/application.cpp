#include "application.h"

#include "guard.h"
#include "resources.h"
#include "runtime/sysutils.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>

TApplication* Application = nullptr;

namespace {

// The uncaught-exception hook, while the application object captures
// exceptions.
[[noreturn]] void ExceptionOccurred()
{
    if (Application && std::current_exception())
        Application->HandleException(Application);
    std::exit(217);
}

// The end of the program: the forms go, then the application object; the
// process then flushes its streams on the way out.
void ExitSequence()
{
    if (!Application)
        return;
    Application->DestroyComponents();
    delete Application;
    Application = nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
}

// The resource file beside the executable: its path with the extension
// replaced by ".gtkrc", or ".gtkrc" appended when it has none.
std::string GtkRcPath(const std::string& exe)
{
    if (exe.empty())
        return {};
    const std::size_t slash = exe.rfind('/');
    const std::size_t dot = exe.rfind('.');
    const std::size_t stem = dot != std::string::npos && dot > slash + 1 ? dot : exe.size();
    return exe.substr(0, stem) + ".gtkrc";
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
    if (GBytesPtr icon = FindResource("MAINICON")) {
        gsize size = 0;
        const auto* data = static_cast<const unsigned char*>(g_bytes_get_data(icon.get(), &size));
        Icon.LoadFromBytes(data, size);
    }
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
                HandleException(this);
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
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const Exception& e) {
        std::printf("%s\n", e.Message().c_str());
    } catch (...) {
    }
    std::fflush(stdout);
}

void ReportDeliveredException() noexcept
{
    try {
        if (Application)
            Application->HandleException(nullptr);
    } catch (...) {
    }
}

void InitializePlatform(int& argc, char**& argv)
{
    RecordExePath();
    std::setlocale(LC_ALL, "");
    setenv("LIBOVERLAY_SCROLLBAR", "0", 1);
    Application = new TApplication(nullptr);
    std::atexit(&ExitSequence);

    const std::string rc = GtkRcPath(ExePath());
    gtk_set_locale();
    gtk_init(&argc, &argv);
    RecordParams(argc, argv);
    if (!rc.empty() && g_file_test(rc.c_str(), G_FILE_TEST_EXISTS))
        gtk_rc_parse(rc.c_str());
}
