// Entry points of the FAT32 driver and of its lost-volume test. Until the driver
// is built, no FAT32 volume gets a driver and no carved group is taken for one.
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvFat32(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*)
{
    return nullptr;
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvFat32(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
