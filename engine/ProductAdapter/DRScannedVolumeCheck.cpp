#include "ProductAdapter/DRScannedVolumeCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/CDRPartition.h"
#include "Common/CDRRefPtr.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// The file system's mark and where its serial number or identifier lies in
// the first sector, as the volume probe reads them.
struct tagBootIdentity {
    int64_t fileSystem;
    size_t markOffset;
    const char* mark;
    size_t idOffset;
    size_t idBytes;  // 0: no identifier to compare
};

constexpr tagBootIdentity kIdentities[] = {
    {kFileSystemFat32, 82, "FAT32   ", 67, 4},
    {kFileSystemExfat, 3, "EXFAT   ", 100, 4},
    {kFileSystemNtfs, 3, "NTFS    ", 72, 8},
    {kFileSystemApfs, 32, "NXSB", 0, 0},
};

bool AllZero(const unsigned char* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
}

}  // namespace

std::string BootIdentityChange(const uint8_t* head, size_t length, const tagPartition_Information& scanned)
{
    const int64_t kind = scanned.fileSystemType > kFileSystemRawRange && scanned.fileSystemType < kFileSystemApfs
                             ? scanned.fileSystemType - kFileSystemRawRange
                             : scanned.fileSystemType;
    for (const tagBootIdentity& identity : kIdentities) {
        if (identity.fileSystem != kind) continue;
        const size_t markBytes = std::strlen(identity.mark);
        if (!head || identity.markOffset > length || markBytes > length - identity.markOffset ||
            std::memcmp(head + identity.markOffset, identity.mark, markBytes) != 0)
            return "its first sector no longer holds the file system the scan found";
        // A record without an identifier has nothing to compare.
        if (identity.idBytes == 0 || AllZero(scanned.volumeGuid, identity.idBytes)) return std::string();
        if (identity.idOffset > length || identity.idBytes > length - identity.idOffset ||
            std::memcmp(head + identity.idOffset, scanned.volumeGuid, identity.idBytes) != 0)
            return "its serial number is no longer the one the scan found";
        return std::string();
    }
    return std::string();
}

std::string ScannedVolumeChange(IDRFileSystem* fileSystem)
{
    IDRInformation* partition = fileSystem ? fileSystem->GetPartitionInfo() : nullptr;
    tagPartition_Information scanned{};
    if (!partition || !CDRPartition(partition).GetPartitionInformation(&scanned)) return std::string();
    const CDRRefPtr<IDRFileHandle> device = FileHandleOf(fileSystem);
    if (!device) return std::string();
    const long long deviceSize = device->GetSize();
    if (deviceSize >= 0 && (scanned.startOffset > static_cast<unsigned long long>(deviceSize) ||
                            scanned.size > static_cast<unsigned long long>(deviceSize) - scanned.startOffset))
        return "the drive is now smaller than the volume the scan found";
    std::vector<uint8_t> head(kVolumeHeadBytes, 0);
    if (scanned.startOffset > static_cast<unsigned long long>(INT64_MAX) ||
        device->Read(static_cast<long long>(scanned.startOffset), head.data(),
                     static_cast<unsigned int>(head.size())) != static_cast<int>(head.size()))
        return std::string();  // an unreadable start is judged file by file
    return BootIdentityChange(head.data(), head.size(), scanned);
}

}  // namespace NORV
