#pragma once
// The main window: a wide button that shows the public address under which
// this machine is seen, and a button that closes the program.

#include "widgets/forms.h"
#include "widgets/speedbutton.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);

    // Published: bound by name to the window's stored description.
    TSpeedButton* sbGetIP = nullptr;
    TSpeedButton* sbExit = nullptr;
    void sbExitClick(TObject* Sender);
    void sbGetIPClick(TObject* Sender);

    // Runs the HTTP client once and shows the first line of its answer.
    void GetIPEx();
};

extern TForm1* Form1;
