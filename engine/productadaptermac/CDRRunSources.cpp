#include "productadaptermac/CDRRunSources.h"

namespace NORV {

void CDRRunSources::Begin(eRun run, const CDRRefPtr<IDRFileHandle>& handle)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_runs[static_cast<int>(run)] = tagRun{handle, false};
}

void CDRRunSources::Note(const IDRFileHandle* handle, bool lost)
{
    if (!lost || !handle) return;
    const std::lock_guard<std::mutex> hold(m_lock);
    for (tagRun& run : m_runs)
        if (run.handle.Get() == handle) run.lost = true;
}

void CDRRunSources::Settle(eRun run)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    tagRun& settled = m_runs[static_cast<int>(run)];
    Look(settled);
    settled.handle = nullptr;
}

bool CDRRunSources::Lost(eRun run)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    tagRun& asked = m_runs[static_cast<int>(run)];
    Look(asked);
    return asked.lost;
}

void CDRRunSources::Look(tagRun& run)
{
    if (!run.handle) return;
    tagFILE_HANDLE_READ_INFO read{};
    if (run.handle->GetReadInfo(&read) == 0 && read.sourceShrank != 0) run.lost = true;
}

}  // namespace NORV
