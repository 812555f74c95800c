// Base of every engine thread: created held, runs Execute() once released by
// Resume(), and keeps a copy of the thread's exception record after it ends.
#pragma once

#include <pthread.h>

#include "Core/HeldThread.h"
#include "TarskBased/BaseException.h"

namespace TarskBased {

class CTarskBasedThread {
public:
    CTarskBasedThread();
    virtual ~CTarskBasedThread();
    CTarskBasedThread(const CTarskBasedThread&) = delete;
    CTarskBasedThread& operator=(const CTarskBasedThread&) = delete;

    void Suspend() { m_thread.Suspend(); }
    void Resume() { m_thread.Resume(); }
    bool IsSuspended() const { return m_thread.IsSuspended(); }

    // True once the thread has ended; kTarskInfinite waits without limit.
    bool Wait(unsigned ms);
    // Once resumed: waits for the end and joins the thread now.
    void Join() { m_thread.Join(); }
    bool GetExitCode(unsigned& code) const { return m_thread.GetExitCode(code); }
    // Valid once the thread has ended.
    ITarskException* GetThreadException() { return &m_threadException; }
    pthread_t GetThreadHandle() const { return m_thread.GetHandle(); }

protected:
    virtual int Execute() = 0;

private:
    // Execute() under the guard; the thread's record is kept once it ends.
    int RunExecute() noexcept;

    CBaseException m_threadException;
    // Declared after the record it writes, so it is joined before the record goes.
    BaseCore::CHeldThread m_thread;
};

}  // namespace TarskBased
