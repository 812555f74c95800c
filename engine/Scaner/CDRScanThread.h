// The scan task: its thread builds one scan orchestrator over the scanned file
// system and runs it to its end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRScanProgress.h"
#include "Scaner/CDRScanner.h"

namespace NORV {

class CDRScanThread : public CDRTaskCtrl {
public:
    // Held until StartTask; each non-null argument is held with a reference.
    CDRScanThread(CDRScanner* scanner, IDRFileSystem* fileSystem, IDRDataManager* dataManager);
    ~CDRScanThread() override;

    void* GetDataPtr(const char*) override { return nullptr; }
    bool IsFinished() const { return m_finished; }

    // Each control also wakes a scan that waits out a pause.
    bool ForceExitTask() override;
    bool StopTask() override;
    bool PauseTask() override;
    bool ResumeTask() override;
    // Blocks while the task is paused (2); the scan reads its state afterwards.
    void WaitWhilePaused();

    // The count and left a caller reads are the whole scan's, in bytes of
    // its plan, once the scan has planned its passes; the walks' own counts
    // go into the plan as well as into the task's figures.
    double GetProgress(TASK_PROGRESS_INFO* info) override;
    void SetTaskCount(unsigned long long count) override;
    void SetTaskLeft(unsigned long long left) override;
    CDRScanProgress& WholeScan() { return m_wholeScan; }

protected:
    // -1 (failed) without file system or data manager, or when the scan cannot
    // start; otherwise the task ends finished (3) however the scan ended.
    int Execute() override;

private:
    void WakePaused();

    CDRRefPtr<CDRScanner> m_scanner;
    std::atomic<bool> m_finished{false};
    CDRRefPtr<IDRFileSystem> m_fileSystem;
    CDRRefPtr<IDRDataManager> m_dataManager;
    std::mutex m_pauseLock;
    std::condition_variable m_pauseChanged;
    CDRScanProgress m_wholeScan;
};

}  // namespace NORV
