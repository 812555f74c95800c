#include "ProductAdapter/DRScannedVolumeCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Common/CDRPartition.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRPartitionInfoCopy.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "Scaner/IDRFileHandle.h"
#include "blockio/BlockIo.h"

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

// The drive's size now, read from its descriptor: a drive cut since the
// scan started still shows its old size to the scan's own records.
long long MeasuredSize(IDRFileHandle* device)
{
    const CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(device->GetHandle());
    const long long descriptor = holder ? holder->GetHandle() : -1;
    const std::optional<uint64_t> size =
        descriptor >= 0 && descriptor <= INT_MAX ? blockio::DeviceSize(static_cast<int>(descriptor)) : std::nullopt;
    if (!size || *size > static_cast<uint64_t>(LLONG_MAX)) return device->GetSize();
    return static_cast<long long>(*size);
}

// Whether the drive, measured now, no longer holds all of the volume the
// scan could read: a drive already shorter than its volume when scanned is
// no change.
bool DriveCut(IDRFileHandle* device, const tagPartition_Information& scanned)
{
    const long long now = MeasuredSize(device);
    const long long then = device->GetSize();
    if (now < 0 || then < 0) return false;
    unsigned long long volumeEnd = 0;
    if (__builtin_add_overflow(scanned.startOffset, scanned.size, &volumeEnd)) volumeEnd = ~0ull;
    return static_cast<unsigned long long>(now) < std::min(volumeEnd, static_cast<unsigned long long>(then));
}

// The volume as the scan recorded it, and where its boot record lies. A
// volume a whole-disk scan found inside the disk has no record of its own:
// its file system tells where it lies, where the scan read its boot record
// (perhaps a backup) and what it is, with no serial to compare.
bool ScannedRecord(IDRFileSystem* fileSystem, tagPartition_Information& scanned, unsigned long long& bootOffset)
{
    IDRInformation* partition = fileSystem->GetPartitionInfo();
    if (partition && CDRPartition(partition).GetPartitionInformation(&scanned) &&
        (scanned.fileSystemType != 0 || scanned.size != 0)) {
        bootOffset = scanned.startOffset;
        return true;
    }
    const unsigned long long sectorBytes =
        static_cast<unsigned long long>(std::max(fileSystem->GetBytesPerSector(), 0));
    scanned = tagPartition_Information{};
    if (sectorBytes == 0 || fileSystem->GetCountSector() == 0 ||
        __builtin_mul_overflow(fileSystem->GetStartSector(), sectorBytes, &scanned.startOffset) ||
        __builtin_mul_overflow(fileSystem->GetCountSector(), sectorBytes, &scanned.size) ||
        __builtin_mul_overflow(fileSystem->GetBootSector(), sectorBytes, &bootOffset))
        return false;
    scanned.fileSystemType = fileSystem->GetFileSystemType();
    return true;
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
    tagPartition_Information scanned{};
    unsigned long long bootOffset = 0;
    if (!fileSystem || !ScannedRecord(fileSystem, scanned, bootOffset)) return std::string();
    const CDRRefPtr<IDRFileHandle> device = FileHandleOf(fileSystem);
    if (!device) return std::string();
    if (DriveCut(device.Get(), scanned)) return "the drive is now smaller than the volume the scan found";
    // Only what the scan read is compared: a rebuilt volume is judged file by file.
    if (IsRebuiltVolume(fileSystem->GetPartitionInfo())) return std::string();
    std::vector<uint8_t> head(kVolumeHeadBytes, 0);
    if (bootOffset > static_cast<unsigned long long>(INT64_MAX) ||
        device->Read(static_cast<long long>(bootOffset), head.data(), static_cast<unsigned int>(head.size())) !=
            static_cast<int>(head.size()))
        return std::string();  // an unreadable start is judged file by file
    return BootIdentityChange(head.data(), head.size(), scanned);
}

}  // namespace NORV
