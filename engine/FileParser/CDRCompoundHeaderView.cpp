/*
 * Validates a compound file header before any field is read through a view. From builds a view
 * only when Check passes, so a view's accessors may rely on the signature, a matching version and
 * sector shift, a FAT sector count in range and header-listed FAT sectors inside the readable
 * sectors.
 */
#include "FileParser/CDRCompoundHeaderView.h"

#include <algorithm>
#include <cstring>

namespace NORV {

namespace {

constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint16_t kVersion3 = 3;
constexpr uint16_t kVersion4 = 4;
constexpr uint16_t kShift512 = 9;
constexpr uint16_t kShift4096 = 12;

}  // namespace

bool CDRCompoundHeaderView::HasSignature(ondisk::ByteSpan bytes)
{
    return bytes.Fits(0, sizeof(kSignature)) && std::memcmp(bytes.data, kSignature, sizeof(kSignature)) == 0;
}

eCompoundHeaderCheck CDRCompoundHeaderView::Check(ondisk::ByteSpan bytes)
{
    if (!bytes.Fits(0, kHeaderBytes)) return eCompoundHeaderCheck::TooShort;
    if (!HasSignature(bytes)) return eCompoundHeaderCheck::NoSignature;
    const uint16_t version = ondisk::ReadLe16(bytes, 0x1A);
    const uint16_t shift = ondisk::ReadLe16(bytes, 0x1E);
    // Only version 3 with shift 9 or version 4 with shift 12 passes; a mixed pair is rejected.
    if (!(version == kVersion3 && shift == kShift512) && !(version == kVersion4 && shift == kShift4096)) {
        return eCompoundHeaderCheck::BadSectorShift;
    }
    const CDRCompoundHeaderView header(bytes);
    // Each FAT sector maps a sector's worth of 32-bit entries; a file has
    // no more FAT sectors than its sectors need.
    const uint32_t sectors = MaxSectors(header.SectorBytes());
    const uint32_t perFatSector = header.SectorBytes() / 4;
    const uint32_t count = header.FatSectorCount();
    // For example, with 512-byte sectors MaxSectors is 2^28 / 512 = 524288, and each FAT sector
    // maps 128 of them, so the count may be 1 to 4096.
    if (count == 0 || count > (sectors + perFatSector - 1) / perFatSector) return eCompoundHeaderCheck::BadFatCount;
    // Only the FAT sectors listed in the header are checked here; any past the 109th are listed in
    // DIFAT sectors.
    for (uint32_t ordinal = 0; ordinal < header.HeaderFatSectors(); ++ordinal) {
        if (header.FatSector(ordinal) >= sectors) return eCompoundHeaderCheck::BadFatSector;
    }
    return eCompoundHeaderCheck::Ok;
}

std::optional<CDRCompoundHeaderView> CDRCompoundHeaderView::From(ondisk::ByteSpan bytes)
{
    if (Check(bytes) != eCompoundHeaderCheck::Ok) return std::nullopt;
    return CDRCompoundHeaderView(bytes);
}

// The header has room for 109 entries, so a larger count is capped there.
uint32_t CDRCompoundHeaderView::HeaderFatSectors() const { return std::min(FatSectorCount(), kHeaderFatSectors); }

}  // namespace NORV
