#pragma once
// The application object: it owns the forms, runs the event loop and
// reports the exceptions that reach it.

#include "widgets/classes.h"
#include "widgets/forms.h"
#include "widgets/icon.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

enum class TApplicationFlag : unsigned {
    AppHandlingException = 1u << 0,
    AppNoExceptionMessages = 1u << 1,
    AppInitialized = 1u << 2,
};

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize();
    // Creates a form owned by the application and stores it in Reference,
    // which already points at the form while its constructor runs.
    template <typename T>
    void CreateForm(T*& Reference);
    void Run();
    void Terminate() { terminated_ = true; }
    void HandleMessage();

    // The report of the exception being handled: the log lines and the
    // error box. An exception raised while one is reported ends the program.
    [[gnu::noinline]] void HandleException(TObject* Sender);
    virtual void ShowException(const Exception& E);
    // Hands an exception that a guard caught to HandleException; one that
    // the report itself raises comes back as a second exception.
    void ReportCurrentException(TObject* Sender);
    // 1 for OK, 2 for Cancel or a box closed without a button.
    int MessageBox(const std::string& Text, const std::string& Caption, int Flags);
    // Title, or else the running executable's file name without its
    // extension; empty when neither is known.
    std::string GetTitle() const;

    // The application's idle processing waits while the count is above 0.
    void DisableIdleHandler() { ++idleLockCount_; }
    void EnableIdleHandler() { --idleLockCount_; }
    int IdleLockCount() const { return idleLockCount_; }

    bool Terminated() const { return terminated_; }
    bool CaptureExceptions() const { return captureExceptions_; }
    bool Has(TApplicationFlag flag) const { return (flags_ & static_cast<unsigned>(flag)) != 0; }
    void Include(TApplicationFlag flag) { flags_ |= static_cast<unsigned>(flag); }
    void Exclude(TApplicationFlag flag) { flags_ &= ~static_cast<unsigned>(flag); }
    bool AppInitialized() const { return Has(TApplicationFlag::AppInitialized); }

    TCustomForm* MainForm = nullptr;
    bool ShowMainForm = true;
    TIcon Icon;
    std::string Title;

private:
    void AddForm(TCustomForm* form);

    bool terminated_ = false;
    bool captureExceptions_ = true;
    unsigned flags_ = 0;
    int idleLockCount_ = 0;
    std::terminate_handler previousTerminate_ = nullptr;
};

extern std::unique_ptr<TApplication> Application;

// Set just before a report ends the program; the hook for exceptions that
// nothing catches then ends the process at once.
extern bool HaltingProgram;

// Brings the platform up, the first thing main does: the standard streams,
// the locale, the environment, the application object and GTK. From then on
// every way out of the program, the end of main included, runs the exit
// sequence.
void InitializePlatform(int& argc, char**& argv);

template <typename T>
void TApplication::CreateForm(T*& Reference)
{
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = ::new (memory) T(this);
    } catch (...) {
        // The parts already built have been destroyed by now.
        Reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    AddForm(form);
}
