// Entry points of the FAT32 driver and of its lost-volume test. Until the test
// is built, no carved group is taken for a FAT32 volume.
#include "Scaner/CDRFat32FastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvFat32(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRFat32FastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvFat32(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
