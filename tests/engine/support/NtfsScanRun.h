// The NTFS fast scan of a device as a test drives it: file system, data
// manager, an idle scan task and the driver, and the tree it filed read
// back as paths.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/IDRFileSystemDrv.h"

// A task that is never started: it only carries a scan's progress.
class CIdleScanTask : public NORV::CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

struct tagScannedItem {
    long long id = -1;
    bool folder = false;
    bool deleted = false;
    bool unknownName = false;
    uint64_t size = 0;
    NORV::CDRRefPtr<NORV::IDRFileInfo> record;
};

// Every item below `root` by its path ("/a/b"); an unnamed folder is an
// empty component, a second item of one path gets " #2" appended.
std::map<std::string, tagScannedItem> ItemsBelow(NORV::IDRDataManager& dataManager, long long root);

struct tagNtfsScanRun {
    NORV::CDRRefPtr<NORV::IDRDevice> device;
    NORV::CDRRefPtr<NORV::IDRFileSystem> fileSystem;
    NORV::CDRRefPtr<NORV::IDRDataManager> dataManager;
    NORV::CDRRefPtr<NORV::CDRTaskCtrl> task;
    NORV::CDRRefPtr<NORV::IDRFileSystemDrv> driver;
    int startScan = -2;
    int rebuild = -2;

    // ItemsBelow the driver's root item.
    std::map<std::string, tagScannedItem> Items() const;
    // The item's data through its file system's stream; "<no stream>" when
    // there is none.
    std::string Data(const tagScannedItem& item) const;
};

// The driver over an NTFS file system of the device's first `sectors`
// sectors; nothing run yet.
tagNtfsScanRun MakeNtfsScan(NORV::CDRRefPtr<NORV::IDRDevice> device, uint64_t sectors);
// The same after StartScan and Rebuild.
tagNtfsScanRun RunNtfsFastScan(NORV::CDRRefPtr<NORV::IDRDevice> device, uint64_t sectors);
