// exFAT main boot sector, as Microsoft's exFAT File System Specification lays
// it out; all fields little-endian. Offsets in sectors count from the boot
// sector. Besides the exFAT fields it reads the two words a FAT boot record
// keeps its drive geometry in, which exFAT leaves as zeros.
//
//   offset size  field
//   0x03   8     file-system name "EXFAT   "
//   0x0B   53    zero: where FAT keeps its parameter block
//   0x18   2     sectors per track (FAT layout)
//   0x1A   2     heads (FAT layout)
//   0x40   8     partition offset, sectors
//   0x48   8     volume length, sectors
//   0x50   4     FAT offset, sectors
//   0x54   4     FAT length, sectors
//   0x58   4     cluster heap offset, sectors
//   0x5C   4     cluster count
//   0x60   4     first cluster of the root directory
//   0x64   4     volume serial number
//   0x6C   1     bytes-per-sector shift
//   0x6D   1     sectors-per-cluster shift
//   0x6E   1     number of FATs
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace ondisk {

// The first rule a boot sector breaks, in the order the checks test them.
enum class eExfatBootCheck {
    Ok,
    TooShort,           // a sector below 512 bytes; fields below 110 bytes
    NoBootSignature,    // no 55 AA at its end
    BadName,            // not "EXFAT   " at byte 3
    OldParameterBlock,  // bytes 11..63 not all zero
    BadSectorShift,     // sectors not 512..4096 bytes
    BadClusterShift,    // clusters above 32 MiB
    BadFatCount,        // neither one FAT nor two
    BadHeapOffset,      // the cluster heap starts past the volume
    BadClusterCount,    // no clusters, or more than the heap holds
    FatTooShort,        // the FAT has no entry for every cluster
};

class CExfatBootView {
public:
    // Every field lies below this.
    static constexpr size_t kFieldsBytes = 110;

    // Bytes only, on a whole boot sector: what tells an exFAT boot sector
    // (the disk catalog's probe).
    static eExfatBootCheck Check(ByteSpan bootSector);
    static std::optional<CExfatBootView> From(ByteSpan bootSector);
    // The fields a volume is built from: its shifts in range and the volume
    // they describe holding its heap, clusters and FAT. No signature or name:
    // the engine keeps the fields without the rest of the sector.
    static eExfatBootCheck CheckVolume(ByteSpan bytes);
    static std::optional<CExfatBootView> FromVolume(ByteSpan bytes);

    // Sectors of 512 to 4096 bytes, the format's range.
    static constexpr bool IsSectorShift(uint32_t shift) { return shift >= 9 && shift <= 12; }
    // Clusters are at most 32 MiB: the shift sum is at most 25, so a
    // cluster's byte size always fits 32 bits.
    static constexpr bool IsClusterShift(uint32_t sectorShift, uint32_t clusterShift)
    {
        return clusterShift <= 25 - sectorShift;
    }

    uint16_t SectorsPerTrack() const { return ReadLe16(m_bytes, 0x18); }
    uint16_t Heads() const { return ReadLe16(m_bytes, 0x1A); }
    uint64_t PartitionOffsetSectors() const { return ReadLe64(m_bytes, 0x40); }
    uint64_t VolumeLengthSectors() const { return ReadLe64(m_bytes, 0x48); }
    uint32_t FatOffsetSectors() const { return ReadLe32(m_bytes, 0x50); }
    uint32_t FatLengthSectors() const { return ReadLe32(m_bytes, 0x54); }
    uint32_t HeapOffsetSectors() const { return ReadLe32(m_bytes, 0x58); }
    uint32_t ClusterCount() const { return ReadLe32(m_bytes, 0x5C); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, 0x60); }
    uint32_t SerialNumber() const { return ReadLe32(m_bytes, 0x64); }
    ByteSpan SerialBytes() const { return m_bytes.Sub(0x64, 4); }
    uint8_t SectorShift() const { return m_bytes.data[0x6C]; }
    uint8_t ClusterShift() const { return m_bytes.data[0x6D]; }

private:
    explicit CExfatBootView(ByteSpan bytes) : m_bytes(bytes) {}

    eExfatBootCheck CheckShifts() const;

    ByteSpan m_bytes;
};

}  // namespace ondisk
