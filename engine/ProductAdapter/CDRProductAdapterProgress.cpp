// Progress of the scan, the partition search and the rebuild as the pages poll it.
#include <algorithm>
#include <cstring>

#include "Common/CDRRefPtr.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRProgressRecords.h"

namespace NORV {

namespace {

// Fewer units than this show as an empty bar of 10: the count is not known yet.
constexpr uint64_t kShownUnitsFloor = 10;
constexpr uint64_t kRebuildUnits = 10;
constexpr size_t kStatusTextBytes = 255;

bool HasEnded(IDRTaskCtrl* task)
{
    const int state = task->GetState();
    return state == kTaskFinished || state == kTaskFailed || state == kTaskForcedExit;
}

void FillFromTask(IDRTaskCtrl* task, tagProgessInfo& info)
{
    TASK_PROGRESS_INFO progress{};
    task->GetProgress(&progress);
    info.kind = progress.step != 0 ? kProgressStepping : kProgressScanning;
    info.firstResult = progress.result0;
    info.secondResult = progress.result1;
    if (progress.count < kShownUnitsFloor) {
        info.done = 0;
        info.total = kShownUnitsFloor;
        info.totalShown = kShownUnitsFloor;
        info.leftShown = kShownUnitsFloor;
    } else if (progress.left != 0) {
        info.total = progress.count;
        info.totalShown = progress.count;
        info.leftShown = progress.left;
        if (progress.count >= progress.left) info.done = progress.count - progress.left;
    } else {
        // A task that says nothing is left has not ended yet: one unit stays.
        info.total = progress.count;
        info.totalShown = progress.count;
        info.leftShown = 1;
        info.done = progress.count - 1;
    }
    const size_t length = strnlen(progress.statDesc, std::min(sizeof(progress.statDesc), kStatusTextBytes));
    std::memcpy(info.statusText, progress.statDesc, length);
    info.statusText[length] = '\0';
}

void FillRebuild(IDRTaskCtrl* rebuild, tagProgessInfo& info)
{
    info.kind = kProgressRebuilding;
    info.rebuildTotal = kRebuildUnits;
    info.rebuildLeft = kRebuildUnits;
    if (!rebuild) return;
    TASK_PROGRESS_INFO progress{};
    rebuild->GetProgress(&progress);
    if (progress.count != 0) {
        info.totalShown = progress.count;
        info.leftShown = progress.left != 0 ? progress.left : 1;
    } else {
        info.totalShown = kRebuildUnits;
        info.leftShown = kRebuildUnits;
    }
    if (HasEnded(rebuild)) info.rebuildLeft = 0;
}

}  // namespace

int CDRProductAdapter::GetProgressInfo(tagProgessInfo& info)
{
    const CDRRefPtr<IDRTaskCtrl> scan = CDRRefPtr<IDRTaskCtrl>::Adopt(GetTask(kTaskScan));
    if (!scan) return GetScanPartitionProgressInfo(info);
    if (HasEnded(scan.Get())) {
        const CDRRefPtr<IDRTaskCtrl> rebuild = CDRRefPtr<IDRTaskCtrl>::Adopt(GetTask(kTaskRebuild));
        FillRebuild(rebuild.Get(), info);
        // The ended scan's own found figures: files it filed after the last
        // look show too, not only those the page saw while it ran.
        TASK_PROGRESS_INFO found{};
        scan->GetProgress(&found);
        info.firstResult = found.result0;
        info.secondResult = found.result1;
        return 0;
    }
    FillFromTask(scan.Get(), info);
    return 0;
}

int CDRProductAdapter::GetScanPartitionProgressInfo(tagProgessInfo& info)
{
    const CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(GetTask(kTaskScanPartition));
    if (!search) return -1;
    if (HasEnded(search.Get())) {
        // The first call after the search has ended tears it down.
        ReleaseSlot(SlotOf(kTaskScanPartition));
        m_pPartitionList = nullptr;
        m_partitionDeviceIndex = -1;
        return 0;
    }
    FillFromTask(search.Get(), info);
    return 0;
}

}  // namespace NORV
