// Entry points of the NTFS driver and of its lost-volume test. The test is
// not built yet: no carved group is taken for a lost NTFS volume.
#include "Scaner/CDRNtfsFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvNtfs(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                     IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRNtfsFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvNtfs(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
