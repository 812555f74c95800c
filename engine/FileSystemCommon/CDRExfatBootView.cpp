#include "FileSystemCommon/CDRExfatBootView.h"

namespace NORV {

eExfatBootCheck CDRExfatBootView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kMinSize) return eExfatBootCheck::TooShort;
    const CDRExfatBootView view(bytes);
    // Sectors of 512 bytes to 32 KiB: wider sectors than the format's 4 KiB
    // are accepted, as some bridges report them.
    if (view.SectorShift() < 9 || view.SectorShift() > 15) return eExfatBootCheck::BadSectorShift;
    // Clusters are at most 32 MiB: the shift sum is at most 25, so a cluster's
    // byte size always fits 32 bits.
    if (view.ClusterShift() > 25 - view.SectorShift()) return eExfatBootCheck::BadClusterShift;
    if (view.HeapOffsetSectors() >= view.VolumeLengthSectors()) return eExfatBootCheck::BadHeapOffset;
    const uint64_t heapSectors = view.VolumeLengthSectors() - view.HeapOffsetSectors();
    if (view.ClusterCount() == 0 || view.ClusterCount() > (heapSectors >> view.ClusterShift())) {
        return eExfatBootCheck::BadClusterCount;
    }
    // The FAT holds an entry per cluster and the two reserved ones.
    const uint64_t fatBytes = static_cast<uint64_t>(view.FatLengthSectors()) << view.SectorShift();
    if (fatBytes / 4 < static_cast<uint64_t>(view.ClusterCount()) + 2) return eExfatBootCheck::FatTooShort;
    return eExfatBootCheck::Ok;
}

std::optional<CDRExfatBootView> CDRExfatBootView::From(ByteSpan bytes)
{
    if (Check(bytes) != eExfatBootCheck::Ok) return std::nullopt;
    return CDRExfatBootView(bytes);
}

}  // namespace NORV
