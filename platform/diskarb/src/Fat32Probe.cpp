// FAT32 volume label, from the root directory or else the boot sector, after
// Microsoft's "FAT: General Overview of On-Disk Format". All fields
// little-endian.
#include <algorithm>

#include "Fat32BootView.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr size_t kDirEntryBytes = 32;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedMark = 0xE5;

// The label entry of the root directory's first cluster; empty when none.
std::string RootDirectoryLabel(const IByteSource& volume, const CFat32BootView& boot)
{
    const uint64_t clusterBytes = static_cast<uint64_t>(boot.SectorsPerCluster()) * boot.BytesPerSector();
    const uint64_t firstDataSector =
        boot.ReservedSectors() + static_cast<uint64_t>(boot.FatCount()) * boot.SectorsPerFat();
    if (boot.RootCluster() < 2) return std::string();
    const uint64_t offset = firstDataSector * boot.BytesPerSector() + (boot.RootCluster() - 2ull) * clusterBytes;
    std::vector<uint8_t> dir =
        volume.Read(offset, static_cast<size_t>(std::min<uint64_t>(clusterBytes, kMaxLabelSearchBytes)));
    ByteSpan span(dir);
    for (size_t off = 0; off + kDirEntryBytes <= span.size; off += kDirEntryBytes) {
        uint8_t first = span.data[off];
        uint8_t attr = span.data[off + 11];
        if (first == 0) break;
        if (first == kDeletedMark || attr == kAttrLongName) continue;
        if ((attr & kAttrVolumeId) != 0 && (attr & kAttrDirectory) == 0) return ShortNameText(span.Sub(off, 11));
    }
    return std::string();
}

}  // namespace

std::optional<VolumeInfo> ProbeFat32(const IByteSource& volume, ByteSpan boot)
{
    std::optional<CFat32BootView> view = CFat32BootView::From(boot);
    if (!view) return std::nullopt;
    // Systems that rename a volume change the root-directory entry, not always
    // the boot sector's copy.
    std::string label = RootDirectoryLabel(volume, *view);
    if (label.empty() && view->HasLabel()) {
        label = ShortNameText(view->LabelBytes());
        if (label == "NO NAME") label.clear();
    }
    VolumeInfo info{"msdos", "MS-DOS (FAT32)", label, Identifier{}};
    if (view->HasSerial()) info.uuid = IdentifierOf(view->SerialBytes());
    info.sizeBytes = LengthBytes(view->TotalSectors(), view->BytesPerSector());
    return info;
}

}  // namespace diskarb
