#pragma once
// Starts a program directly, without a shell, with its standard streams as
// pipes to the program, and collects it when it ends.

#include "runtime/pipestreams.h"
#include "runtime/processoptions.h"
#include "runtime/stringlist.h"

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

class TProcess {
public:
    static constexpr const char* kFailedToCreatePipes = "Failed to create pipes";
    static constexpr const char* kExecutableNotFound = "Executable not found: \"%s\"";
    static constexpr const char* kFailedToFork = "Failed to Fork process";
    // The most of the child's standard output that is kept; the rest is read
    // to its end and thrown away.
    static constexpr std::size_t kOutputKept = 1024 * 1024;

    TProcess();
    // Closes every pipe end still open; the child is neither stopped nor waited for.
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    const std::string& Executable() const noexcept { return executable_; }
    void SetExecutable(std::string executable) { executable_ = std::move(executable); }
    // The arguments after argument 0, which is Executable.
    TStringList& Parameters() noexcept { return parameters_; }

    TProcessOptions Options() const noexcept { return options_; }
    // poNewConsole drops poNoConsole, and poRunSuspended drops poWaitOnExit.
    void SetOptions(TProcessOptions options) noexcept;

    // Starts the child and returns at once; raises EProcess when the pipes,
    // the file to run or the child cannot be had.
    void Execute();

    // The program's pipe ends, or null when there is none.
    TOutputPipeStream* Input() noexcept { return input_.get(); }
    TInputPipeStream* Output() noexcept { return output_.get(); }
    TInputPipeStream* Stderr() noexcept { return stderr_.get(); }
    void CloseInput() noexcept { input_.reset(); }

    // Takes in the child's standard output, up to end of file and keeping its
    // first kOutputKept bytes, while throwing its standard error away as it
    // comes, so that no amount of either can make the child wait; Output then
    // serves what was kept. With poWaitOnExit it then waits for the child's
    // end, also when taking in fails.
    void TakeInOutput();

    // Collects the child if it has ended meanwhile.
    bool Running();
    pid_t ProcessID() const noexcept { return pid_; }
    // The status the child exited with; 128 plus the signal's number for a
    // child that a signal ended.
    int ExitStatus() const noexcept { return exitStatus_; }
    // Waits with no time limit; true once the child has been collected.
    bool WaitOnExit();

private:
    void TakeParentEnds(Fd input, Fd output, Fd error);
    void ReadToTheEnd();
    void RecordExit(int status) noexcept;

    std::string executable_;
    TStringList parameters_;
    TProcessOptions options_;
    std::unique_ptr<TOutputPipeStream> input_;
    std::unique_ptr<TInputPipeStream> output_;
    std::unique_ptr<TInputPipeStream> stderr_;
    pid_t pid_ = 0;
    bool running_ = false;
    bool collected_ = false;
    int exitStatus_ = 0;
};
