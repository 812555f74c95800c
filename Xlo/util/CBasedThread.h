// A thread created held: it runs Execute() once after Resume(). An owner
// that is destroyed before it resumed the thread ends it without Execute().
#pragma once

#include <pthread.h>

#include <atomic>

#include "XloUtil.h"

namespace xlo {

class CBasedThread {
public:
    // Throws "m_ThreadHandle is NULL" when the thread cannot be created.
    CBasedThread();
    // Joins the thread. A subclass whose Execute() is running must make it
    // end and wait for it in its own destructor.
    virtual ~CBasedThread();
    CBasedThread(const CBasedThread&) = delete;
    CBasedThread& operator=(const CBasedThread&) = delete;

    void Resume() { m_suspended = false; }
    bool IsSuspended() const { return m_suspended; }
    // True once Execute() has returned (or the thread ended without it).
    bool HasEnded() const { return !m_running; }
    // True once Execute() has returned; waits timeoutMs by the clock,
    // kXloInfinite without limit.
    bool Wait(unsigned timeoutMs);

protected:
    virtual void Execute() = 0;

private:
    static void* ThreadBody(void* self);

    std::atomic<bool> m_suspended{true};
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_abandoned{false};
    pthread_t m_thread{};
};

}  // namespace xlo
