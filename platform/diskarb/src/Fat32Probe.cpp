// FAT32 boot sector and root-directory label, after Microsoft's "FAT: General
// Overview of On-Disk Format". All fields little-endian.
#include <algorithm>

#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr size_t kDirEntryBytes = 32;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedMark = 0xE5;

class CFat32BootView {
public:
    // FAT32 is told by its shape: no fixed root directory, no 16-bit FAT size,
    // a 32-bit FAT size. Sector 512..4096 bytes, cluster 1..128 sectors. The
    // total sector count may sit in the 16-bit field: mkfs.fat puts it there on
    // small volumes, and Linux and Windows mount them.
    static bool Check(ByteSpan s)
    {
        if (s.size < 512 || s.data[510] != 0x55 || s.data[511] != 0xAA) return false;
        if (!(s.data[0] == 0xEB && s.data[2] == 0x90) && s.data[0] != 0xE9) return false;
        uint16_t bps = ReadLe16(s, 11);
        if (bps < 512 || bps > 4096 || !IsPowerOfTwo(bps)) return false;
        if (s.data[13] > 128 || !IsPowerOfTwo(s.data[13])) return false;
        if (ReadLe16(s, 14) == 0 || s.data[16] == 0) return false;
        if (ReadLe16(s, 17) != 0 || ReadLe16(s, 22) != 0) return false;
        return ReadLe32(s, 36) != 0 && (ReadLe16(s, 19) != 0 || ReadLe32(s, 32) != 0);
    }
    explicit CFat32BootView(ByteSpan s) : m_bytes(s) {}
    uint32_t BytesPerSector() const { return ReadLe16(m_bytes, 11); }
    uint32_t SectorsPerCluster() const { return m_bytes.data[13]; }
    uint32_t ReservedSectors() const { return ReadLe16(m_bytes, 14); }
    uint32_t FatCount() const { return m_bytes.data[16]; }
    uint32_t FatSectors() const { return ReadLe32(m_bytes, 36); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, 44); }
    // 0x29 carries serial and label, 0x28 the serial only.
    bool HasSerial() const { return m_bytes.data[66] == 0x29 || m_bytes.data[66] == 0x28; }
    bool HasLabel() const { return m_bytes.data[66] == 0x29; }
    Identifier Serial() const { return SerialBytes(m_bytes, 67, 4); }
    ByteSpan Label() const { return m_bytes.Sub(71, 11); }

private:
    ByteSpan m_bytes;
};

// The label entry of the root directory's first cluster; empty when none.
std::string RootDirectoryLabel(const IByteSource& volume, const CFat32BootView& boot)
{
    const uint64_t clusterBytes = static_cast<uint64_t>(boot.SectorsPerCluster()) * boot.BytesPerSector();
    const uint64_t firstDataSector =
        boot.ReservedSectors() + static_cast<uint64_t>(boot.FatCount()) * boot.FatSectors();
    if (boot.RootCluster() < 2) return std::string();
    const uint64_t offset = firstDataSector * boot.BytesPerSector() + (boot.RootCluster() - 2ull) * clusterBytes;
    std::vector<uint8_t> dir = volume.Read(offset, static_cast<size_t>(std::min<uint64_t>(clusterBytes, kMaxLabelSearchBytes)));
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
    if (!CFat32BootView::Check(boot)) return std::nullopt;
    CFat32BootView view(boot);
    // Systems that rename a volume change the root-directory entry, not always
    // the boot sector's copy.
    std::string label = RootDirectoryLabel(volume, view);
    if (label.empty() && view.HasLabel()) {
        label = ShortNameText(view.Label());
        if (label == "NO NAME") label.clear();
    }
    VolumeInfo info{"msdos", "MS-DOS (FAT32)", label, Identifier{}};
    if (view.HasSerial()) info.uuid = view.Serial();
    return info;
}

}  // namespace diskarb
