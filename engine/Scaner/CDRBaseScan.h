// The common base of the scan orchestrator and of every file-system driver:
// it holds the scanned file system, the device's data manager and the scan's
// task, and answers the questions about the device that all of them ask.
#pragma once

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

class CDRTaskCtrl;
class IDRDevice;
class IDRFileHandle;

class CDRBaseScan : public CDRReference {
public:
    // Takes one reference to each non-null argument.
    CDRBaseScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRBaseScan() override;

    // 0 in every scan built into the engine.
    virtual int GetCluserScanFlag(unsigned long long cluster);

    // The file system's device as IDRDevice, one reference; null.
    IDRDevice* GetDevice();
    // The device's file handle, one reference; null.
    IDRFileHandle* GetFileHandle();
    // The largest size a found file may have: the file system's size (sector
    // count x bytes per sector), or with `wholeDevice` the device's size when
    // its file handle is there; 0 without a file system.
    unsigned long long GetMaxFileSize(bool wholeDevice);

protected:
    // The scan's task as the engine's task class, borrowed; null when there is
    // none or it is another implementation (progress then goes nowhere).
    CDRTaskCtrl* GetScanTask() const;

    const CDRRefPtr<IDRFileSystem> m_fileSystem;
    const CDRRefPtr<IDRDataManager> m_dataManager;
    const CDRRefPtr<IDRTaskCtrl> m_task;
};

// Live scans and drivers.
extern "C" int GetFileSystemDrvNum();

}  // namespace NORV
