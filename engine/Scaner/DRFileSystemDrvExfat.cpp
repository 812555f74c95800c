// Entry points of the exFAT driver and of its lost-volume test. Until the test
// is built, no carved group is taken for an exFAT volume.
#include "Scaner/CDRExfatFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {

extern "C" IDRFileSystemDrv* CreateFileSystemDrvExfat(IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                      IDRTaskCtrl* task)
{
    return MakeFileSystemDrv<CDRExfatFastScan>(TARSK_HERE, fileSystem, dataManager, task);
}

extern "C" IDRFileSystemDrv* TestFileSystemDrvExfat(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*,
                                                   IDRTaskCtrl*, int)
{
    return nullptr;
}

}  // namespace NORV
