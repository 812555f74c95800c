/*
 * Starts the held thread in the base constructor, bound to RunExecute. Execute() is virtual, so
 * Resume() must be called only after the derived object is fully built.
 */
#include "VelmoraBasedThread.h"

#include "VelmoraBasedCheck.h"

namespace VelmoraBased {

CVelmoraBasedThread::CVelmoraBasedThread() : m_thread([this] { return RunExecute(); })
{
    VELMORA_CHECK(m_thread.Start());
}

CVelmoraBasedThread::~CVelmoraBasedThread() = default;

int CVelmoraBasedThread::RunExecute() noexcept
{
    try {
        return Execute();
    } catch (...) {
        return -1;
    }
}

bool CVelmoraBasedThread::Wait(unsigned ms) { return m_thread.Wait(ms); }

}  // namespace VelmoraBased
