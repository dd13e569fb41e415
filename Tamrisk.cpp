// Tamrisk: shows the public internet address under which this machine is
// seen from outside.

#include "main.h"
#include "widgets/application.h"

int main(int argc, char** argv)
{
    InitializePlatform(argc, argv);
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}
