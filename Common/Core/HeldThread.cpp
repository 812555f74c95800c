/*
 * Runs a body once on a pthread that first blocks on m_changed until m_held is cleared. Held and
 * running are flipped only under m_lock through Signal, so the waits in Run and Wait cannot miss a
 * change. The thread ends by storing the exit code, clearing running and calling CEndSignal::Tell.
 * Either Join or the destructor joins a started thread, at most once.
 */
#include "Core/HeldThread.h"

#include <chrono>

#include "Core/Clock.h"
#include "Core/EndSignal.h"

namespace BaseCore {

CHeldThread::CHeldThread(std::function<int()> body) : m_body(std::move(body)) {}

CHeldThread::~CHeldThread()
{
    if (!m_started) return;
    // A thread that was never released would wait for Resume() forever: let it
    // end without running its body, then join it.
    if (m_running && m_held) {
        // Set before held is cleared, so Run sees it as soon as it wakes, skips the body and
        // leaves exit code -1.
        m_abandoned = true;
        Signal(m_held, false);
    }
    // Blocks until the thread ends; a body already running is waited for, not stopped.
    pthread_join(m_thread, nullptr);
}

bool CHeldThread::Start()
{
    // this is handed to the thread, so the object must outlive it; that is why the destructor
    // joins.
    m_started = pthread_create(&m_thread, nullptr, &CHeldThread::ThreadProc, this) == 0;
    return m_started;
}

void* CHeldThread::ThreadProc(void* self)
{
    static_cast<CHeldThread*>(self)->Run();
    return nullptr;
}

void CHeldThread::Suspend() { Signal(m_held, true); }

void CHeldThread::Resume() { Signal(m_held, false); }

void CHeldThread::Signal(std::atomic<bool>& flag, bool value)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Writing under the lock closes the gap between a waiter's predicate check and its sleep.
        flag = value;
    }
    m_changed.notify_all();
}

void CHeldThread::Run()
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return !m_held; });
    }
    int exitCode = m_abandoned ? -1 : m_body();
    // Exit code first: whoever sees running cleared finds the code in place.
    m_exitCode = exitCode;
    Signal(m_running, false);
    CEndSignal::Tell();
}

bool CHeldThread::Wait(unsigned ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto ended = [this] { return !m_running; };
    if (ms == kInfinite) {
        m_changed.wait(lock, ended);
        return true;
    }
    // wait_for with a predicate answers the predicate's last value, so an end that races the
    // timeout still gives true.
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), ended);
}

void CHeldThread::Join()
{
    if (!m_started) return;
    pthread_join(m_thread, nullptr);
    m_started = false;
}

bool CHeldThread::GetExitCode(unsigned& code) const
{
    if (m_running) return false;
    code = static_cast<unsigned>(m_exitCode.load());
    return true;
}

}  // namespace BaseCore
