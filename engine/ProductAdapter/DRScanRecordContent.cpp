/*
 * Builds the comparable description of a saved scan record from live engine objects and matches
 * records against attached devices. The device's size, sector size, media UUID, identifier and
 * node come from its info store, and each readable partition is added up to a cap.
 * ScanRecordDiskOf compares that description with the record's, after blanking the fields an
 * unnamed-version record lacks, and ScanRecordDriveOf narrows a matching disk to one partition.
 * ScanRecordFiles walks the folder tree from a root with an explicit stack and saves each record
 * with its position as its id and its folder's saved id as its parent.
 */
#include "ProductAdapter/DRScanRecordContent.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "Common/CDRPartition.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/DRRecordName.h"

namespace NORV {

namespace {

// Any failed read yields 0, so a missing size or sector size is compared as zero instead of
// failing the whole description.
long long ReadInteger(IDRInformation* store, int id)
{
    long long value = 0;
    return store->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value)) == 0 ? value : 0;
}

// The string form is tried first, and a negative length is clamped to 0, which gives an empty
// string.
std::string ReadIdentifier(IDRInformation* store)
{
    int length = 0;
    if (const char* text = store->ReadInfoByType(kDeviceInfoIdentifier, length))
        return std::string(text, static_cast<size_t>(std::max(length, 0)));
    // Image devices keep their file's path as a blob.
    char probe = 0;
    // The one-byte probe is read as follows: a return of 0 means the whole blob fit in that byte,
    // and a positive return is taken as the byte count to allocate and read again.
    const int needed = store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &probe, 1);
    if (needed == 0) return std::string(1, probe);
    // A negative count, or one above kScanRecordMaxIdentifierBytes, gives an empty identifier,
    // which bounds the allocation.
    if (needed < 0 || static_cast<uint32_t>(needed) > kScanRecordMaxIdentifierBytes) return std::string();
    std::string blob(static_cast<size_t>(needed), '\0');
    return store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &blob[0], needed) == 0 ? blob : std::string();
}

// Returns false when the exchange block or the custom data cannot be read, when the custom size is
// out of range, or when the UTF-8 name exceeds kScanRecordMaxNameBytes. Callers then drop the
// entry, and `file` may already be partly overwritten.
bool SavedFileOf(IDRFileInfo* record, uint64_t id, uint64_t parentId, tagScanRecordFile& file)
{
    file.id = id;
    file.parentId = parentId;
    if (record->GetFileInfo(file.exchange.data(), static_cast<int>(file.exchange.size())) != 0) return false;
    file.name = RecordNameUtf8(record);
    const int customBytes = record->GetCustomSize();
    if (customBytes < 0 || static_cast<uint32_t>(customBytes) > kScanRecordMaxCustomBytes) return false;
    file.custom.assign(static_cast<size_t>(customBytes), 0);
    if (customBytes > 0 && record->GetCustomData(file.custom.data(), customBytes) != 0) return false;
    file.digest = record->GetRecordDigest();
    return file.name.size() <= kScanRecordMaxNameBytes;
}

}  // namespace

// A device without an info store yields a default identity. The media UUID read's result is
// ignored, so on failure the UUID keeps its default bytes.
tagScanRecordDevice ScanRecordDevice(IDRDevice* device)
{
    tagScanRecordDevice identity;
    IDRInformation* store = device->GetDeviceInfo();
    if (!store) return identity;
    identity.sizeBytes = static_cast<uint64_t>(ReadInteger(store, kDeviceInfoSizeBytes));
    identity.bytesPerSector = static_cast<uint32_t>(ReadInteger(store, kDeviceInfoBytesPerSector));
    store->ReadInfoByType(kPartitionInfoMediaGuid, kBasicInfoBlob, identity.mediaUuid.data(),
                          static_cast<int>(identity.mediaUuid.size()));
    identity.identifier = ReadIdentifier(store);
    int length = 0;
    const char* node = store->ReadInfoByType(kDeviceInfoNode, length);
    // The node is kept only when it is non-empty and within the identifier limit. Otherwise it
    // stays empty.
    if (node && length > 0 && static_cast<uint32_t>(length) <= kScanRecordMaxIdentifierBytes)
        identity.node.assign(node, static_cast<size_t>(length));
    return identity;
}

std::vector<tagScanRecordPartition> ScanRecordPartitions(IDRDevice* device)
{
    std::vector<tagScanRecordPartition> partitions;
    const int count = device->GetPartitionCount();
    // Unreadable partitions are skipped and do not count toward kScanRecordMaxPartitions.
    for (int i = 0; i < count && partitions.size() < kScanRecordMaxPartitions; ++i) {
        tagScanRecordPartition partition;
        if (ScanRecordPartitionOf(device->GetPartitionByIndex(i), partition)) partitions.push_back(partition);
    }
    return partitions;
}

bool ScanRecordPartitionOf(IDRInformation* partition, tagScanRecordPartition& entry)
{
    tagPartition_Information info{};
    if (!partition || !CDRPartition(partition).GetPartitionInformation(&info)) return false;
    entry = tagScanRecordPartition{info.startOffset, info.size, static_cast<uint32_t>(info.fileSystemType),
                                   info.bytesPerSector};
    // Exactly volumeUuid.size() bytes are taken from the start of info.volumeGuid.
    std::copy(info.volumeGuid, info.volumeGuid + entry.volumeUuid.size(), entry.volumeUuid.begin());
    return true;
}

eScanRecordDisk ScanRecordDiskOf(const tagScanRecord& record, IDRDevice* device)
{
    tagScanRecordDevice attached = ScanRecordDevice(device);
    std::vector<tagScanRecordPartition> partitions = ScanRecordPartitions(device);
    if (record.version == kScanRecordUnnamedVersion) {
        // What such a record holds is all that can be compared.
        attached.node.clear();
        for (tagScanRecordPartition& p : partitions) p.volumeUuid = {};
    }
    // Both the device description and the partition list, in order, must be equal. Any difference
    // reports another disk.
    if (!(attached == record.device) || partitions != record.partitions) return eScanRecordDisk::Other;
    return record.version == kScanRecordUnnamedVersion ? eScanRecordDisk::Unnamed : eScanRecordDisk::Same;
}

eScanRecordDisk ScanRecordDriveOf(const tagScanRecord& record, const tagScanRecordDrive& drive)
{
    const eScanRecordDisk disk = drive.device ? ScanRecordDiskOf(record, drive.device) : eScanRecordDisk::Other;
    if (disk == eScanRecordDisk::Other) return disk;
    // Records from kScanRecordUndigestedVersion onward store the scanned partition, which must
    // equal the drive's entry field for field.
    if (record.version >= kScanRecordUndigestedVersion)
        return record.scanned == drive.partition ? disk : eScanRecordDisk::Other;
    // Filed under the drive's name alone: another partition of that name could have made it.
    return drive.nameShared ? eScanRecordDisk::Other : disk;
}

// If the root is missing or cannot be saved, the result is empty. Each saved id is files.size() at
// the time of saving, which is its index. For example, the root is 0, its two files are 1 and 2,
// and a subfolder becomes 3, so files inside that subfolder get parentId 3.
std::vector<tagScanRecordFile> ScanRecordFiles(IDRDataManager* data, long long rootId)
{
    std::vector<tagScanRecordFile> files;
    const CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(data->GetFileInfo(rootId));
    tagScanRecordFile saved;
    if (!root || !SavedFileOf(root.Get(), 0, kScanRecordNoParent, saved)) return files;
    files.push_back(std::move(saved));
    struct tagPending {
        long long id;
        uint64_t savedId;
    };
    std::vector<tagPending> pending{{rootId, 0}};
    // Only folders are checked against the engine ids in `visited`, so a folder reached again
    // through a cycle is neither saved nor walked twice.
    std::unordered_set<long long> visited{rootId};
    while (!pending.empty()) {
        const tagPending folder = pending.back();
        pending.pop_back();
        const long long fileCount = data->GetChildFileCount(folder.id, false);
        for (long long k = 0; k < fileCount; ++k) {
            const CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(data->GetChildFile(folder.id, k - 1));
            // A file that cannot be saved is left out, and `saved` is reused for the next entry.
            if (file && SavedFileOf(file.Get(), files.size(), folder.savedId, saved)) files.push_back(std::move(saved));
        }
        const long long folderCount = data->GetChildFolderCount(folder.id, false);
        for (long long k = 0; k < folderCount; ++k) {
            const CDRRefPtr<IDRFileInfo> child = CDRRefPtr<IDRFileInfo>::Adopt(data->GetChildFolder(folder.id, k - 1));
            if (!child) continue;
            const long long childId = static_cast<long long>(child->GetFileID());
            if (!visited.insert(childId).second) continue;
            if (!SavedFileOf(child.Get(), files.size(), folder.savedId, saved)) continue;
            // files.size() is read before push_back, so it equals the index this folder is about
            // to take, and its children will name that index as their parent.
            pending.push_back({childId, files.size()});
            files.push_back(std::move(saved));
        }
    }
    return files;
}

}  // namespace NORV
