/*
 * Decodes NTFS mapping pairs without reading past a byte budget that is cut to the record. ReadRun
 * parses one pair and sign-extends its delta. Decode adds the deltas up into absolute start
 * clusters, SumLengths adds up the lengths, and FirstOffset returns the first offset unsigned.
 * Every read stays below the end that ListEnd computes.
 */
#include "FileSystemCommon/CDRNtfsRunList.h"

#include <algorithm>

namespace NORV {

namespace {

// A header above 0x8F asks for an offset field wider than 8 bytes.
constexpr uint8_t kMaxRunHeader = 0x8F;
constexpr unsigned kMaxFieldBytes = 8;

uint64_t ReadUnsigned(ByteSpan bytes, uint64_t at, unsigned width)
{
    uint64_t value = 0;
    // Little-endian; a width of 0 gives 0.
    for (unsigned i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes.data[at + i]) << (8 * i);
    return value;
}

// The end of what the run list may read: the budget, cut to the record.
uint64_t ListEnd(ByteSpan record, uint64_t offset, int64_t budgetBytes)
{
    // A budget of 0 or less, or an offset past the record, gives an end equal to the offset, so
    // ReadRun reads nothing.
    if (budgetBytes <= 0 || offset >= record.size) return offset;
    return offset + std::min<uint64_t>(static_cast<uint64_t>(budgetBytes), record.size - offset);
}

}  // namespace

bool CDRNtfsRunList::ReadRun(ByteSpan record, uint64_t at, uint64_t end, tagRawRun& run)
{
    if (at >= end) return false;
    const uint8_t header = record.data[at];
    const unsigned lengthBytes = header & 0x0F;
    const unsigned offsetBytes = header >> 4;
    if (header == 0 || header > kMaxRunHeader || lengthBytes > kMaxFieldBytes) return false;
    // Both fields must fit between the header byte and the end.
    if (lengthBytes + offsetBytes > end - at - 1) return false;
    run.length = ReadUnsigned(record, at + 1, lengthBytes);
    run.unsignedDelta = ReadUnsigned(record, at + 1 + lengthBytes, offsetBytes);
    run.delta = static_cast<int64_t>(run.unsignedDelta);
    // Sign extension. Example: a one-byte offset of 0xFF has bit 7 set and becomes -1. An 8-byte
    // field is already full width.
    if (offsetBytes > 0 && offsetBytes < kMaxFieldBytes && (run.unsignedDelta >> (8 * offsetBytes - 1)) != 0) {
        run.delta = static_cast<int64_t>(run.unsignedDelta | (~0ull << (8 * offsetBytes)));
    }
    run.offsetBytes = offsetBytes;
    run.size = 1 + lengthBytes + offsetBytes;
    return true;
}

std::vector<tagNTFS_RUN> CDRNtfsRunList::Decode(ByteSpan record, uint64_t offset, int64_t budgetBytes,
                                                uint64_t needClusters, uint64_t allocatedBytes, uint64_t clusterBytes)
{
    std::vector<tagNTFS_RUN> runs;
    if (clusterBytes == 0) return runs;
    const uint64_t end = ListEnd(record, offset, budgetBytes);
    int64_t start = 0;
    uint64_t emitted = 0;
    unsigned __int128 covered = 0;
    tagRawRun raw;
    // covered is 128-bit, so the length times the cluster size cannot overflow.
    for (uint64_t at = offset; emitted < needClusters && covered <= allocatedBytes; at += raw.size) {
        if (!ReadRun(record, at, end, raw)) break;
        // The delta is signed from the second run on; a start before the
        // volume's first cluster is a damaged list, not a run.
        if (__builtin_add_overflow(start, raw.delta, &start) || start < 0) break;
        // A sparse run has no offset field and so a delta of 0, so its start repeats the previous
        // run's.
        runs.push_back({static_cast<uint64_t>(start), raw.length, raw.offsetBytes == 0});
        // Only clusters up to needClusters are counted, so emitted never passes it.
        emitted += std::min(raw.length, needClusters - emitted);
        covered += static_cast<unsigned __int128>(raw.length) * clusterBytes;
    }
    return runs;
}

uint64_t CDRNtfsRunList::SumLengths(ByteSpan record, uint64_t offset, int64_t budgetBytes, uint64_t limitClusters)
{
    const uint64_t end = ListEnd(record, offset, budgetBytes);
    uint64_t sum = 0;
    tagRawRun raw;
    for (uint64_t at = offset; sum < limitClusters; at += raw.size) {
        if (!ReadRun(record, at, end, raw)) break;
        // The sum saturates at all ones instead of wrapping.
        sum = raw.length > ~0ull - sum ? ~0ull : sum + raw.length;
    }
    return sum;
}

bool CDRNtfsRunList::FirstOffset(ByteSpan record, uint64_t offset, int64_t budgetBytes, uint64_t& cluster)
{
    tagRawRun raw;
    if (!ReadRun(record, offset, ListEnd(record, offset, budgetBytes), raw)) return false;
    // Read unsigned, unlike Decode's delta. Example: 0xFF gives 255.
    cluster = raw.unsignedDelta;
    return true;
}

}  // namespace NORV
