#include "main.h"

#include "widgets/description.h"

TForm1* Form1 = nullptr;

namespace {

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

void TForm1::GetIPEx()
{
}
