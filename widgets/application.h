#pragma once
// The application object: it owns the forms, runs the event loop and
// reports the exceptions that reach it.

#include "classes.h"
#include "forms.h"
#include "icon.h"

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
    void HandleException(TObject* Sender);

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
    std::terminate_handler previousTerminate_ = nullptr;
};

extern TApplication* Application;

// Brings the platform up as the program's start-up does before the program
// block: the locale, the environment, the application object and GTK.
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
