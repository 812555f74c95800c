// NTFS boot sector and the $VOLUME_NAME attribute of MFT record 3 ($Volume).
// All fields little-endian.
#include <algorithm>
#include <cstring>

#include "Utf16.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr uint64_t kVolumeRecord = 3;
constexpr uint32_t kVolumeNameType = 0x60;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;
constexpr size_t kFixupStride = 512;  // update sequences protect every 512 bytes
constexpr size_t kMinAttributeBytes = 24;
constexpr uint64_t kMaxClusterBytes = 2u << 20;

class CNtfsBootView {
public:
    static bool Check(ByteSpan s)
    {
        if (s.size < 512 || s.data[510] != 0x55 || s.data[511] != 0xAA) return false;
        if (std::memcmp(s.data + 3, "NTFS    ", 8) != 0) return false;
        uint16_t bps = ReadLe16(s, 11);
        if (bps < 256 || bps > 4096 || !IsPowerOfTwo(bps)) return false;
        uint64_t clusterBytes = ClusterBytes(s);
        if (clusterBytes == 0 || clusterBytes > kMaxClusterBytes) return false;
        uint64_t recordBytes = RecordBytes(s);
        return recordBytes >= 256 && recordBytes <= 4096 && IsPowerOfTwo(recordBytes);
    }
    explicit CNtfsBootView(ByteSpan s) : m_bytes(s) {}
    uint64_t ClusterBytes() const { return ClusterBytes(m_bytes); }
    uint64_t RecordBytes() const { return RecordBytes(m_bytes); }
    uint64_t MftCluster() const { return ReadLe64(m_bytes, 48); }
    Identifier Serial() const { return SerialBytes(m_bytes, 72, 8); }

private:
    // Sectors per cluster: 1..128, or 2^(256 - n) sectors for n of 0xF4 and above.
    static uint64_t ClusterBytes(ByteSpan s)
    {
        uint8_t n = s.data[13];
        uint64_t sectors = 0;
        if (n <= 128 && IsPowerOfTwo(n)) sectors = n;
        else if (n >= 0xF4) sectors = 1ull << (256 - n);
        return sectors * ReadLe16(s, 11);
    }
    // Clusters per record when positive, else 2^-n bytes.
    static uint64_t RecordBytes(ByteSpan s)
    {
        int8_t n = static_cast<int8_t>(s.data[64]);
        if (n > 0) return static_cast<uint64_t>(n) * ClusterBytes(s);
        if (n < -31 || n == 0) return 0;
        return 1ull << (-n);
    }
    ByteSpan m_bytes;
};

// Applies the update sequence in place; false when the record is torn or damaged.
bool ApplyFixups(std::vector<uint8_t>& record)
{
    ByteSpan s(record);
    if (s.size < 48 || std::memcmp(s.data, "FILE", 4) != 0) return false;
    const size_t usaOffset = ReadLe16(s, 4);
    const size_t usaCount = ReadLe16(s, 6);
    if (usaCount < 2 || usaCount - 1 > s.size / kFixupStride) return false;
    if (usaOffset > s.size || usaCount * 2 > s.size - usaOffset) return false;
    const uint16_t check = ReadLe16(s, usaOffset);
    for (size_t i = 1; i < usaCount; ++i) {
        size_t tail = i * kFixupStride - 2;
        if (ReadLe16(s, tail) != check) return false;
        record[tail] = record[usaOffset + i * 2];
        record[tail + 1] = record[usaOffset + i * 2 + 1];
    }
    return true;
}

std::string VolumeName(const IByteSource& volume, const CNtfsBootView& boot)
{
    if (boot.MftCluster() > volume.SizeBytes() / boot.ClusterBytes()) return std::string();
    const uint64_t recordBytes = boot.RecordBytes();
    const uint64_t mftOffset = boot.MftCluster() * boot.ClusterBytes();
    std::vector<uint8_t> record = volume.Read(mftOffset + kVolumeRecord * recordBytes, static_cast<size_t>(recordBytes));
    if (record.empty() || !ApplyFixups(record)) return std::string();
    ByteSpan s(record);
    size_t used = std::min<size_t>(ReadLe32(s, 24), s.size);
    size_t off = ReadLe16(s, 20);
    // Each attribute is at least kMinAttributeBytes long, which bounds the walk.
    while (off <= used && kMinAttributeBytes <= used - off) {
        uint32_t type = ReadLe32(s, off);
        uint32_t length = ReadLe32(s, off + 4);
        if (type == kEndMarker || length < kMinAttributeBytes || length > used - off) break;
        bool resident = s.data[off + 8] == 0;
        if (type == kVolumeNameType && resident) {
            uint32_t valueBytes = ReadLe32(s, off + 16);
            uint16_t valueOffset = ReadLe16(s, off + 20);
            return Utf16LeToUtf8(s.Sub(off, length).Sub(valueOffset, valueBytes));
        }
        off += length;
    }
    return std::string();
}

}  // namespace

std::optional<VolumeInfo> ProbeNtfs(const IByteSource& volume, ByteSpan boot)
{
    if (!CNtfsBootView::Check(boot)) return std::nullopt;
    CNtfsBootView view(boot);
    return VolumeInfo{"ntfs", "NTFS", VolumeName(volume, view), view.Serial()};
}

}  // namespace diskarb
