/*
 * Validates an NTFS boot sector or its parameter block and decodes the encoded size bytes. Check
 * needs a whole sector with the signature and the name, then tests the sector, cluster and record
 * sizes on the block. CheckVolume takes the block alone and also requires the MFT to start inside
 * the volume. The two Field functions encode sizes back into field bytes.
 */
#include "NtfsBootView.h"

#include <cstring>

#include "BootSignature.h"

namespace ondisk {

namespace {

constexpr size_t kNameOffset = 3;
constexpr uint8_t kLargestCountedCluster = 128;
// Sectors-per-cluster bytes from this one on give 2^(256 - n) sectors.
constexpr uint8_t kFirstShiftedCluster = 0xF4;
constexpr uint32_t kDefaultRecordSizeField = 0xF6;

constexpr bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

uint32_t CNtfsBootView::RecordSizeField(uint32_t bytes)
{
    if (!IsPowerOfTwo(bytes)) return kDefaultRecordSizeField;
    // For 1024 bytes the trailing-zero count is 10, and -10 as a byte is 0xF6, which RecordBytes
    // reads back as 1 << 10.
    return static_cast<uint8_t>(-__builtin_ctz(bytes));
}

uint8_t CNtfsBootView::SectorsPerClusterField(uint32_t sectors)
{
    if (!IsPowerOfTwo(sectors)) return 0;
    if (sectors <= kLargestCountedCluster) return static_cast<uint8_t>(sectors);
    const int shift = __builtin_ctz(sectors);
    // 256 sectors give shift 8 and byte 248, which reads back as 1 << 8; shifts above 12 fit no
    // byte and give 0.
    return shift <= 256 - kFirstShiftedCluster ? static_cast<uint8_t>(256 - shift) : 0;
}

uint32_t CNtfsBootView::SectorsPerCluster() const
{
    const uint8_t n = m_block.data[kOffSectorsPerCluster];
    if (n <= kLargestCountedCluster && IsPowerOfTwo(n)) return n;
    // The byte 0 and the bytes 129 up to 0xF3 are neither counted nor shifted, so they give 0 and
    // the size checks reject them.
    if (n >= kFirstShiftedCluster) return 1u << (256 - n);
    return 0;
}

uint64_t CNtfsBootView::RecordBytes() const
{
    const int8_t n = static_cast<int8_t>(m_block.data[kOffRecordSize]);
    if (n > 0) return static_cast<uint64_t>(n) * ClusterBytes();
    // A positive byte counts clusters, a byte from -1 to -31 gives 2 to its negated value in
    // bytes, and 0 or any lower byte gives 0.
    if (n < -31 || n == 0) return 0;
    return 1ull << (-n);
}

eNtfsBootCheck CNtfsBootView::CheckSizes() const
{
    if (!IsSectorBytes(BytesPerSector())) return eNtfsBootCheck::BadSectorSize;
    if (!IsClusterBytes(ClusterBytes())) return eNtfsBootCheck::BadClusterSize;
    if (!IsRecordBytes(RecordBytes())) return eNtfsBootCheck::BadRecordSize;
    return eNtfsBootCheck::Ok;
}

eNtfsBootCheck CNtfsBootView::Check(ByteSpan s)
{
    if (!s.data || s.size < kBootSectorBytes) return eNtfsBootCheck::TooShort;
    if (!HasBootSignature(s)) return eNtfsBootCheck::NoBootSignature;
    if (std::memcmp(s.data + kNameOffset, "NTFS    ", 8) != 0) return eNtfsBootCheck::BadName;
    return CNtfsBootView(s.Sub(kBlockOffset, kBlockBytes)).CheckSizes();
}

std::optional<CNtfsBootView> CNtfsBootView::From(ByteSpan bootSector)
{
    if (Check(bootSector) != eNtfsBootCheck::Ok) return std::nullopt;
    return CNtfsBootView(bootSector.Sub(kBlockOffset, kBlockBytes));
}

eNtfsBootCheck CNtfsBootView::CheckVolume(ByteSpan block)
{
    const std::optional<CNtfsBootView> view = FromBlock(block);
    if (!view) return eNtfsBootCheck::TooShort;
    const eNtfsBootCheck sizes = view->CheckSizes();
    if (sizes != eNtfsBootCheck::Ok) return sizes;
    // The cluster is a whole number of sectors here, so the division cannot fail.
    const uint64_t clusters = view->TotalSectors() / (view->ClusterBytes() / view->BytesPerSector());
    if (view->MftCluster() >= clusters) return eNtfsBootCheck::MftPastEnd;
    return eNtfsBootCheck::Ok;
}

std::optional<CNtfsBootView> CNtfsBootView::FromBlock(ByteSpan block)
{
    if (!block.data || block.size < kBlockBytes) return std::nullopt;
    return CNtfsBootView(block.Sub(0, kBlockBytes));
}

}  // namespace ondisk
