/*
 * Runs a callback once per period on the task's thread. Execute waits on m_wake for the period,
 * holding m_lock, and StopTask sets m_stop under that lock and notifies, which ends the wait at
 * once.
 */
#include "Scaner/CDRTimerThread.h"

#include <chrono>

#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRTimerThread::CDRTimerThread(Callback callback, int periodMs, void* context)
    : m_periodMs(periodMs), m_context(context), m_callback(callback)
{
}

CDRTimerThread::~CDRTimerThread() { BeforeDestroy(); }

bool CDRTimerThread::StopTask()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    return CDRTaskCtrl::StopTask();
}

int CDRTimerThread::Execute()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // The predicate is true when a stop arrived before or during the wait; a plain timeout
        // with m_stop false runs the callback.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs), [this] { return m_stop; })) break;
        // The callback runs without the lock, so StopTask can set the flag while the callback is
        // running.
        lock.unlock();
        const bool ok = TarskBased::Guarded(TARSK_HERE, false, [this] {
            if (m_callback) m_callback(m_context);
            return true;
        });
        lock.lock();
        // A false result means the guarded callback failed; the loop then ends instead of calling
        // again.
        if (!ok) break;
    }
    return 0;
}

}  // namespace NORV
