/*
 * Follows one engine task through the scan driver. A QTimer set to the page's period calls
 * LookNow. LookNow reads the task into an EngineProgress and emits signalProgress while the task
 * runs; once it has ended, LookNow stops the timer and emits signalEnded. The static Read,
 * IsRunning, Request and WaitForEnd serve callers that hold no poller, and each maps the task to
 * its engine thread kind. Read chooses how to fill the value by task: rename and recovery have
 * counters of their own, a listing gives only its running flag, and the scan and partition search
 * share the progress record.
 */
#include "CEngineTaskPoller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ProductAdapter/DRProgressRecords.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Recovery, and any value outside the listed ones, falls through to the recover thread.
E_THREAD_TYPE ThreadOf(eEngineTask task)
{
    switch (task) {
    case eEngineTask::Scan: return kThreadScan;
    case eEngineTask::Rename: return kThreadRename;
    case eEngineTask::PartitionSearch: return kThreadFindPartition;
    case eEngineTask::Listing: return kThreadListing;
    case eEngineTask::Recovery: break;
    }
    return kThreadRecover;
}

// ForceExit, and any value outside the listed ones, falls through to force exit.
E_THREAD_STATE StateOf(eTaskRequest request)
{
    switch (request) {
    case eTaskRequest::Pause: return kThreadStatePause;
    case eTaskRequest::Resume: return kThreadStateResume;
    case eTaskRequest::Stop: return kThreadStateStop;
    case eTaskRequest::Exit: return kThreadStateExit;
    case eTaskRequest::ForceExit: break;
    }
    return kThreadStateForceExit;
}

// Any state other than not-running counts as running, so a paused or stopping task still reads as
// running.
bool Running(IDataRecoveryScanDriver* driver, eEngineTask task)
{
    return driver->GetTaskState(ThreadOf(task)) != kThreadStateNotRunning;
}

// The scan and the partition search share the progress record.
EngineProgress ReadProgressRecord(IDataRecoveryScanDriver* driver, eEngineTask task)
{
    tagProgessInfo info;
    driver->GetProgressInfo(info);
    EngineProgress progress;
    progress.running = Running(driver, task);
    progress.rebuilding = info.kind == kProgressRebuilding;
    // The counts are marked as known once either of them is nonzero; while both are zero they read
    // as unknown.
    progress.foundKnown = info.firstResult != 0 || info.secondResult != 0;
    progress.foundFiles = info.firstResult;
    progress.foundBytes = info.secondResult;
    progress.done = info.done;
    progress.total = info.totalShown;
    progress.left = info.leftShown;
    // A left count above the total would wrap; it reads as nothing built.
    progress.rebuildTotal = info.rebuildTotal;
    // For example, a total of 10 with 4 left gives 6 rebuilt, while 12 left gives 0.
    progress.rebuilt = info.rebuildTotal >= info.rebuildLeft ? info.rebuildTotal - info.rebuildLeft : 0;
    progress.statusText = QString::fromUtf8(info.statusText);
    return progress;
}

EngineProgress ReadRename(IDataRecoveryScanDriver* driver)
{
    EngineProgress progress;
    progress.done = driver->GetRenameCompletedFiles();
    progress.running = Running(driver, eEngineTask::Rename);
    // The total is asked for only while the rename runs. Left is clamped at zero: a total of 100
    // with 30 done gives 70, and done above the total gives 0.
    if (progress.running) progress.total = driver->GetNeedRenameFiles();
    progress.left = progress.total > progress.done ? progress.total - progress.done : 0;
    return progress;
}

// The state is read first: a task found ended has recorded all its outcomes,
// so a page reading them after this value never misses the last ones.
EngineProgress ReadRecovery(IDataRecoveryScanDriver* driver)
{
    EngineProgress progress;
    progress.running = Running(driver, eEngineTask::Recovery);
    // An ended recovery returns only its running flag, with no counts read.
    if (!progress.running) return progress;
    unsigned long long total = 0;
    unsigned long long left = 0;
    driver->GetRecoverProgress(total, left);
    progress.total = total;
    // Left is capped at the total, so done cannot wrap: a total of 50 with 60 left gives 50 left
    // and 0 done.
    progress.left = std::min(left, total);
    progress.done = total - progress.left;
    return progress;
}

}  // namespace

CEngineTaskPoller::CEngineTaskPoller(eEngineTask task, int periodMs, QObject* parent)
    : QObject(parent), m_task(task), m_timer(this)
{
    // Registering the type lets EngineProgress travel through queued signal connections.
    qRegisterMetaType<EngineProgress>();
    m_timer.setInterval(periodMs);
    // The timer is only armed here; nothing is read until start() or LookNow is called.
    connect(&m_timer, &QTimer::timeout, this, &CEngineTaskPoller::LookNow);
}

void CEngineTaskPoller::start() { m_timer.start(); }

void CEngineTaskPoller::stop() { m_timer.stop(); }

bool CEngineTaskPoller::isActive() const { return m_timer.isActive(); }

void CEngineTaskPoller::LookNow()
{
    const EngineProgress progress = Read(m_task);
    if (progress.running) {
        emit signalProgress(progress);
        return;
    }
    // The timer stops before signalEnded, so a handler sees the poller inactive, and the end is
    // emitted once unless start is called again.
    m_timer.stop();
    emit signalEnded(progress);
}

EngineProgress CEngineTaskPoller::Read(eEngineTask task)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    switch (task) {
    case eEngineTask::Rename: return ReadRename(driver);
    case eEngineTask::Recovery: return ReadRecovery(driver);
    case eEngineTask::Listing: {
        // A listing reports no progress, only whether it runs.
        EngineProgress progress;
        progress.running = Running(driver, task);
        return progress;
    }
    // Scan and PartitionSearch, and any other value, read the shared progress record.
    default: break;
    }
    return ReadProgressRecord(driver, task);
}

bool CEngineTaskPoller::IsRunning(eEngineTask task) { return Running(GetScanDrive(), task); }

void CEngineTaskPoller::Request(eEngineTask task, eTaskRequest request)
{
    // Only sets the engine's thread state and returns; it does not wait for the task to act on it.
    GetScanDrive()->SetTaskState(StateOf(request), ThreadOf(task));
}

// Blocks the calling thread, sleeping pollMs between reads; on the GUI thread no events are
// handled until the task has ended.
void CEngineTaskPoller::WaitForEnd(eEngineTask task, int pollMs)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    while (Running(driver, task)) std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
}
