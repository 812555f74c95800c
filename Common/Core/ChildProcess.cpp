#include "Core/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "Core/Clock.h"

namespace BaseCore {

CChildProcess::~CChildProcess()
{
    if (!m_waitWhenDestruct) m_abandon = true;
    JoinLauncher();
}

bool CChildProcess::Start(const std::string& program, std::vector<std::string> args, bool startSuspended,
                          bool background)
{
    if (m_watching) return false;
    JoinLauncher();  // one that watched an earlier child
    m_exitCode = 0;
    m_abandon = false;
    m_watching = true;
    m_pid = -1;
    try {
        m_launcher = std::thread(&CChildProcess::Launch, this, program, std::move(args), startSuspended, background);
    } catch (const std::system_error&) {
        m_watching = false;
        m_pid = 0;
        return false;
    }
    while (m_pid == -1) Sleep(kPollMs);
    if (m_pid != 0) return true;
    JoinLauncher();
    return false;
}

void CChildProcess::Launch(std::string program, std::vector<std::string> args, bool startSuspended, bool background)
{
    tagProgramStart start;
    start.path = std::move(program);
    start.args = std::move(args);
    start.ignoreHangUp = background;
    start.stopBeforeExec = startSuspended;
    start.waitForExec = false;  // a program that cannot run shows as kCannotStart
    const pid_t pid = StartProgram(start);
    if (pid < 0) {
        m_watching = false;
        m_pid = 0;
        return;
    }
    // The child stops itself; a resume sent before it has done so would be
    // lost and leave it stopped for ever, so the start waits for the stop.
    if (startSuspended && !AwaitStop(pid)) {
        m_pid = pid;
        m_watching = false;
        return;
    }
    m_pid = pid;
    Watch(pid);
}

bool CChildProcess::AwaitStop(pid_t pid)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, WUNTRACED);
    } while (result < 0 && errno == EINTR);
    if (result == pid && WIFSTOPPED(status)) return true;
    // Ended (and reaped) before it could stop.
    m_exitCode = result == pid && WIFEXITED(status) ? static_cast<unsigned>(WEXITSTATUS(status)) : kSignalled;
    return false;
}

void CChildProcess::Watch(pid_t pid)
{
    while (!m_abandon) {
        {
            std::lock_guard<std::mutex> lock(m_reapLock);
            int status = 0;
            pid_t result = waitpid(pid, &status, WNOHANG);
            if (result == pid || (result < 0 && errno != EINTR)) {
                bool exited = result == pid && WIFEXITED(status);
                m_exitCode = exited ? static_cast<unsigned>(WEXITSTATUS(status)) : kSignalled;
                m_watching = false;
                return;
            }
        }
        Sleep(kPollMs);
    }
}

int CChildProcess::Signal(int signal)
{
    std::lock_guard<std::mutex> lock(m_reapLock);
    int pid = m_pid;
    if (!m_watching || pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, signal);
}

bool CChildProcess::Wait(unsigned ms)
{
    if (ms == kInfinite) {
        while (m_watching) Sleep(kPollMs);
        return true;
    }
    for (uint64_t elapsed = 0; elapsed < ms && m_watching; elapsed += kPollMs) Sleep(kPollMs);
    return !m_watching;
}

bool CChildProcess::Terminate(unsigned code)
{
    // A child that has ended already keeps the code it ended with.
    if (Signal(SIGKILL) != 0) return false;
    JoinLauncher();
    // Replaces the code the launcher stored for the killed child.
    m_exitCode = code;
    return true;
}

bool CChildProcess::GetExitCode(unsigned& code) const
{
    if (m_watching) return false;
    code = m_exitCode;
    return true;
}

void CChildProcess::JoinLauncher()
{
    if (m_launcher.joinable()) m_launcher.join();
}

}  // namespace BaseCore
