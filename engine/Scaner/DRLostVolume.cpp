/*
 * Shared steps of the lost-volume tests: the device's sector size and length, walking a node
 * group, a given FAT32 layout, and turning a placed volume into a driver. MakeLostVolumeDrv checks
 * the device and the place first, then fills a partition record from the device description and
 * the place, marks it rebuilt, and makes the file system over the place's own boot bytes before
 * the driver that gets the caller's mode.
 */
#include "Scaner/DRLostVolume.h"

#include <cstring>

#include "ByteSpan.h"
#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/IDRDevice.h"
#include "Fat32BootView.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "devicemac/tagDevice_Information.h"

namespace NORV {

namespace {

constexpr size_t kBootBytes = 512;

// The partition record of a rebuilt volume: the disk as the device record
// describes it, then the volume's own place.
tagPartition_Information PartitionRecord(IDRDevice& device, const tagLostVolumePlace& place)
{
    tagPartition_Information record;
    // Zeroed whole, so without a device description bytesPerSector stays 0 and so do both byte
    // figures below.
    std::memset(&record, 0, sizeof(record));
    tagDevice_Information disk{};
    if (device.GetDeviceInfoStruct(&disk)) {
        record.diskNumber = disk.diskNumber;
        record.driveType = static_cast<int16_t>(disk.driveType);
        record.heads = disk.heads;
        record.sectorsPerTrack = disk.sectorsPerTrack;
        record.bytesPerSector = disk.bytesPerSector;
        record.cylinders = static_cast<uint64_t>(disk.cylinders);
        static_assert(sizeof(record.deviceGuid) == sizeof(disk.reserved2), "the 24 bytes after the cylinders");
        std::memcpy(record.deviceGuid, disk.reserved2, sizeof(record.deviceGuid));
        // At most sizeof(volumeId) - 1 characters are copied, so the zeroed record keeps volumeId
        // terminated even when the device's string is longer.
        std::memcpy(record.volumeId, disk.deviceGuid, strnlen(disk.deviceGuid, sizeof(record.volumeId) - 1));
    }
    record.fileSystemType = static_cast<int64_t>(place.fileSystemType);
    record.startSector = place.startSector;
    record.bootSector = place.startSector;
    record.sectorCount = place.sectorCount;
    // Placeable volumes end within the device, so neither product wraps.
    record.startOffset = place.startSector * record.bytesPerSector;
    record.size = place.sectorCount * record.bytesPerSector;
    return record;
}

}  // namespace

// Example: 4096 passes, while 520, 0 and any negative size fail.
bool IsLostVolumeSectorSize(long long bytesPerSector) { return bytesPerSector > 0 && bytesPerSector % 512 == 0; }

bool ReadLostVolumeDevice(IDRDevice* device, unsigned int& bytesPerSector, unsigned long long& sectors)
{
    tagDevice_Information disk{};
    // A negative size is refused here, before the cast below would turn it into a huge count.
    if (!device || !device->GetDeviceInfoStruct(&disk) || !IsLostVolumeSectorSize(disk.bytesPerSector) ||
        disk.size < 0) {
        return false;
    }
    bytesPerSector = disk.bytesPerSector;
    // A trailing partial sector is dropped: 1,000,000 bytes of 512-byte sectors give 1953 sectors.
    sectors = static_cast<unsigned long long>(disk.size) / disk.bytesPerSector;
    return true;
}

CDRRefPtr<IDRFileNode> HeadNodeOf(IDRFileNodeList& group) { return CDRRefPtr<IDRFileNode>::Adopt(group.GetHeadNode()); }

CDRRefPtr<IDRFileNode> NodeAfter(IDRFileNodeList& group, IDRFileNode* node)
{
    // A null node gives an empty pointer, so a walk from HeadNodeOf ends when either call yields
    // nothing.
    return node ? CDRRefPtr<IDRFileNode>::Adopt(group.GetNextNode(node)) : CDRRefPtr<IDRFileNode>();
}

std::optional<tagGivenFat32Layout> ReadGivenFat32Layout(IDRFileSystem& fileSystem, uint64_t startSector)
{
    uint8_t bpb[CFat32BootView::kBlockBytes] = {};
    fileSystem.GetBpb(bpb, sizeof(bpb));
    const std::optional<CFat32BootView> view = CFat32BootView::FromBlock(ByteSpan(bpb, sizeof(bpb)));
    if (!view) return std::nullopt;
    tagGivenFat32Layout layout;
    layout.fatCount = view->FatCount();
    layout.sectorsPerCluster = view->SectorsPerCluster();
    layout.reservedSectors = view->ReservedSectors();
    // Example: a boot sector at 2048 with 32 reserved sectors puts the first table at 2080.
    layout.fatSector = startSector + view->ReservedSectors();
    layout.firstDataSector = fileSystem.GetSectorOfFirstCluser(2);
    layout.sectorsPerFat = view->SectorsPerFat();
    return layout;
}

bool IsLostVolumePlaceable(const tagLostVolumePlace& place, unsigned long long deviceSectors)
{
    // The order keeps deviceSectors - startSector from wrapping: start 2048 with 1000 sectors on a
    // 4000-sector device gives 1000 <= 1952 and passes, while start 4000 fails before the
    // subtraction.
    return place.boot.size() == kBootBytes && place.sectorCount != 0 && place.startSector <= place.lowestNodeSector &&
           place.startSector < deviceSectors && place.sectorCount <= deviceSectors - place.startSector;
}

IDRFileSystemDrv* MakeLostVolumeDrv(const tagLostVolumePlace& place, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode)
{
    unsigned int bytesPerSector = 0;
    unsigned long long deviceSectors = 0;
    if (!dataManager || !task || !ReadLostVolumeDevice(device, bytesPerSector, deviceSectors) ||
        !IsLostVolumePlaceable(place, deviceSectors)) {
        return nullptr;
    }
    CDRInformation store;
    tagPartition_Information record = PartitionRecord(*device, place);
    store.SetCustomInfo(&record, sizeof(record));
    // The boot sector is written here, not read: no check may look for it on the disk.
    store.AddNode(kPartitionInfoRebuilt, 1LL);
    // One past the last sector; placeability keeps it at or below the device's length.
    const unsigned long long end = place.startSector + place.sectorCount;
    // A copy is handed over because the factory takes a writable pointer and place is const.
    std::vector<uint8_t> boot = place.boot;
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystem(place.fileSystemType, device, &store, place.startSector, end, place.startSector, boot.data(),
                         static_cast<int>(boot.size())));
    if (!fileSystem) return nullptr;
    IDRFileSystemDrv* driver = CreateFileSystemDrv(static_cast<int>(place.fileSystemType), fileSystem.Get(),
                                                   dataManager, task, place.startSector, end);
    // The mode is cast straight to the driver's mode type; when the factory refuses, null is
    // returned with no mode set.
    if (driver) driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(mode));
    return driver;
}

}  // namespace NORV
