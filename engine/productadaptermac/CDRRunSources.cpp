#include "productadaptermac/CDRRunSources.h"

namespace NORV {

void CDRRunSources::Begin(eRun run, const CDRRefPtr<IDRFileHandle>& handle)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_runs[static_cast<int>(run)] = tagRun{handle, eSourceLoss::None};
}

void CDRRunSources::Note(const IDRFileHandle* handle, const tagFILE_HANDLE_READ_INFO& read)
{
    if (read.sourceShrank == 0 || !handle) return;
    const std::lock_guard<std::mutex> hold(m_lock);
    for (tagRun& run : m_runs)
        if (run.handle.Get() == handle) Keep(run, read);
}

void CDRRunSources::Settle(eRun run)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    tagRun& settled = m_runs[static_cast<int>(run)];
    Look(settled);
    settled.handle = nullptr;
}

eSourceLoss CDRRunSources::Loss(eRun run)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    tagRun& asked = m_runs[static_cast<int>(run)];
    Look(asked);
    return asked.loss;
}

void CDRRunSources::Look(tagRun& run)
{
    if (!run.handle) return;
    tagFILE_HANDLE_READ_INFO read{};
    if (run.handle->GetReadInfo(&read) == 0) Keep(run, read);
}

void CDRRunSources::Keep(tagRun& run, const tagFILE_HANDLE_READ_INFO& read)
{
    if (read.sourceShrank == 0 || run.loss != eSourceLoss::None) return;
    const auto cause = static_cast<eSourceLoss>(read.lossCause);
    run.loss =
        cause == eSourceLoss::StoppedAnswering || cause == eSourceLoss::ImageCut ? cause : eSourceLoss::Disconnected;
}

}  // namespace NORV
