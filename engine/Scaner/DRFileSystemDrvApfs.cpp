// Entry point of the APFS driver.
#include "Scaner/CDRApfsFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvApfs(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                     IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRApfsFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

}  // namespace NORV
