/*
 * Copies a partition store's nodes into another store, working from three fixed id lists: texts,
 * 64-bit integers and 16-byte identifiers. Each id is read from the source with ReadInfoByType and
 * written to the target with AddNode only when its read passes that list's test. As a result the
 * target gains nodes just where the source supplied them, except for the identifiers in
 * AllWithDevice mode. IsRebuiltVolume reads a single integer node from a store.
 */
#include "DataRecoveryCommon/DRPartitionInfoCopy.h"

#include <string>

#include "DataRecoveryCommon/DRInformationIds.h"

namespace NORV {

namespace {

// The head count is copied as a text as well: copies have always carried it.
constexpr int kCopiedTexts[] = {kPartitionInfoHeads, kPartitionInfoVolumeName, kPartitionInfoMediaName};
constexpr int kCopiedIntegers[] = {
    kPartitionInfoStartOffset,    kPartitionInfoPartitionNumber, kPartitionInfoDiskNumber,
    kPartitionInfoVolumeIndex,    kPartitionInfoSizeBytes,       kPartitionInfoFreeSpaceBytes,
    kPartitionInfoSectorCount,    kPartitionInfoStartSector,     kPartitionInfoBootSector,
    kPartitionInfoCylinders,      kPartitionInfoHeads,           kPartitionInfoSectorsPerTrack,
    kPartitionInfoBytesPerSector, kPartitionInfoFileSystemType,  kPartitionInfoDriveType,
    kPartitionInfoExtraValue,     kPartitionInfoRebuilt,
};
constexpr int kCopiedGuids[] = {kPartitionInfoDeviceGuid, kPartitionInfoMediaGuid, kPartitionInfoVolumeGuid,
                                kPartitionInfoExtraGuid};
constexpr int kGuidBytes = 16;

}  // namespace

void CopyPartitionInfoNodes(IDRInformation& source, IDRInformation& target, eGuidCopy guids)
{
    for (int id : kCopiedTexts) {
        // A text counts only when the read gives a non-null pointer and a positive length. The
        // length bounds the copy, so the source text need not end in a zero.
        int length = 0;
        const char* text = source.ReadInfoByType(id, length);
        if (text && length > 0) target.AddNode(id, std::string(text, static_cast<size_t>(length)));
    }
    for (int id : kCopiedIntegers) {
        // -1 is the value taken to mean missing, so an integer node that really holds -1 is not
        // copied either.
        long long value = -1;
        source.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
        if (value != -1) target.AddNode(id, value);
    }
    const bool all = guids == eGuidCopy::AllWithDevice;
    for (int id : kCopiedGuids) {
        if (id == kPartitionInfoDeviceGuid && !all) continue;
        // Zeroed first, so in AllWithDevice mode an identifier the source does not hold is written
        // as 16 zero bytes.
        unsigned char guid[kGuidBytes] = {};
        const bool held = source.ReadInfoByType(id, kBasicInfoBlob, guid, sizeof(guid)) == 0;
        if (held || all) target.AddNode(id, guid, sizeof(guid));
    }
}

bool IsRebuiltVolume(IDRInformation* partition)
{
    long long rebuilt = 0;
    // A null store, a failed read or any value other than 1 gives false.
    return partition &&
           partition->ReadInfoByType(kPartitionInfoRebuilt, kBasicInfoInt64, &rebuilt, sizeof(rebuilt)) == 0 &&
           rebuilt == 1;
}

}  // namespace NORV
