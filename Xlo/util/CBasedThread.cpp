/*
 * Creates the thread at construction and holds it in a 10-millisecond poll on m_suspended until
 * Resume or destruction. Execute then runs once with its exceptions swallowed, and m_running is
 * cleared for Wait and HasEnded.
 */
#include "CBasedThread.h"

#include <chrono>

#include "XloUtil.h"

namespace xlo {

CBasedThread::CBasedThread()
{
    if (pthread_create(&m_thread, nullptr, &CBasedThread::ThreadBody, this) != 0) throw "m_ThreadHandle is NULL";
}

CBasedThread::~CBasedThread()
{
    // Setting m_abandoned only ends a thread that has not been resumed. A running Execute is
    // joined until it returns.
    m_abandoned = true;
    pthread_join(m_thread, nullptr);
}

void* CBasedThread::ThreadBody(void* self)
{
    auto* thread = static_cast<CBasedThread*>(self);
    while (thread->m_suspended && !thread->m_abandoned) SleepMs(10);
    if (!thread->m_abandoned) {
        try {
            thread->Execute();
        } catch (...) {
        }
    }
    thread->m_running = false;
    return nullptr;
}

bool CBasedThread::Wait(unsigned timeoutMs)
{
    if (timeoutMs == kXloInfinite) {
        while (m_running) SleepMs(10);
        return true;
    }
    // Measured on the clock: on a loaded machine each step sleeps longer than asked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_running && std::chrono::steady_clock::now() < deadline) SleepMs(10);
    // With timeoutMs 0 the deadline is already now and the loop never runs, so this answers at
    // once.
    return !m_running;
}

}  // namespace xlo
