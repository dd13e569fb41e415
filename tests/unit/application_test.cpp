// Creating a form through the application object.

#include "widgets/application.h"

#include <gtest/gtest.h>

namespace {

// Declared ahead of the class because the pointer below is compared with this inside the class's
// own constructor.
class TFailingForm;
TFailingForm* FailingForm = nullptr;
// Set by the constructor and read after the throw, when the form itself no longer exists to be
// asked.
bool SawItselfInReference = false;

class TFailingForm : public TForm {
public:
    explicit TFailingForm(TComponent* AOwner) : TForm(AOwner)
    {
        // Code that runs while the form is built can already reach it.
        SawItselfInReference = FailingForm == this;
        // Leaving the constructor by an exception makes CreateForm undo its work: the reference
        // goes back to null, no main form is kept and the application owns no component.
        throw EResNotFound("no description");
    }
};

TEST(CreateForm, ReferenceIsSetDuringConstructionAndEmptiedOnFailure)
{
    TApplication application(nullptr);
    EXPECT_THROW(application.CreateForm(FailingForm), EResNotFound);
    EXPECT_TRUE(SawItselfInReference);
    EXPECT_EQ(FailingForm, nullptr);
    EXPECT_EQ(application.MainForm, nullptr);
    EXPECT_EQ(application.ComponentCount(), 0u);
}

TEST(Application, StartsCapturingExceptionsUninitialised)
{
    TApplication application(nullptr);
    EXPECT_TRUE(application.CaptureExceptions());
    EXPECT_TRUE(application.ShowMainForm);
    EXPECT_FALSE(application.Terminated());
    EXPECT_FALSE(application.AppInitialized());
    EXPECT_TRUE(application.Icon.Empty());
    EXPECT_EQ(application.Title, "");
    application.Terminate();
    EXPECT_TRUE(application.Terminated());
}

} // namespace
