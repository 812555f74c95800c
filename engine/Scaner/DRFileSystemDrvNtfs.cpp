// Entry points of the NTFS driver and of its lost-volume test. Until the driver
// is built, no NTFS volume gets a driver and no carved group is taken for one.
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvNtfs(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*)
{
    return nullptr;
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvNtfs(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
