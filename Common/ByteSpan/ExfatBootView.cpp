/*
 * Validates an exFAT boot sector in two ways over one view type. Check takes a whole sector and
 * tests the signature, the name, the zeroed FAT parameter area, the shifts and the FAT count.
 * CheckVolume needs only the first kFieldsBytes and tests instead that the heap, clusters and FAT
 * fit the volume. From and FromVolume return a view only when their check passes.
 */
#include "ExfatBootView.h"

#include <cstring>

#include "BootSignature.h"

namespace ondisk {

namespace {

constexpr size_t kNameOffset = 3;
constexpr size_t kOldBlockOffset = 11;
constexpr size_t kOldBlockEnd = 64;
constexpr size_t kFatCountOffset = 0x6E;

}  // namespace

eExfatBootCheck CExfatBootView::CheckShifts() const
{
    // The sector shift is tested first because IsClusterShift computes 25 minus it in unsigned
    // arithmetic, which would wrap for a shift above 25.
    if (!IsSectorShift(SectorShift())) return eExfatBootCheck::BadSectorShift;
    if (!IsClusterShift(SectorShift(), ClusterShift())) return eExfatBootCheck::BadClusterShift;
    return eExfatBootCheck::Ok;
}

eExfatBootCheck CExfatBootView::Check(ByteSpan s)
{
    if (!s.data || s.size < kBootSectorBytes) return eExfatBootCheck::TooShort;
    if (!HasBootSignature(s)) return eExfatBootCheck::NoBootSignature;
    if (std::memcmp(s.data + kNameOffset, "EXFAT   ", 8) != 0) return eExfatBootCheck::BadName;
    for (size_t i = kOldBlockOffset; i < kOldBlockEnd; ++i)
        if (s.data[i] != 0) return eExfatBootCheck::OldParameterBlock;
    const eExfatBootCheck shifts = CExfatBootView(s).CheckShifts();
    if (shifts != eExfatBootCheck::Ok) return shifts;
    if (s.data[kFatCountOffset] != 1 && s.data[kFatCountOffset] != 2) return eExfatBootCheck::BadFatCount;
    return eExfatBootCheck::Ok;
}

std::optional<CExfatBootView> CExfatBootView::From(ByteSpan bootSector)
{
    if (Check(bootSector) != eExfatBootCheck::Ok) return std::nullopt;
    return CExfatBootView(bootSector);
}

eExfatBootCheck CExfatBootView::CheckVolume(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kFieldsBytes) return eExfatBootCheck::TooShort;
    const CExfatBootView view(bytes);
    const eExfatBootCheck shifts = view.CheckShifts();
    if (shifts != eExfatBootCheck::Ok) return shifts;
    if (view.HeapOffsetSectors() >= view.VolumeLengthSectors()) return eExfatBootCheck::BadHeapOffset;
    const uint64_t heapSectors = view.VolumeLengthSectors() - view.HeapOffsetSectors();
    // Shifting the heap size avoids a multiplication: 997952 heap sectors with cluster shift 3
    // allow at most 124744 clusters.
    if (view.ClusterCount() == 0 || view.ClusterCount() > (heapSectors >> view.ClusterShift())) {
        return eExfatBootCheck::BadClusterCount;
    }
    // The FAT holds an entry per cluster and the two reserved ones.
    const uint64_t fatBytes = static_cast<uint64_t>(view.FatLengthSectors()) << view.SectorShift();
    // With 1000 clusters and 512-byte sectors the FAT needs 1002 four-byte entries, so 8 sectors
    // (1024 entries) pass and 7 sectors (896 entries) fail.
    if (fatBytes / 4 < static_cast<uint64_t>(view.ClusterCount()) + 2) return eExfatBootCheck::FatTooShort;
    return eExfatBootCheck::Ok;
}

std::optional<CExfatBootView> CExfatBootView::FromVolume(ByteSpan bytes)
{
    if (CheckVolume(bytes) != eExfatBootCheck::Ok) return std::nullopt;
    return CExfatBootView(bytes);
}

}  // namespace ondisk
