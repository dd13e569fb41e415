#pragma once
// The debug log: DebugLn writes one line to standard output, or to the file
// that "--debug-log=NAME" or the variable "<program>*_debuglog" names.
// Where it goes is decided at the first line, so that the command line has
// been recorded by then.

#include "runtime/fd.h"

#include <string>
#include <string_view>
#include <vector>

class TLogger {
public:
    // params: the program's arguments, argument 0 included; exePath: the
    // executable whose name makes the environment variable's name;
    // stdoutFd: standard output, where the log goes unless a file is named.
    TLogger(std::vector<std::string> params, std::string exePath, int stdoutFd);
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Writes text and an LF; the line breaks inside text become LF.
    void Line(std::string_view text);
    // Writes what the buffer holds.
    void Flush();
    // Writes text to standard output at once, after the buffered log lines
    // if the log goes there, so that the two keep their order.
    void WriteStdout(std::string_view text);

    // The file that the arguments or the environment name, completed from
    // the working directory; empty for none.
    std::string NamedFile() const;

    static constexpr std::size_t kBufferSize = 256;

private:
    void Open();
    // Where the lines go: the named file when it opened, else standard output.
    int Target() const noexcept;
    void Emit(std::string_view bytes);

    std::vector<std::string> params_;
    std::string exePath_;
    int stdoutFd_;
    bool opened_ = false;
    Fd file_;
    bool lineByLine_ = false;
    std::string buffer_;
};

// The program's logger, made from ParamList() and ExePath() at first use.
TLogger& Logger();
void DebugLn(const std::string& text);
// To be called on every way out of the program.
void FlushLog();
