/*
 * Checks an NTFS boot sector and reads its geometry. Check tests length, signature, name, sector
 * size, cluster size and record size in that order, and returns the first rule that fails. From
 * builds a view only when Check passes, so the accessors read fields already known to be in range.
 * Check and the accessors share the same helpers to decode the cluster and record sizes.
 */
#include "NtfsBootView.h"

#include <cstring>

#include "BootSignature.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

// 2 << 20 is 2 MiB, the largest cluster Check accepts.
constexpr uint64_t kMaxClusterBytes = 2u << 20;

// Sectors per cluster: 1..128, or 2^(256 - n) sectors for n of 0xF4 and above;
// 0 when the byte names no size.
uint64_t ClusterBytesOf(ByteSpan s)
{
    const uint8_t n = s.data[13];
    uint64_t sectors = 0;
    if (n <= 128 && IsPowerOfTwo(n)) sectors = n;
    else if (n >= 0xF4) sectors = 1ull << (256 - n);
    return sectors * ReadLe16(s, 11);
}

// Clusters per record when positive, else 2^-n bytes; 0 when the byte names no size.
uint64_t RecordBytesOf(ByteSpan s)
{
    const int8_t n = static_cast<int8_t>(s.data[64]);
    if (n > 0) return static_cast<uint64_t>(n) * ClusterBytesOf(s);
    // A signed byte of -10 (0xF6) gives 1 << 10 = 1024 bytes. Values below -31 are turned away
    // here, before the shift.
    if (n < -31 || n == 0) return 0;
    return 1ull << (-n);
}

}  // namespace

eNtfsBootCheck CNtfsBootView::Check(ByteSpan s)
{
    if (s.size < kBootSectorBytes) return eNtfsBootCheck::TooShort;
    if (!HasBootSignature(s)) return eNtfsBootCheck::NoBootSignature;
    if (std::memcmp(s.data + 3, "NTFS    ", 8) != 0) return eNtfsBootCheck::BadName;
    const uint16_t sectorBytes = ReadLe16(s, 11);
    if (sectorBytes < 256 || sectorBytes > 4096 || !IsPowerOfTwo(sectorBytes)) return eNtfsBootCheck::BadSectorSize;
    const uint64_t clusterBytes = ClusterBytesOf(s);
    // A cluster size of 0 means the byte named no size.
    if (clusterBytes == 0 || clusterBytes > kMaxClusterBytes) return eNtfsBootCheck::BadClusterSize;
    const uint64_t recordBytes = RecordBytesOf(s);
    // A positive count can exceed the range: 2 clusters of 4096 bytes give 8192, which is
    // rejected.
    if (recordBytes < 256 || recordBytes > 4096 || !IsPowerOfTwo(recordBytes)) return eNtfsBootCheck::BadRecordSize;
    return eNtfsBootCheck::Ok;
}

std::optional<CNtfsBootView> CNtfsBootView::From(ByteSpan bytes)
{
    if (Check(bytes) != eNtfsBootCheck::Ok) return std::nullopt;
    return CNtfsBootView(bytes);
}

uint64_t CNtfsBootView::ClusterBytes() const { return ClusterBytesOf(m_bytes); }
uint64_t CNtfsBootView::RecordBytes() const { return RecordBytesOf(m_bytes); }
Identifier CNtfsBootView::Serial() const { return SerialBytes(m_bytes, 72, 8); }

}  // namespace diskarb
