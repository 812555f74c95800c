// NTFS boot sector; all fields little-endian. The engine keeps and hands
// over the parameter block alone (the 80 bytes from byte 11), so the view
// holds that block and takes each field at its boot-sector offset:
//
//   offset size  field
//   3      8     OEM name "NTFS    "
//   11     2     bytes per sector
//   13     1     sectors per cluster: 1..128, or 2^(256 - n) for n of 0xF4 and above
//   21     1     media byte
//   24     2     sectors per track
//   26     2     heads
//   28     4     hidden sectors
//   36     4     drive number 0x80, flags 0, extended signature 0x80, reserved 0
//   40     8     total sectors of the volume (the backup boot sector follows them)
//   48     8     first cluster of the $MFT
//   56     8     first cluster of the $MFTMirr
//   64     4     MFT record size: clusters when positive, else 2^-n bytes
//   68     4     index record size, in the same form
//   72     8     volume serial number
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace ondisk {

// The first rule a boot sector or parameter block breaks, in the order the
// checks test them.
enum class eNtfsBootCheck {
    Ok,
    TooShort,         // a sector below 512 bytes, a block below 80
    NoBootSignature,  // no 55 AA at its end
    BadName,          // not "NTFS    " at byte 3
    BadSectorSize,    // bytes per sector not a power of two in 512..4096
    BadClusterSize,   // no cluster size, or one above 2 MiB
    BadRecordSize,    // MFT records not a power of two in 1024..4096 bytes
    MftPastEnd,       // the $MFT starts past the volume
};

class CNtfsBootView {
public:
    // Where the parameter block lies in the boot sector.
    static constexpr size_t kBlockOffset = 11;
    static constexpr size_t kBlockBytes = 80;
    // Drive number 0x80, flags 0, extended signature 0x80, reserved 0.
    static constexpr uint32_t kExtendedSignature = 0x00800080;

    // Bytes only, on a whole boot sector: what tells an NTFS boot sector
    // (the disk catalog's probe).
    static eNtfsBootCheck Check(ByteSpan bootSector);
    static std::optional<CNtfsBootView> From(ByteSpan bootSector);
    // The parameter block a volume is built from: its sizes in range and
    // the $MFT inside the volume. No signature or name: the engine keeps the
    // block without its sector.
    static eNtfsBootCheck CheckVolume(ByteSpan block);
    // The fields of a parameter block whatever their values (at least 80
    // bytes): the engine's volume takes a damaged block, with defaults for
    // the values out of range, and tells it bad.
    static std::optional<CNtfsBootView> FromBlock(ByteSpan block);

    // Sectors of 512 to 4096 bytes, what disks have.
    static constexpr bool IsSectorBytes(uint32_t bytes)
    {
        return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
    }
    // Clusters of at most 2 MiB, the largest a formatter makes.
    static constexpr bool IsClusterBytes(uint64_t bytes) { return bytes != 0 && bytes <= (2u << 20); }
    // Records of 1 KiB, or 4 KiB on disks of 4096-byte sectors: what
    // formatters write, and no smaller than the record reader takes.
    static constexpr bool IsRecordBytes(uint64_t bytes)
    {
        return bytes >= 1024 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
    }
    // The record-size field for records of `bytes`: a power of two written
    // as -n, as formatters write 0xF6 for 1 KiB. Another size, or none, has
    // no such form and gets 0xF6.
    static uint32_t RecordSizeField(uint32_t bytes);
    // The sectors-per-cluster byte for clusters of `sectors`: the count up to
    // 128, a power of two above as 256 - n. 0 for a count that has no form.
    static uint8_t SectorsPerClusterField(uint32_t sectors);

    // Offsets in the block, for a volume writing its block back.
    static constexpr size_t kOffBytesPerSector = 0;
    static constexpr size_t kOffSectorsPerCluster = 2;
    static constexpr size_t kOffMedia = 10;
    static constexpr size_t kOffSectorsPerTrack = 13;
    static constexpr size_t kOffHeads = 15;
    static constexpr size_t kOffHiddenSectors = 17;
    static constexpr size_t kOffExtendedSignature = 25;
    static constexpr size_t kOffTotalSectors = 29;
    static constexpr size_t kOffMftCluster = 37;
    static constexpr size_t kOffMirrorCluster = 45;
    static constexpr size_t kOffRecordSize = 53;
    static constexpr size_t kOffIndexRecordSize = 57;
    static constexpr size_t kOffSerialNumber = 61;

    uint16_t BytesPerSector() const { return ReadLe16(m_block, kOffBytesPerSector); }
    // Sectors a cluster, and cluster and record sizes in bytes; 0 when the
    // field names none.
    uint32_t SectorsPerCluster() const;
    uint64_t ClusterBytes() const { return static_cast<uint64_t>(SectorsPerCluster()) * BytesPerSector(); }
    uint64_t RecordBytes() const;
    uint8_t Media() const { return m_block.data[kOffMedia]; }
    uint16_t SectorsPerTrack() const { return ReadLe16(m_block, kOffSectorsPerTrack); }
    uint16_t Heads() const { return ReadLe16(m_block, kOffHeads); }
    uint32_t HiddenSectors() const { return ReadLe32(m_block, kOffHiddenSectors); }
    bool HasExtendedSignature() const { return ReadLe32(m_block, kOffExtendedSignature) == kExtendedSignature; }
    uint64_t TotalSectors() const { return ReadLe64(m_block, kOffTotalSectors); }
    uint64_t MftCluster() const { return ReadLe64(m_block, kOffMftCluster); }
    uint64_t MirrorCluster() const { return ReadLe64(m_block, kOffMirrorCluster); }
    uint32_t RecordSizeField() const { return ReadLe32(m_block, kOffRecordSize); }
    uint32_t IndexRecordSizeField() const { return ReadLe32(m_block, kOffIndexRecordSize); }
    uint64_t SerialNumber() const { return ReadLe64(m_block, kOffSerialNumber); }
    ByteSpan SerialBytes() const { return m_block.Sub(kOffSerialNumber, 8); }

private:
    explicit CNtfsBootView(ByteSpan block) : m_block(block) {}

    eNtfsBootCheck CheckSizes() const;

    ByteSpan m_block;
};

}  // namespace ondisk
