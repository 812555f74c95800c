// The entry points of the built-in drivers, as the registry's table names
// them. Each driver defines its own in Scaner/DRFileSystemDrv<Type>.cpp.
#pragma once

#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNodeList;
class IDRFileSystem;
class IDRTaskCtrl;

// Create functions: a new driver over the three objects, handed out as its
// IDRFileSystemDrv part with one reference; null with the failure recorded.
extern "C" IDRFileSystemDrv* CreateFileSystemDrvNtfs(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                     IDRTaskCtrl* task);
extern "C" IDRFileSystemDrv* CreateFileSystemDrvExfat(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task);
extern "C" IDRFileSystemDrv* CreateFileSystemDrvFat32(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task);
extern "C" IDRFileSystemDrv* CreateFileSystemDrvApfs(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                     IDRTaskCtrl* task);
extern "C" IDRFileSystemDrv* CreateFileSystemDrvRaw(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                    IDRTaskCtrl* task);

// Lost-volume test functions (FileSystemDrvTestFunc in Scaner/IDRFileSystemDrvMgr.h).
extern "C" IDRFileSystemDrv* TestFileSystemDrvNtfs(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                   IDRDataManager* dataManager, IDRTaskCtrl* task, int mode);
extern "C" IDRFileSystemDrv* TestFileSystemDrvExfat(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                    IDRDataManager* dataManager, IDRTaskCtrl* task, int mode);
extern "C" IDRFileSystemDrv* TestFileSystemDrvFat32(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                    IDRDataManager* dataManager, IDRTaskCtrl* task, int mode);

}  // namespace NORV
