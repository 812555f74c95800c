// Entry point of the raw range driver.
#include "Scaner/CDRRawFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvRaw(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                    IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRRawFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

}  // namespace NORV
