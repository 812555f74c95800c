/*
 * Starts one child per Run on a watcher thread. The thread spawns the child, publishes its pid in
 * m_pid, then polls waitpid until the child ends and clears m_watching. Run spins until the pid is
 * published, Wait polls m_watching, and the destructor joins the thread. Run may be called again
 * only once the earlier child has ended.
 */
#include "CBasedProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "CommandLine.h"
#include "Core/ProgramStart.h"
#include "XloUtil.h"

namespace xlo {

CBasedProcess::CBasedProcess(const std::string& command) : m_command(command) {}

CBasedProcess::CBasedProcess(std::vector<std::string> args) : m_args(std::move(args)) {}

CBasedProcess::~CBasedProcess()
{
    if (!m_hasWatcher) return;
    // m_abandoned makes the watcher leave its loop at its next poll. The join then returns without
    // waiting for the child.
    if (!m_waitWhenDestruct) m_abandoned = true;
    pthread_join(m_watcher, nullptr);
}

bool CBasedProcess::Run(bool startSuspended)
{
    if (m_watching) throw "The process has run already";
    if (m_hasWatcher) {  // an earlier child has ended; its watcher is done
        pthread_join(m_watcher, nullptr);
        m_hasWatcher = false;
    }
    m_startSuspended = startSuspended;
    m_abandoned = false;
    m_pid = -1;
    m_watching = true;
    if (pthread_create(&m_watcher, nullptr, &CBasedProcess::WatcherBody, this) != 0) {
        m_watching = false;
        m_pid = 0;
        return false;
    }
    m_hasWatcher = true;
    while (m_pid == -1) SleepMs(10);
    // The watcher sets m_pid to the child's pid, or to 0 when the spawn failed. The wait above
    // therefore ends only once Spawn has returned.
    return m_pid != 0;
}

bool CBasedProcess::Wait(unsigned timeoutMs)
{
    if (m_pid == 0) throw "The process has not run";
    if (timeoutMs == kXloInfinite) {
        while (m_watching) SleepMs(10);
        return true;
    }
    if (timeoutMs == 0) return !m_watching;
    // Measured on the clock: on a loaded machine each step sleeps longer than asked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        SleepMs(10);
    } while (m_watching && std::chrono::steady_clock::now() < deadline);
    return !m_watching;
}

void* CBasedProcess::WatcherBody(void* self)
{
    static_cast<CBasedProcess*>(self)->Watch();
    return nullptr;
}

pid_t CBasedProcess::Spawn() const
{
    BaseCore::tagProgramStart start;
    start.args = m_args;
    // A split that yields no arguments leaves no program to run, so it counts as a failed start.
    if (start.args.empty() && SplitCommandLine(m_command, start.args) == 0) return 0;
    start.programFd = m_programFd;
    if (m_inheritedFd >= 0) start.inheritedFds = {m_inheritedFd};
    start.newSession = true;
    if (m_programFd < 0) {
        // A program name alone would be looked up along PATH, which a root
        // process must not trust.
        const bool searchPath = start.args[0].find('/') == std::string::npos;
        if (searchPath && geteuid() == 0) return 0;
        start.path = searchPath ? BaseCore::FindProgram(start.args[0], BaseCore::ProgramSearchPath()) : start.args[0];
    }
    const pid_t pid = BaseCore::StartProgram(start);
    return pid > 0 ? pid : 0;
}

void CBasedProcess::Watch()
{
    const pid_t pid = Spawn();
    // The child is stopped before m_pid is published, so Run returns only after the child is held.
    if (pid != 0 && m_startSuspended) kill(pid, SIGSTOP);
    m_pid = pid;
    while (pid != 0 && !m_abandoned) {
        int status = 0;
        pid_t changed = waitpid(pid, &status, WNOHANG);
        if (changed == 0) {
            SleepMs(10);
            continue;
        }
        // A stopped child does not end the loop. Only an exit, a killing signal or a waitpid error
        // does.
        if (changed < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    }
    m_watching = false;
}

}  // namespace xlo
