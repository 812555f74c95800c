/*
 * Writes an image to a file, opens it as a device and files a device record with a raw file system
 * root under it. Add then files records under that root, each naming its data by first sector and
 * size. Each constructor step returns early on failure, leaving m_volume at -1, so Ready reports
 * the failure.
 */
#include "RawImageStore.h"

#include "DiskImageTools.h"
#include "Scaner/CDRFastScan.h"

using namespace NORV;

CRawImageStore::CRawImageStore(const std::string& path, const std::string& image, unsigned long long fileSystemType,
                               unsigned long long volumeBytes)
{
    if (!WriteFileBytes(path, 0, std::vector<uint8_t>(image.begin(), image.end()))) return;
    device = OpenImageDevice(path);
    if (!device) return;
    store = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    if (!store) return;
    // A zeroed 4-byte boot image goes with the file system type into the volume description, which
    // the root keeps as its custom data.
    const uint8_t noBootImage[4] = {};
    const std::vector<uint8_t> description =
        CDRFastScan::MakeVolumeDescription(fileSystemType, 0, 0, ondisk::ByteSpan(noBootImage, sizeof(noBootImage)));
    // The first record (id 0) is the device the rebuild starts from.
    CDRRefPtr<IDRFileInfo> disk = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeDevice));
    disk->SetFileName("disk", 0);
    // Parent -1 files the disk at the top of the store.
    const long long diskId = store->Insert(-1, disk.Get());
    CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    root->SetFileName("RAW", 0);
    // A volumeBytes of 0 falls back to the image's byte count.
    root->SetFileSize(volumeBytes != 0 ? volumeBytes : image.size());
    root->SetCustomData(description.data(), static_cast<int>(description.size()));
    m_volume = store->Insert(diskId, root.Get());
}

long long CRawImageStore::Add(long long parent, int type, const std::string& name, unsigned long long firstSector,
                              unsigned long long size, bool deleted)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    record->SetFileName(name.c_str(), 0);
    record->SetFileSize(size);
    // The record's position is its first sector, with position type 0.
    record->SetFilePosition(firstSector);
    record->SetFilePositionType(0);
    record->SetIsFileDeleted(deleted ? 1 : 0);
    // Any negative parent files the record under the volume.
    return store->Insert(parent < 0 ? m_volume : parent, record.Get());
}
