// Base of the interface's worker threads: created held, runs Execute() once
// released by Resume(). Whatever Execute() raises ends the thread with exit
// code -1; nothing else is recorded.
#pragma once

#include <pthread.h>

#include <atomic>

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
    void Suspend() { m_held = true; }
    void Resume() { m_held = false; }
    bool IsSuspended() const { return m_held; }

    // True once the thread has ended; kVelmoraInfinite waits without limit.
    bool Wait(unsigned ms);
    // False while the thread runs (code is then left alone).
    bool GetExitCode(unsigned& code) const;
    pthread_t GetThreadHandle() const { return m_thread; }

protected:
    virtual int Execute() = 0;

private:
    static void* ThreadProc(void* self);
    void Run();

    std::atomic<bool> m_held{true};
    std::atomic<bool> m_running{true};
    std::atomic<int> m_exitCode{0};
    // Set when the object goes away before it was ever resumed.
    std::atomic<bool> m_abandoned{false};
    pthread_t m_thread{};
};

}  // namespace VelmoraBased
