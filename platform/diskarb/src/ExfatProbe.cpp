// exFAT volume label: the label entry of the root directory, as Microsoft's
// published exFAT documentation lays it out. All fields little-endian.
#include <algorithm>

#include "ExfatBootView.h"
#include "Utf16.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr size_t kDirEntryBytes = 32;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kLabelEntry = 0x83;
constexpr uint8_t kMaxLabelChars = 11;

std::string RootDirectoryLabel(const IByteSource& volume, const CExfatBootView& boot)
{
    const uint32_t root = boot.RootCluster();
    // Cluster numbers start at 2 and run to ClusterCount + 1.
    if (root < 2 || root - 2 >= boot.ClusterCount()) return std::string();
    // Check caps the two shifts at a sum of 25, so this shift cannot overflow.
    const uint64_t clusterBytes = 1ull << (boot.SectorShift() + boot.ClusterShift());
    // Example: heap at 2048 sectors, sector shift 9, cluster 4096 bytes, root cluster 4 gives 2048
    // << 9 + 2 × 4096 = 1056768.
    const uint64_t offset = (boot.HeapOffsetSectors() << boot.SectorShift()) + (root - 2ull) * clusterBytes;
    std::vector<uint8_t> dir =
        volume.Read(offset, static_cast<size_t>(std::min<uint64_t>(clusterBytes, kMaxLabelSearchBytes)));
    ByteSpan span(dir);
    // Walks whole 32-byte entries only; a read shorter than one entry yields no label.
    for (size_t off = 0; off + kDirEntryBytes <= span.size; off += kDirEntryBytes) {
        uint8_t type = span.data[off];
        // A zero type marks the end of the directory, so nothing after it is looked at.
        if (type == kEndOfDirectory) break;
        if (type != kLabelEntry) continue;
        // Byte 1 holds the length in UTF-16 units, capped at 11, so at most 22 bytes are read
        // starting at byte 2. That stays inside the 32-byte entry.
        uint8_t chars = std::min(span.data[off + 1], kMaxLabelChars);
        return Utf16LeToUtf8(span.Sub(off + 2, chars * 2u));
    }
    return std::string();
}

}  // namespace

std::optional<VolumeInfo> ProbeExfat(const IByteSource& volume, ByteSpan boot)
{
    std::optional<CExfatBootView> view = CExfatBootView::From(boot);
    if (!view) return std::nullopt;
    VolumeInfo info{"exfat", "ExFAT", RootDirectoryLabel(volume, *view), IdentifierOf(view->SerialBytes())};
    info.sizeBytes = LengthBytes(view->VolumeLengthSectors(), 1ull << view->SectorShift());
    return info;
}

}  // namespace diskarb
