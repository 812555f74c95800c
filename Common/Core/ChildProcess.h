// A child process started from an argument vector (never a shell, through
// StartProgram) and watched by a launcher thread, which reaps it and keeps its exit code. Reaping and
// signalling exclude each other, so no signal can reach a process that took
// over the id of a reaped child.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Core/ProgramStart.h"

namespace BaseCore {

class CChildProcess {
public:
    // A child that cannot run its program ends with this status.
    static constexpr int kCannotStart = kCannotStartStatus;
    // The exit code of a child ended by a signal.
    static constexpr unsigned kSignalled = 0xFFFFFFFFu;

    CChildProcess() = default;
    // Joins the launcher: with wait-when-destruct set (the default) that waits
    // until the child has ended; otherwise the child is left running.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    void SetWaitWhenDestruct(bool wait) { m_waitWhenDestruct = wait; }
    // True while a child is being watched (not reaped yet).
    bool IsRunning() const { return m_watching; }
    // Forks a child that runs program with args (args[0] included); an empty
    // program makes the child end with kCannotStart. A suspended start stops
    // the child before it runs its program; a background child ignores
    // hang-up. True when a child was created; false while one is watched.
    bool Start(const std::string& program, std::vector<std::string> args, bool startSuspended, bool background);

    // The result of kill(): 0 on success; -1 (ESRCH) once the child is reaped.
    int Signal(int signal);
    // True once the child has ended; kInfinite waits without limit.
    bool Wait(unsigned ms);
    // Kills the child; its exit code then reads as code. False, exit code
    // unchanged, when the child has ended already.
    bool Terminate(unsigned code);
    // The exit status, or kSignalled; false while the child runs.
    bool GetExitCode(unsigned& code) const;
    // 0 before a start or after a failed one.
    int GetProcessId() const { return m_pid; }

private:
    void Launch(std::string program, std::vector<std::string> args, bool startSuspended, bool background);
    // Waits until a child started suspended has stopped; false, with its exit
    // code kept, when it ended instead.
    bool AwaitStop(pid_t pid);
    void Watch(pid_t pid);
    void JoinLauncher();

    std::atomic<bool> m_waitWhenDestruct{true};
    std::thread m_launcher;
    std::atomic<bool> m_watching{false};  // the child has not been reaped
    std::atomic<bool> m_abandon{false};   // the launcher stops watching
    std::atomic<unsigned> m_exitCode{0};
    std::atomic<int> m_pid{0};  // -1 while a start is under way
    std::mutex m_reapLock;
};

}  // namespace BaseCore
