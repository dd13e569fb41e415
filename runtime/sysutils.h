#pragma once
// Small helpers of the run-time library: formatting, the executable's path
// and the command line as it stands after the toolkit has taken its options.

#include <string>
#include <vector>

// printf-style formatting into a string ("%s", "%d").
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, so that what is written to a closed stream is lost instead of
// going to whatever is opened next on its number (the X connection, say).
// To be called before anything else opens a descriptor.
void OpenClosedStandardStreams();

// The running executable's path as /proc/self/exe names it; empty when the
// link cannot be read or does not name an absolute path.
const std::string& ExePath();
void RecordExePath();

// The program's arguments, argument 0 included.
const std::vector<std::string>& ParamList();
void RecordParams(int argc, char** argv);

// The file name of path without its directory and its last extension:
// "/opt/x/Tamrisk.bin" gives "Tamrisk".
std::string ExtractFileNameWithoutExt(const std::string& path);

// The path with the file name's last extension replaced by ext, or ext
// appended when the name has none: "/opt/Tamrisk" gives "/opt/Tamrisk.gtkrc".
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// Ends the program with the exit status through exit(): the exit handlers
// run, the program's exit sequence among them, and the streams are flushed;
// the stack is never unwound.
[[noreturn]] void Halt(int ExitCode);
