// Entry points of the NTFS driver and of its lost-volume test.
#include "Scaner/CDRNtfsFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/DRLostNtfsVolume.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvNtfs(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                     IDRTaskCtrl* task)
{
    // This is built the same way as the FAT32 and raw drivers, with CDRNtfsFastScan as the driver
    // type.
    return MakeFileSystemDrv<CDRNtfsFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvNtfs(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                                   IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    // As in the FAT32 entry point, Guarded receives nullptr as the fallback result and runs the
    // NTFS test inside a lambda that captures the arguments by reference.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemDrv*>(nullptr),
                               [&] { return TestNtfsVolume(group, given, device, dataManager, task, mode); });
}

}  // namespace NORV
