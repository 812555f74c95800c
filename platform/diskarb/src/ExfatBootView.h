// exFAT main boot sector, as Microsoft's published exFAT documentation lays
// it out. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

// The first rule a boot sector breaks, in the order Check tests them.
enum class eExfatBootCheck {
    Ok,
    TooShort,           // less than one 512-byte sector
    NoBootSignature,    // no 55 AA at its end
    BadName,            // not "EXFAT   " at byte 3
    OldParameterBlock,  // bytes 11..63 not all zero
    BadSectorShift,     // sectors not 512..4096 bytes
    BadClusterShift,    // clusters above 32 MiB
    BadFatCount,        // neither one FAT nor two
};

class CExfatBootView {
public:
    static eExfatBootCheck Check(ByteSpan bytes);
    static std::optional<CExfatBootView> From(ByteSpan bytes);

    uint64_t HeapOffsetSectors() const { return ReadLe32(m_bytes, 88); }
    uint32_t ClusterCount() const { return ReadLe32(m_bytes, 92); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, 96); }
    uint32_t SectorShift() const { return m_bytes.data[108]; }
    uint32_t ClusterShift() const { return m_bytes.data[109]; }
    Identifier Serial() const;

private:
    explicit CExfatBootView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
