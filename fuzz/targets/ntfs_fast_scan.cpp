// The input as a whole NTFS volume scanned by the NTFS fast scan: the MFT
// pass (log pages included), the folder tree and the end of the driver.
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FuzzDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"

using namespace NORV;

namespace {

// Carries the scan's progress; never started.
class CIdleTask : public CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> volume(data, data + size);
    const unsigned long long sectors = volume.size() / 512;
    CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::move(volume));
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!fs || !dataManager) return 0;
    CDRRefPtr<CDRTaskCtrl> task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleTask);
    CDRRefPtr<IDRFileSystemDrv> driver =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvNtfs(fs.Get(), dataManager.Get(), task.Get()));
    if (!driver) return 0;
    driver->StartScan();
    driver->Rebuild();
    driver->EndRebuild();
    return 0;
}
