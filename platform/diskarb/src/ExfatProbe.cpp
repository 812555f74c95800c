// exFAT main boot sector and the volume label entry of the root directory,
// as Microsoft's published exFAT documentation lays them out. All fields
// little-endian.
#include <algorithm>
#include <cstring>

#include "Utf16.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr size_t kDirEntryBytes = 32;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kLabelEntry = 0x83;
constexpr uint8_t kMaxLabelChars = 11;

class CExfatBootView {
public:
    static bool Check(ByteSpan s)
    {
        if (s.size < 512 || s.data[510] != 0x55 || s.data[511] != 0xAA) return false;
        if (std::memcmp(s.data + 3, "EXFAT   ", 8) != 0) return false;
        for (size_t i = 11; i < 64; ++i)  // the old BIOS parameter block must be zero
            if (s.data[i] != 0) return false;
        uint8_t sectorShift = s.data[108];
        uint8_t clusterShift = s.data[109];
        // Sectors are 512..4096 bytes; clusters at most 32 MiB, so the shift sum is at most 25.
        if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return false;
        return s.data[110] == 1 || s.data[110] == 2;
    }
    explicit CExfatBootView(ByteSpan s) : m_bytes(s) {}
    uint64_t HeapOffsetSectors() const { return ReadLe32(m_bytes, 88); }
    uint32_t ClusterCount() const { return ReadLe32(m_bytes, 92); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, 96); }
    uint32_t SectorShift() const { return m_bytes.data[108]; }
    uint32_t ClusterShift() const { return m_bytes.data[109]; }
    Identifier Serial() const { return SerialBytes(m_bytes, 100, 4); }

private:
    ByteSpan m_bytes;
};

std::string RootDirectoryLabel(const IByteSource& volume, const CExfatBootView& boot)
{
    const uint32_t root = boot.RootCluster();
    // Cluster numbers start at 2 and run to ClusterCount + 1.
    if (root < 2 || root - 2 >= boot.ClusterCount()) return std::string();
    const uint64_t clusterBytes = 1ull << (boot.SectorShift() + boot.ClusterShift());
    const uint64_t offset = (boot.HeapOffsetSectors() << boot.SectorShift()) + (root - 2ull) * clusterBytes;
    std::vector<uint8_t> dir = volume.Read(offset, static_cast<size_t>(std::min<uint64_t>(clusterBytes, kMaxLabelSearchBytes)));
    ByteSpan span(dir);
    for (size_t off = 0; off + kDirEntryBytes <= span.size; off += kDirEntryBytes) {
        uint8_t type = span.data[off];
        if (type == kEndOfDirectory) break;
        if (type != kLabelEntry) continue;
        uint8_t chars = std::min(span.data[off + 1], kMaxLabelChars);
        return Utf16LeToUtf8(span.Sub(off + 2, chars * 2u));
    }
    return std::string();
}

}  // namespace

std::optional<VolumeInfo> ProbeExfat(const IByteSource& volume, ByteSpan boot)
{
    if (!CExfatBootView::Check(boot)) return std::nullopt;
    CExfatBootView view(boot);
    return VolumeInfo{"exfat", "ExFAT", RootDirectoryLabel(volume, view), view.Serial()};
}

}  // namespace diskarb
