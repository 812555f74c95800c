#include "VelmoraBasedThread.h"

#include "VelmoraBasedCheck.h"
#include "VelmoraBasedSystem.h"

namespace VelmoraBased {

CVelmoraBasedThread::CVelmoraBasedThread()
{
    VELMORA_CHECK(pthread_create(&m_thread, nullptr, &CVelmoraBasedThread::ThreadProc, this) == 0);
}

CVelmoraBasedThread::~CVelmoraBasedThread()
{
    // A thread that was never released would wait for Resume() forever: let it
    // end without running its body, then join it.
    if (m_running && m_held) {
        m_abandoned = true;
        m_held = false;
    }
    pthread_join(m_thread, nullptr);
}

void* CVelmoraBasedThread::ThreadProc(void* self)
{
    static_cast<CVelmoraBasedThread*>(self)->Run();
    return nullptr;
}

void CVelmoraBasedThread::Run()
{
    while (m_held) velmora_sleep(10);
    int exitCode = -1;
    if (!m_abandoned) {
        try {
            exitCode = Execute();
        } catch (...) {
            exitCode = -1;
        }
    }
    // Exit code first: whoever sees running cleared finds the code in place.
    m_exitCode = exitCode;
    m_running = false;
}

bool CVelmoraBasedThread::Wait(unsigned ms)
{
    if (ms == kVelmoraInfinite) {
        while (m_running) velmora_sleep(10);
        return true;
    }
    for (uint64_t elapsed = 0;; elapsed += 10) {
        if (!m_running) return true;
        if (elapsed >= ms) return false;
        velmora_sleep(10);
    }
}

bool CVelmoraBasedThread::GetExitCode(unsigned& code) const
{
    if (m_running) return false;
    code = static_cast<unsigned>(m_exitCode.load());
    return true;
}

}  // namespace VelmoraBased
