/*
 * Fills a partition record from an information store one id at a time, then copies the whole
 * record out or replaces it as raw bytes. Every field starts zeroed, and any read the store
 * rejects leaves that zero in place, so a partial store yields a partial record.
 */
#include "Common/CDRPartition.h"

#include <algorithm>
#include <cstring>

#include "DataRecoveryCommon/DRInformationIds.h"

namespace NORV {

namespace {

long long ReadInteger(IDRInformation& info, int id)
{
    // The return code goes unread: an absent id, or a store that reports a size instead of
    // copying, leaves this 0.
    long long value = 0;
    info.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

// A blob longer than the field is left out: the field stays zero.
template <size_t N>
void ReadIdentifier(IDRInformation& info, int id, unsigned char (&field)[N])
{
    // With CDRInformation as the store, a blob shorter than the field fills its front and the
    // remaining bytes keep the constructor's zeroes.
    info.ReadInfoByType(id, kBasicInfoBlob, field, static_cast<int>(N));
}

// Cut so that the terminating zero remains.
template <size_t N>
void ReadText(IDRInformation& info, int id, char (&field)[N])
{
    int length = 0;
    const char* text = info.ReadInfoByType(id, length);
    // The copy adds no terminator and relies on the field being zeroed beforehand. Example: a
    // 40-byte name into a 32-byte field copies 31 bytes, and byte 31 stays 0.
    if (text && length > 0) std::memcpy(field, text, std::min(static_cast<size_t>(length), N - 1));
}

}  // namespace

CDRPartition::CDRPartition(IDRInformation* info)
{
    std::memset(&m_info, 0, sizeof(m_info));
    if (!info) return;
    // Each integer keeps the low bits its field has room for.
    m_info.diskNumber = static_cast<int32_t>(ReadInteger(*info, kPartitionInfoDiskNumber));
    m_info.partitionNumber = static_cast<int32_t>(ReadInteger(*info, kPartitionInfoPartitionNumber));
    m_info.volumeIndex = static_cast<int16_t>(ReadInteger(*info, kPartitionInfoVolumeIndex));
    m_info.driveType = static_cast<int16_t>(ReadInteger(*info, kPartitionInfoDriveType));
    m_info.heads = static_cast<uint32_t>(ReadInteger(*info, kPartitionInfoHeads));
    m_info.sectorsPerTrack = static_cast<uint32_t>(ReadInteger(*info, kPartitionInfoSectorsPerTrack));
    m_info.bytesPerSector = static_cast<uint32_t>(ReadInteger(*info, kPartitionInfoBytesPerSector));
    m_info.extraValue = static_cast<int32_t>(ReadInteger(*info, kPartitionInfoExtraValue));
    m_info.fileSystemType = ReadInteger(*info, kPartitionInfoFileSystemType);
    m_info.startOffset = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoStartOffset));
    m_info.size = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoSizeBytes));
    m_info.freeSpace = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoFreeSpaceBytes));
    m_info.sectorCount = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoSectorCount));
    m_info.startSector = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoStartSector));
    m_info.bootSector = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoBootSector));
    m_info.cylinders = static_cast<uint64_t>(ReadInteger(*info, kPartitionInfoCylinders));
    ReadIdentifier(*info, kPartitionInfoDeviceGuid, m_info.deviceGuid);
    ReadIdentifier(*info, kPartitionInfoMediaGuid, m_info.mediaGuid);
    ReadIdentifier(*info, kPartitionInfoVolumeGuid, m_info.volumeGuid);
    ReadIdentifier(*info, kPartitionInfoExtraGuid, m_info.extraGuid);
    ReadText(*info, kPartitionInfoVolumeId, m_info.volumeId);
    ReadText(*info, kPartitionInfoVolumeName, m_info.volumeName);
    ReadText(*info, kPartitionInfoMediaName, m_info.mediaName);
}

bool CDRPartition::GetPartitionInformation(tagPartition_Information* out) const
{
    // A null pointer returns false and changes nothing; otherwise the whole record is copied byte
    // for byte.
    if (!out) return false;
    std::memcpy(out, &m_info, sizeof(m_info));
    return true;
}

bool CDRPartition::SetPartitionInformation(const tagPartition_Information* in)
{
    // Replaces every field at once, the texts included, so their terminators are the caller's to
    // supply.
    if (!in) return false;
    std::memcpy(&m_info, in, sizeof(m_info));
    return true;
}

}  // namespace NORV
