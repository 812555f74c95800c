// A child process started from a command line. The line is split into an
// argument vector (parse_cmd_line) before the fork; the program must be an
// absolute path, since no search path is trusted while running as root. A
// launcher thread watches the child and keeps its exit code.
#pragma once

#include <string>
#include <vector>

#include "Core/ChildProcess.h"

namespace TarskBased {

class CTarskBasedProcess {
public:
    explicit CTarskBasedProcess(const std::string& commandLine);
    // Waits for the child unless SetWaitWhenDestruct(false); then the child
    // is left running.
    virtual ~CTarskBasedProcess();
    CTarskBasedProcess(const CTarskBasedProcess&) = delete;
    CTarskBasedProcess& operator=(const CTarskBasedProcess&) = delete;
    void SetWaitWhenDestruct(bool wait) { m_child.SetWaitWhenDestruct(wait); }

    // True when a child was created; false when the line names no absolute
    // program. Raises 10021019 while a child runs. A suspended start stops
    // the child before it runs its program, until Resume.
    bool Run(bool startSuspended);
    // As Run, with the hang-up signal ignored by the child.
    bool RunBackgroundly(bool startSuspended);

    // The rest raise 10021019 "The process has not run" before a start and
    // otherwise behave as their BaseCore::CChildProcess namesakes.
    int Suspend();           // SIGSTOP; 0 on success
    int Resume();            // SIGCONT; 0 on success
    bool Wait(unsigned ms);  // kTarskInfinite: no limit
    bool Terminate(unsigned code);
    // The exit status (0..255), or all bits set for a child ended by a signal.
    bool GetExitCode(unsigned& code);

    // 0 before a start or after a failed one, -1 while a start is under way.
    int GetProcesspId() const { return m_child.GetProcessId(); }
    // No output of the child is captured.
    unsigned long GetPipeData(char* /*buf*/, unsigned long /*n*/) { return 0; }

private:
    bool Start(bool startSuspended, bool background);
    void CheckStarted() const;

    std::string m_commandLine;
    BaseCore::CChildProcess m_child;
};

// Splits a command line at blanks; "..." quotes, "\" escapes a following
// "\" or "\"". Returns the number of arguments.
int parse_cmd_line(const std::string& line, std::vector<std::string>& args);

}  // namespace TarskBased
