// The 512-byte header of a compound file ([MS-CFB] 2.2, the OLE2
// structured storage of Word, Excel and PowerPoint documents); all fields
// little-endian.
//
//   offset size value
//   0      8    signature D0 CF 11 E0 A1 B1 1A E1
//   0x1A   2    major version: 3 with 512-byte sectors, 4 with 4096-byte ones
//   0x1E   2    sector shift, 9 or 12
//   0x2C   4    number of FAT sectors
//   0x30   4    first directory sector
//   0x44   4    first DIFAT sector (the FAT sectors past the 109th)
//   0x48   4    number of DIFAT sectors
//   0x4C   436  the sectors of the first 109 FAT sectors
//
// Sector n begins at (n + 1) sector sizes from the file's start.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eCompoundHeaderCheck { Ok, TooShort, NoSignature, BadSectorShift, BadFatCount, BadFatSector };

class CDRCompoundHeaderView {
public:
    static constexpr size_t kHeaderBytes = 512;
    static constexpr uint32_t kHeaderFatSectors = 109;
    // The walk that measures a compound file reads at most this many bytes:
    // sectors and FAT sectors past it could never be read.
    static constexpr unsigned long long kMaxFileBytes = 1ull << 28;

    // The eight signature bytes, the only test while rating a sector.
    static bool HasSignature(ondisk::ByteSpan bytes);
    static eCompoundHeaderCheck Check(ondisk::ByteSpan bytes);
    static std::optional<CDRCompoundHeaderView> From(ondisk::ByteSpan bytes);

    uint32_t SectorBytes() const { return 1u << ondisk::ReadLe16(m_bytes, 0x1E); }
    uint32_t FatSectorCount() const { return ondisk::ReadLe32(m_bytes, 0x2C); }
    uint32_t DirectorySector() const { return ondisk::ReadLe32(m_bytes, 0x30); }
    uint32_t FirstDifatSector() const { return ondisk::ReadLe32(m_bytes, 0x44); }
    // The sector of FAT sector `ordinal`, below the header's 109.
    uint32_t FatSector(uint32_t ordinal) const { return ondisk::ReadLe32(m_bytes, 0x4C + 4 * size_t{ordinal}); }
    // The FAT sectors that the header itself lists.
    uint32_t HeaderFatSectors() const;
    // Sectors of this size that a file within kMaxFileBytes can have.
    static uint32_t MaxSectors(uint32_t sectorBytes) { return static_cast<uint32_t>(kMaxFileBytes / sectorBytes); }

private:
    explicit CDRCompoundHeaderView(ondisk::ByteSpan bytes) : m_bytes(bytes) {}
    ondisk::ByteSpan m_bytes;
};

}  // namespace NORV
