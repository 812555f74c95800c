#include "TarskBased/TarskBasedThread.h"

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

namespace TarskBased {

CTarskBasedThread::CTarskBasedThread() : m_threadException(0, "", 0, "")
{
    if (pthread_create(&m_thread, nullptr, &CTarskBasedThread::ThreadProc, this) != 0)
        TARSK_THROW(kErrGeneral, "Unexpected error");
}

CTarskBasedThread::~CTarskBasedThread()
{
    if (m_running) {
        // A thread that was never released would wait for Resume() forever:
        // let it end without running its body, then join it.
        if (m_held) {
            m_abandoned = true;
            m_held = false;
        }
    }
    pthread_join(m_thread, nullptr);
}

void* CTarskBasedThread::ThreadProc(void* self)
{
    static_cast<CTarskBasedThread*>(self)->Run();
    return nullptr;
}

void CTarskBasedThread::Run()
{
    while (m_held) TarskBased_Sleep(10);
    int exitCode = -1;
    if (!m_abandoned) exitCode = Guarded(TARSK_HERE, -1, [this] { return Execute(); });
    m_threadException.Copy(GetTarskException());
    ReleaseTarskException();
    m_exitCode = exitCode;
    m_running = false;
}

bool CTarskBasedThread::Wait(unsigned ms)
{
    if (ms == kTarskInfinite) {
        while (m_running) TarskBased_Sleep(10);
        return true;
    }
    for (unsigned elapsed = 0;; elapsed += 10) {
        if (!m_running) return true;
        if (elapsed >= ms) return false;
        TarskBased_Sleep(10);
    }
}

bool CTarskBasedThread::GetExitCode(unsigned& code) const
{
    if (m_running) return false;
    code = static_cast<unsigned>(m_exitCode.load());
    return true;
}

}  // namespace TarskBased
