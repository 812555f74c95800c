/*
 * Opens a volume as the file system its boot sector names, runs a scanner's task over it to
 * completion and hands the results to the result reader. ScanVolumeImage chains these steps for
 * raw input. It pads the input to whole sectors, builds an in-memory device, reads the first
 * sector as the boot sector and scans.
 */
#include "VolumeScan.h"

#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FuzzDevice.h"
#include "ResultReads.h"
#include "Scaner/IDRScanner.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

CDRRefPtr<IDRFileSystem> OpenVolume(IDRDevice& device, uint64_t first, uint64_t end, const uint8_t* boot,
                                    unsigned bytesPerSector)
{
    const int partitionType = GetFileSystemTypeFromBoot(-1, first, bytesPerSector, boot);
    // A boot-sector type of zero or less, or one that maps to no file system, falls to
    // kFileSystemUnknown.
    const int code = partitionType > 0 ? GetFileSystemFromPartitionType(partitionType) : 0;
    const unsigned long long type =
        code > 0 ? static_cast<unsigned long long>(code) : static_cast<unsigned long long>(kFileSystemUnknown);
    // A copy with spare zeros, as the registry hands boot images over.
    std::vector<uint8_t> image(boot, boot + bytesPerSector);
    // Since bytesPerSector bytes are copied from boot, boot must hold at least that many.
    image.resize(image.size() + 16, 0);
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystem(type, &device, nullptr, first, end, first, image.data(), static_cast<int>(bytesPerSector)));
}

CDRRefPtr<IDRDataManager> ScanVolume(IDRDevice& device, IDRFileSystem& fileSystem, int scanType)
{
    const CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(&device));
    if (!scanner) return nullptr;
    const CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(scanType, &fileSystem));
    if (!task) return nullptr;
    // Waiting without a limit means the task has finished before the data interface is fetched.
    task->StartTask();
    task->Wait(kTarskInfinite);
    const CDRRefPtr<IDRUnknown> data = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetDataInterface());
    // Share takes a reference of its own, so the manager is not left to the IDRUnknown reference
    // that ends on return.
    return CDRRefPtr<IDRDataManager>::Share(
        data ? static_cast<IDRDataManager*>(data->GetInterface(kIDRDataManagerInterface)) : nullptr);
}

void ScanAndReadResults(IDRDevice& device, IDRFileSystem& fileSystem, int scanType)
{
    const CDRRefPtr<IDRDataManager> data = ScanVolume(device, fileSystem, scanType);
    if (data) ReadResultFiles(*data, ScanFileSystemOf(*data, &fileSystem));
}

void ScanVolumeImage(const uint8_t* data, size_t size, int scanType)
{
    std::vector<uint8_t> bytes = WholeSectors(data, size);
    // Empty input gives no sector and hence no boot sector to read.
    if (bytes.empty()) return;
    // The boot copy is taken before the bytes are moved into the device.
    const std::vector<uint8_t> boot(bytes.begin(), bytes.begin() + 512);
    const uint64_t sectors = bytes.size() / 512;
    const CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::move(bytes));
    const CDRRefPtr<IDRFileSystem> volume = OpenVolume(*device, 0, sectors, boot.data(), 512);
    if (volume) ScanAndReadResults(*device, *volume, scanType);
}
