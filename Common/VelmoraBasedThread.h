// Base of the interface's worker threads: created held, runs Execute() once
// released by Resume(). Whatever Execute() raises ends the thread with exit
// code -1; nothing else is recorded.
#pragma once

#include <pthread.h>

#include "Core/HeldThread.h"

namespace VelmoraBased {

class CVelmoraBasedThread {
public:
    CVelmoraBasedThread();
    // Joins the thread. Derived classes that own what Execute() uses wait for
    // the thread in their own destructor.
    virtual ~CVelmoraBasedThread();
    CVelmoraBasedThread(const CVelmoraBasedThread&) = delete;
    CVelmoraBasedThread& operator=(const CVelmoraBasedThread&) = delete;

    // Only looked at before Execute() starts.
    void Suspend() { m_thread.Suspend(); }
    void Resume() { m_thread.Resume(); }
    bool IsSuspended() const { return m_thread.IsSuspended(); }

    // True once the thread has ended; kVelmoraInfinite waits without limit.
    bool Wait(unsigned ms);
    // False while the thread runs (code is then left alone).
    bool GetExitCode(unsigned& code) const { return m_thread.GetExitCode(code); }
    pthread_t GetThreadHandle() const { return m_thread.GetHandle(); }

protected:
    virtual int Execute() = 0;

private:
    // Ends with exit code -1 whatever Execute() raises.
    int RunExecute() noexcept;

    BaseCore::CHeldThread m_thread;
};

}  // namespace VelmoraBased
