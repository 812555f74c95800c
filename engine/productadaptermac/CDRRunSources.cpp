#include "productadaptermac/CDRRunSources.h"

#include <climits>
#include <optional>

#include "blockio/BlockIo.h"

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
        if (run.handle.Get() == handle) Keep(run, *run.handle, read);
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
    if (run.handle->GetReadInfo(&read) == 0) Keep(run, *run.handle, read);
}

void CDRRunSources::Keep(tagRun& run, IDRFileHandle& handle, const tagFILE_HANDLE_READ_INFO& read)
{
    if (read.sourceShrank == 0 || run.loss != eSourceLoss::None) return;
    const eSourceLoss cause = SourceLossOfCode(read.lossCause);
    // An image short before the run lost nothing while it was read, but its
    // tail was never there to scan: the run is not whole all the same.
    if (cause == eSourceLoss::ImageCut && !CutWhileRead(handle, read)) {
        run.loss = eSourceLoss::ImageShort;
        return;
    }
    run.loss =
        cause == eSourceLoss::StoppedAnswering || cause == eSourceLoss::ImageCut ? cause : eSourceLoss::Disconnected;
}

bool CDRRunSources::CutWhileRead(IDRFileHandle& handle, const tagFILE_HANDLE_READ_INFO& read)
{
    // The record's size is the image's as the run began; one that cannot be
    // measured now is taken as cut.
    const CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(handle.GetHandle());
    const long long descriptor = holder ? holder->GetHandle() : -1;
    if (descriptor < 0 || descriptor > INT_MAX || read.size <= 0) return true;
    const std::optional<uint64_t> now = blockio::DeviceSize(static_cast<int>(descriptor));
    return !now || *now < static_cast<uint64_t>(read.size);
}

}  // namespace NORV
