// Base of every engine thread: created held, runs Execute() once released by
// Resume(), and keeps a copy of the thread's exception record after it ends.
#pragma once

#include <pthread.h>

#include <atomic>

#include "TarskBased/BaseException.h"

namespace TarskBased {

class CTarskBasedThread {
public:
    CTarskBasedThread();
    virtual ~CTarskBasedThread();
    CTarskBasedThread(const CTarskBasedThread&) = delete;
    CTarskBasedThread& operator=(const CTarskBasedThread&) = delete;

    void Suspend() { m_held = true; }
    void Resume() { m_held = false; }
    bool IsSuspended() const { return m_held; }

    // True once the thread has ended; kTarskInfinite waits without limit.
    bool Wait(unsigned ms);
    bool GetExitCode(unsigned& code) const;
    // Valid once the thread has ended.
    ITarskException* GetThreadException() { return &m_threadException; }
    pthread_t GetThreadHandle() const { return m_thread; }

protected:
    virtual int Execute() = 0;

private:
    static void* ThreadProc(void* self);
    void Run();

    CBaseException m_threadException;
    std::atomic<bool> m_held{true};
    std::atomic<bool> m_running{true};
    std::atomic<int> m_exitCode{0};
    std::atomic<bool> m_abandoned{false};
    pthread_t m_thread{};
};

}  // namespace TarskBased
