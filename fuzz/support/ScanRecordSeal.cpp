/*
 * Rewrites a scan record's body length and trailing CRC-32 in place, so fuzzed records pass those
 * two seals.
 */
#include "ScanRecordSeal.h"

#include "ProductAdapter/DRScanRecord.h"

namespace {

void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void SealScanRecord(std::vector<uint8_t>& bytes)
{
    using namespace NORV;
    // A record too short to hold a header and a checksum is left as it is.
    if (bytes.size() < kScanRecordHeaderBytes + kScanRecordChecksumBytes) return;
    const size_t at = bytes.size() - kScanRecordChecksumBytes;
    constexpr size_t kBodyLengthAt = 16;
    // The body runs from the header's end to the checksum. A 100-byte record with a 32-byte header
    // and a 4-byte checksum would get 64.
    PutLe(bytes, kBodyLengthAt, at - kScanRecordHeaderBytes, 8);
    // The checksum covers everything before it, including the length just written.
    PutLe(bytes, at, ScanRecordCrc32(bytes.data(), at), 4);
}
