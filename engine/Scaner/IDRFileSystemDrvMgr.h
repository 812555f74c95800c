// The driver registry: maps a file-system type code to the create function of
// its driver and, for the types that can be found as lost volumes, to a test
// function that decides whether a group of carved structures makes one.
//
// How a driver registers: its entry points are declared in
// Scaner/DRFileSystemDrvEntries.h and defined in its own file
// Scaner/DRFileSystemDrv<Type>.cpp (the create function is
// `return MakeFileSystemDrv<CDRMyFastScan>(TARSK_HERE, fileSystem, dataManager, task);`).
// The registry's table of built-in rows (CDRFileSystemDrvMgr.cpp) names those
// entry points once per type code; no code is ever loaded by a path.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"
#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNodeList;
class IDRFileSystem;
class IDRTaskCtrl;

// A new driver with one reference, or null. start and end (device bytes, end
// exclusive) are for drivers of a range; the built-in drivers take their
// range from the file system.
using FileSystemDrvCreateFunc = IDRFileSystemDrv* (*)(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task, unsigned long long start,
                                                      unsigned long long end);
// Whether a group of carved structure nodes forms a lost volume of the type:
// its driver with one reference (`given` with a reference added, or a new
// one), or null. `given` may be null; mode is GetFileSystemDrvMode of the
// group's test category.
using FileSystemDrvTestFunc = IDRFileSystemDrv* (*)(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                    IDRDataManager* dataManager, IDRTaskCtrl* task, int mode);

// One registration.
struct FILE_SYSTEM_DRV_FUNC {
    FileSystemDrvCreateFunc create = nullptr;
    FileSystemDrvTestFunc test = nullptr;  // null for types that cannot be tested
};

class IDRFileSystemDrvMgr : public IDRUnknown {
public:
    // Registers a type, or replaces the functions of a registered one.
    // 0, or -1 without a create function (nothing changes then).
    virtual int RegisterFileSystem(unsigned long long type, FileSystemDrvCreateFunc create,
                                   FileSystemDrvTestFunc test) = 0;
    // The functions of a type (widened with its sign), or null.
    virtual FileSystemDrvCreateFunc GetFileSystemDrvCreateFunc(int type) = 0;
    virtual FileSystemDrvTestFunc GetFileSystemDrvTestFunc(int type) = 0;
    // With `types` null or `capacity` below the number of registrations:
    // that number, nothing written. Otherwise every registered type is
    // written and 0 returned.
    virtual int GetAllRegisterFileSystems(unsigned long long* types, int capacity) = 0;

protected:
    ~IDRFileSystemDrvMgr() override = default;
};

// The process-wide registry with one reference added (the caller releases
// it), filled on first use; null with the failure recorded.
extern "C" IDRFileSystemDrvMgr* GetFileSystemDrvMgr();
// A new driver of `type` through the registry, one reference; null when the
// type has no create function or the driver cannot be made.
extern "C" IDRFileSystemDrv* CreateFileSystemDrv(int type, IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                 IDRTaskCtrl* task, unsigned long long start, unsigned long long end);
// The mode bits a lost-volume test category hands to its test function;
// 0 outside categories 0 to 13.
extern "C" int GetFileSystemDrvMode(int index);

// The mode bits per test category, indexed by TEST_FILE_SYSTEM_DRV_INDEX.
extern const int g_testFileSystemDrvMode[kTestFileSystemDrvIndexCount];

}  // namespace NORV
