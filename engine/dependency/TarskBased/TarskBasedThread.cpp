/*
 * Runs Execute on a held thread made in the constructor; when it ends, the thread's exception
 * record is copied into m_threadException and then released.
 */
#include "TarskBased/TarskBasedThread.h"

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace TarskBased {

CTarskBasedThread::CTarskBasedThread() : m_threadException(0, "", 0, ""), m_thread([this] { return RunExecute(); })
{
    // A thread that cannot be made raises kErrGeneral from the constructor.
    if (!m_thread.Start()) TARSK_THROW(kErrGeneral, "Unexpected error");
}

CTarskBasedThread::~CTarskBasedThread() = default;

int CTarskBasedThread::RunExecute() noexcept
{
    int exitCode = Guarded(TARSK_HERE, -1, [this] { return Execute(); });
    m_threadException.Copy(GetTarskException());
    ReleaseTarskException();
    return exitCode;
}

bool CTarskBasedThread::Wait(unsigned ms) { return m_thread.Wait(ms); }

}  // namespace TarskBased
