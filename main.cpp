#include "main.h"

#include "runtime/process.h"
#include "runtime/stringlist.h"
#include "widgets/description.h"

TForm1* Form1 = nullptr;

namespace {

// The HTTP client, started directly, and the service that answers a request
// for its root with the caller's IPv4 address and a line break.
constexpr const char* kClient = "/usr/bin/curl";
constexpr const char* kServiceHost = "checkip.amazonaws.com";

const TPublishedClass& Published()
{
    static const TPublishedClass published{
        "TForm1",
        {PublishedField("sbGetIP", &TForm1::sbGetIP), PublishedField("sbExit", &TForm1::sbExit)},
        {PublishedMethod("sbExitClick", &TForm1::sbExitClick),
         PublishedMethod("sbGetIPClick", &TForm1::sbGetIPClick)},
    };
    return published;
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner)
{
    InitInheritedComponent(*this, Published());
}

void TForm1::sbExitClick(TObject*)
{
    Close();
}

void TForm1::sbGetIPClick(TObject*)
{
    GetIPEx();
}

// Both objects are locals, destroyed on every path in reverse order: first
// the process object, which closes its pipe ends, then the list.
void TForm1::GetIPEx()
{
    TStringList lines;
    TProcess process;
    process.SetExecutable(kClient);
    process.Parameters().Add(kServiceHost);
    process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
    process.Execute();
    // The client gets nothing to read: end of file at once.
    process.CloseInput();
    process.TakeInOutput();
    lines.LoadFromStream(*process.Output());
    sbGetIP->SetText(lines.Get(0));
}
