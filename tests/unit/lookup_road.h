#pragma once
// The calls that TForm1::GetIPEx makes on a process object that the test has
// pointed at a stand-in: start it, close its standard input at once, take in
// its output while it runs and wait for its end, then cut the output into lines.

#include "runtime/process.h"
#include "runtime/stringlist.h"

namespace test {

inline TStringList RunLookup(TProcess& process)
{
    TStringList lines;
    process.SetOptions(process.Options() + poWaitOnExit + poUsePipes);
    process.Execute();
    process.CloseInput();
    process.TakeInOutput();
    lines.LoadFromStream(*process.Output());
    return lines;
}

} // namespace test
