// What the fast-scan tests and fuzz targets share: a scan task that the test
// drives by hand (its thread never runs), one volume's scan as a test holds
// it, the file records a scan left in a data manager as paths, the bytes of a
// record's stream, and records handed over listed.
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

// A task whose state and progress the test sets; its body does nothing.
class CHandTask : public NORV::CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

NORV::CDRRefPtr<CHandTask> MakeHandTask(int state);

struct tagFiledEntry {
    NORV::CDRRefPtr<NORV::IDRFileInfo> record;
    bool deleted;
};

// One volume's fast scan as a test holds it: the image's device, the
// volume's file system, an empty data manager, a hand-driven task and the
// registry's driver of the volume's type.
struct tagVolumeScan {
    NORV::CDRRefPtr<NORV::IDRDevice> device;
    NORV::CDRRefPtr<NORV::IDRFileSystem> fileSystem;
    NORV::CDRRefPtr<NORV::IDRDataManager> manager;
    NORV::CDRRefPtr<CHandTask> task;
    NORV::CDRRefPtr<NORV::IDRFileSystemDrv> driver;

    // The records below the driver's volume record.
    std::map<std::string, tagFiledEntry> Tree();
};

// The scan of a volume of `type` that `create` makes over the image's first
// `sectors` 512-byte sectors, its task in `taskState`; nothing run yet.
tagVolumeScan OpenVolumeScan(const std::string& image, NORV::FileSystemCreateFunc create, int type, uint64_t sectors,
                             int taskState);

std::string FiledName(NORV::IDRFileInfo& record);
// Every record below item `top` by path ("docs/inner/"; folders end with a
// slash); at most maxEntries, so a tree that loops still ends.
std::map<std::string, tagFiledEntry> FiledTree(NORV::IDRDataManager& manager, long long top, size_t maxEntries = 5000);
// The record's data as the file system reads it; empty when it has no stream.
std::string FiledBytes(NORV::IDRFileSystem& fileSystem, NORV::IDRFileInfo& record);

// Hands the driver a list as the carving phase does: "listed.txt" under the
// folder `parent` (its data id), "stray.txt" under folder 999 that no walk
// knows, an empty entry and a null one; then a null list. Returns how far the
// task's found-files count rose.
uint64_t InsertListedRecords(NORV::IDRFileSystemDrv& driver, NORV::CDRTaskCtrl& task, uint64_t parent);
