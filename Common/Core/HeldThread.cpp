#include "Core/HeldThread.h"

#include <cstdint>

#include "Core/Clock.h"

namespace BaseCore {

CHeldThread::CHeldThread(std::function<int()> body) : m_body(std::move(body))
{
}

CHeldThread::~CHeldThread()
{
    if (!m_started) return;
    // A thread that was never released would wait for Resume() forever: let it
    // end without running its body, then join it.
    if (m_running && m_held) {
        m_abandoned = true;
        m_held = false;
    }
    pthread_join(m_thread, nullptr);
}

bool CHeldThread::Start()
{
    m_started = pthread_create(&m_thread, nullptr, &CHeldThread::ThreadProc, this) == 0;
    return m_started;
}

void* CHeldThread::ThreadProc(void* self)
{
    static_cast<CHeldThread*>(self)->Run();
    return nullptr;
}

void CHeldThread::Run()
{
    while (m_held) Sleep(kPollMs);
    int exitCode = m_abandoned ? -1 : m_body();
    // Exit code first: whoever sees running cleared finds the code in place.
    m_exitCode = exitCode;
    m_running = false;
}

bool CHeldThread::Wait(unsigned ms)
{
    if (ms == kInfinite) {
        while (m_running) Sleep(kPollMs);
        return true;
    }
    // 64-bit, so a time-out near the largest value cannot wrap the count.
    for (uint64_t elapsed = 0;; elapsed += kPollMs) {
        if (!m_running) return true;
        if (elapsed >= ms) return false;
        Sleep(kPollMs);
    }
}

bool CHeldThread::GetExitCode(unsigned& code) const
{
    if (m_running) return false;
    code = static_cast<unsigned>(m_exitCode.load());
    return true;
}

}  // namespace BaseCore
