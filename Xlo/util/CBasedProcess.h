// A child process started from a command text and watched by a thread of its
// own. The text is cut into an argument vector (no shell) before the child is
// started (BaseCore::StartProgram); the child runs in a session of its own,
// so the hang-up of a terminal does not reach it.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "XloUtil.h"

namespace xlo {

class CBasedProcess {
public:
    explicit CBasedProcess(const std::string& command);
    // The arguments as they stand, the program's path first: nothing is cut
    // at blanks, so a path with blanks stays whole.
    explicit CBasedProcess(std::vector<std::string> args);
    // Joins the watcher: with wait-when-destruct set (the default) that waits
    // until the child has ended; otherwise the child is left running. The
    // child is never signalled.
    virtual ~CBasedProcess();
    CBasedProcess(const CBasedProcess&) = delete;
    CBasedProcess& operator=(const CBasedProcess&) = delete;

    void SetWaitWhenDestruct(bool wait) { m_waitWhenDestruct = wait; }
    // The program is the open file fd (the one its caller checked), executed
    // as it is; the first argument is then only its name. The caller keeps
    // fd open until Run has returned.
    void SetProgramFile(int fd) { m_programFd = fd; }
    // The child inherits the open file fd under its number; the caller keeps
    // it open until Run has returned.
    void SetInheritedFile(int fd) { m_inheritedFd = fd; }
    // True when the child was spawned. A suspended start stops the child
    // right after the spawn. Throws "The process has run already" while a
    // child is being watched.
    bool Run(bool startSuspended);
    // True once the child has ended: kXloInfinite waits without limit, 0 looks
    // once, other values wait that long by the clock, in 10-millisecond steps,
    // at least one. Throws "The process has not run" when no child was made.
    bool Wait(unsigned timeoutMs);

private:
    static void* WatcherBody(void* self);
    pid_t Spawn() const;
    void Watch();

    const std::string m_command;
    const std::vector<std::string> m_args;  // used when not empty
    int m_programFd = -1;
    int m_inheritedFd = -1;
    std::atomic<bool> m_waitWhenDestruct{true};
    bool m_startSuspended = false;
    std::atomic<pid_t> m_pid{0};           // -1 while the start is under way
    std::atomic<bool> m_watching{false};   // the child has not ended
    std::atomic<bool> m_abandoned{false};  // the watcher stops watching
    bool m_hasWatcher = false;             // created and not joined yet
    pthread_t m_watcher{};
};

}  // namespace xlo
