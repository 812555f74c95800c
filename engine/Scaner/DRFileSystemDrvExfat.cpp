// Entry points of the exFAT driver and of its lost-volume test. Until the driver
// is built, no exFAT volume gets a driver and no carved group is taken for one.
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvExfat(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*)
{
    return nullptr;
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvExfat(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
