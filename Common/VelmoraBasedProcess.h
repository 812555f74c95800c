// A child process started from a command line and watched by a launcher
// thread. The command line is cut into an argument vector (no shell); while
// running as root the program must be given by its absolute path, as no search
// path is trusted then. A child that cannot be started ends with code 254.
#pragma once

#include <string>
#include <vector>

#include "Core/ChildProcess.h"

namespace VelmoraBased {

class CVelmoraBasedProcess {
public:
    // commandLine must not be null.
    explicit CVelmoraBasedProcess(const char* commandLine);
    // With wait-when-destruct set (the default) waits until the child has
    // ended; otherwise leaves it running.
    virtual ~CVelmoraBasedProcess();
    CVelmoraBasedProcess(const CVelmoraBasedProcess&) = delete;
    CVelmoraBasedProcess& operator=(const CVelmoraBasedProcess&) = delete;

    void SetWaitWhenDestruct(bool wait) { m_child.SetWaitWhenDestruct(wait); }
    // True when a child was created; false while a child is being watched.
    // A program given by name is looked up in "PATH" (never as root).
    bool Run(bool startSuspended);
    // As Run, with the child immune to hang-up.
    bool RunBackgroundly(bool startSuspended);

    // Valid only after a successful start: before one the program stops with
    // "The process has not run". Each does what its BaseCore::CChildProcess
    // namesake does (Suspend: SIGSTOP, Resume: SIGCONT, through Signal).
    int Suspend();
    int Resume();
    // kVelmoraInfinite waits without limit.
    bool Wait(unsigned ms);
    bool Terminate(unsigned code);
    // The child's exit status, -1 when a signal ended it; false while it runs.
    bool GetExitCode(unsigned& code);
    // 0 before a start or after a failed one.
    int GetProcesspId() const { return m_child.GetProcessId(); }

private:
    bool Start(bool startSuspended, bool background);
    void RequireStarted() const;

    const std::string m_commandLine;
    BaseCore::CChildProcess m_child;
};

// Cuts a command line into arguments: blanks separate, double quotes group, a
// backslash escapes a backslash or a double quote. Returns the count.
int parse_cmd_line(const char* line, std::vector<std::string>& args);

}  // namespace VelmoraBased
