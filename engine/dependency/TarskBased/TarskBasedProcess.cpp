/*
 * Wraps a BaseCore::CChildProcess: Start parses the command line into an argument vector and
 * launches the child. The control methods first check that a start has happened, then forward to
 * the child with the matching signal or call.
 */
#include "TarskBased/TarskBasedProcess.h"

#include <csignal>

#include "Core/CommandLine.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"

namespace TarskBased {

CTarskBasedProcess::CTarskBasedProcess(const std::string& commandLine) : m_commandLine(commandLine) {}

CTarskBasedProcess::~CTarskBasedProcess() = default;

bool CTarskBasedProcess::Run(bool startSuspended) { return Start(startSuspended, false); }

bool CTarskBasedProcess::RunBackgroundly(bool startSuspended) { return Start(startSuspended, true); }

bool CTarskBasedProcess::Start(bool startSuspended, bool background)
{
    if (m_child.IsRunning()) TARSK_THROW(kErrProcessState, "The process has run already");
    std::vector<std::string> args;
    // No arguments, or a first argument that is not an absolute path, gives false without starting
    // anything; the program path is copied before args is moved into the child.
    if (parse_cmd_line(m_commandLine, args) == 0 || args[0].empty() || args[0][0] != '/') return false;
    std::string program = args[0];
    return m_child.Start(program, std::move(args), startSuspended, background);
}

void CTarskBasedProcess::CheckStarted() const
{
    // A process id of 0 means no start or a failed one; -1, a start under way, passes.
    if (m_child.GetProcessId() == 0) TARSK_THROW(kErrProcessState, "The process has not run");
}

int CTarskBasedProcess::Suspend()
{
    CheckStarted();
    return m_child.Signal(SIGSTOP);
}

int CTarskBasedProcess::Resume()
{
    CheckStarted();
    return m_child.Signal(SIGCONT);
}

bool CTarskBasedProcess::Wait(unsigned ms)
{
    CheckStarted();
    return m_child.Wait(ms);
}

bool CTarskBasedProcess::Terminate(unsigned code)
{
    CheckStarted();
    return m_child.Terminate(code);
}

bool CTarskBasedProcess::GetExitCode(unsigned& code)
{
    CheckStarted();
    return m_child.GetExitCode(code);
}

int parse_cmd_line(const std::string& line, std::vector<std::string>& args)
{
    return BaseCore::ParseCommandLine(line, args);
}

}  // namespace TarskBased
