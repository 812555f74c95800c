// Entry point of the APFS driver. Until the driver is built, no APFS volume
// gets a driver.
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvApfs(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*)
{
    return nullptr;
}

}  // namespace NORV
