// The input as a whole exFAT volume, fast-scanned as a listed volume is: the
// folder walk from the root into a data manager, then the end of the rebuild.
#include "DataManager/IDRDataManager.h"
#include "FastScanHarness.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "FuzzDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> volume(data, data + size);
    const unsigned long long sectors = volume.size() / 512;
    CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::move(volume));
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
    CDRRefPtr<IDRDataManager> manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!fs || !manager) return 0;
    CDRRefPtr<CHandTask> task = MakeHandTask(kTaskRunning);
    CDRRefPtr<IDRFileSystemDrv> driver =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvExfat(fs.Get(), manager.Get(), task.Get()));
    if (!driver) return 0;
    driver->StartScan();
    driver->EndRebuild();
    return 0;
}
