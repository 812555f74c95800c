#include "Scaner/CDRScanThread.h"

#include "Scaner/CDRDeepScan.h"
#include "Scaner/CDRScanner.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

CDRScanThread::CDRScanThread(CDRScanner* scanner, IDRFileSystem* fileSystem, IDRDataManager* dataManager)
    : m_scanner(CDRRefPtr<CDRScanner>::Share(scanner)),
      m_fileSystem(CDRRefPtr<IDRFileSystem>::Share(fileSystem)),
      m_dataManager(CDRRefPtr<IDRDataManager>::Share(dataManager))
{
}

CDRScanThread::~CDRScanThread()
{
    // The body reads the members below: it must have returned before they go.
    BeforeDestroy();
}

bool CDRScanThread::ForceExitTask()
{
    CDRTaskCtrl::ForceExitTask();
    WakePaused();
    return true;
}

bool CDRScanThread::StopTask()
{
    CDRTaskCtrl::StopTask();
    WakePaused();
    return true;
}

bool CDRScanThread::PauseTask()
{
    CDRTaskCtrl::PauseTask();
    WakePaused();
    return true;
}

bool CDRScanThread::ResumeTask()
{
    CDRTaskCtrl::ResumeTask();
    WakePaused();
    return true;
}

void CDRScanThread::WakePaused()
{
    // Taken so that a scan between its state test and its wait cannot miss the change.
    {
        std::lock_guard<std::mutex> lock(m_pauseLock);
    }
    m_pauseChanged.notify_all();
}

void CDRScanThread::WaitWhilePaused()
{
    std::unique_lock<std::mutex> lock(m_pauseLock);
    m_pauseChanged.wait(lock, [this] { return GetState() != kTaskPaused; });
}

double CDRScanThread::GetProgress(TASK_PROGRESS_INFO* info)
{
    const double fraction = CDRTaskCtrl::GetProgress(info);
    const CDRScanProgress::tagFigures figures = m_wholeScan.Figures();
    if (!info || figures.total == 0) return fraction;
    info->count = figures.total;
    info->left = figures.total - figures.done;
    return static_cast<double>(figures.done) / static_cast<double>(figures.total);
}

void CDRScanThread::SetTaskCount(unsigned long long count)
{
    CDRTaskCtrl::SetTaskCount(count);
    m_wholeScan.SetWalkCount(count);
}

void CDRScanThread::SetTaskLeft(unsigned long long left)
{
    CDRTaskCtrl::SetTaskLeft(left);
    m_wholeScan.SetWalkLeft(left);
}

int CDRScanThread::Execute()
{
    if (!m_fileSystem || !m_dataManager) return -1;
    const int scanType = m_scanner ? m_scanner->GetScanType() : kScanTypeFull;
    IDRTaskCtrl* self = this;
    CDRRefPtr<CDRDeepScan> scan =
        CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_fileSystem.Get(), m_dataManager.Get(), self, scanType));
    // A scan that could not start must not read as finished over stale results.
    if (scan->StartScan() < 0) return -1;
    // A scan that ran to its end is whole only if its disk still answers:
    // its last reads may have failed where no reader looked.
    const int state = GetState();
    if (state != kTaskStopRequested && state != kTaskForcedExit) {
        const CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(scan->GetFileHandle());
        if (handle) handle->AnswersAtEnd();
    }
    m_finished = true;
    SetState(kTaskFinished);
    return 0;
}

}  // namespace NORV
