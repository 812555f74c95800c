// exFAT main boot sector, as the exFAT File System Specification lays it
// out; all fields little-endian. Offsets in sectors count from the boot
// sector. Besides the exFAT fields it reads the two words a FAT boot record
// keeps its drive geometry in, which exFAT leaves as zeros.
//
//   offset size  field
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
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eExfatBootCheck {
    Ok,
    TooShort,
    BadSectorShift,
    BadClusterShift,
    BadHeapOffset,
    BadClusterCount,
    FatTooShort,
};

class CDRExfatBootView {
public:
    // Every field lies below this.
    static constexpr size_t kMinSize = 110;

    static eExfatBootCheck Check(ByteSpan bytes);
    static std::optional<CDRExfatBootView> From(ByteSpan bytes);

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
    uint8_t SectorShift() const { return m_bytes.data[0x6C]; }
    uint8_t ClusterShift() const { return m_bytes.data[0x6D]; }

private:
    explicit CDRExfatBootView(ByteSpan bytes) : m_bytes(bytes) {}

    ByteSpan m_bytes;
};

}  // namespace NORV
