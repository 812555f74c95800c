// The input as a whole FAT32 volume, fast-scanned as a listed volume is (the
// folder walk from the root into a data manager, then the end of the
// rebuild), and by a driver that never walks and reads the root folder at
// its end, as a volume rebuilt from carved structures does.
#include "DataManager/IDRDataManager.h"
#include "FastScanHarness.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "FuzzDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> volume(data, data + size);
    const unsigned long long sectors = volume.size() / 512;
    std::vector<uint8_t> boot(volume.begin(), volume.begin() + std::min<size_t>(volume.size(), 512));
    CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::move(volume));
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemFat32(
        kFileSystemFat32, device.Get(), nullptr, 0, sectors, 0, boot.data(), static_cast<int>(boot.size())));
    CDRRefPtr<IDRDataManager> manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!fs || !manager) return 0;
    CDRRefPtr<CHandTask> task = MakeHandTask(kTaskRunning);
    for (const bool walk : {true, false}) {
        CDRRefPtr<IDRFileSystemDrv> driver =
            CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvFat32(fs.Get(), manager.Get(), task.Get()));
        if (!driver) return 0;
        if (walk) driver->StartScan();
        driver->EndRebuild();
    }
    return 0;
}
