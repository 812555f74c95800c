/*
 * Walks an IDRClusterBitmap one 64-cluster word at a time, where a set bit means used and a clear
 * bit free. ReadFree turns one word into a mask of the free clusters in [cluster, stop) and moves
 * the cursor to the word's end. FindRunEnd, CountFreeBytes and ForEachFree loop on it, never
 * starting below the map's origin, and a word that fails to read ends the walk with nullopt.
 * AllFree is CountFreeBytes run with one-byte clusters, and WordOfBytes builds a word from a byte
 * map, low byte first.
 */
#include "FileSystem/CDRFreeClusterWalker.h"

#include <algorithm>

namespace NORV {

namespace {

constexpr uint64_t kWordClusters = 64;

// Bits below `bit` are set. 64 or more gives all ones, because shifting a 64-bit value by 64 is
// undefined.
uint64_t MaskBelow(uint64_t bit) { return bit >= kWordClusters ? ~0ull : (1ull << bit) - 1; }

uint64_t CountBits(uint64_t bits) { return static_cast<uint64_t>(__builtin_popcountll(bits)); }

// The free clusters from `cluster` (at or past the origin) up to `stop` (at
// most the map's end) that share its word, as bits from the word's first
// cluster `base`; `cluster` moves past them.
bool ReadFree(const IDRClusterBitmap& bits, uint64_t& cluster, uint64_t stop, uint64_t& base, uint64_t& freeBits)
{
    // Example: origin 0, cluster 130 and stop 200 give word 2 and base 128. `to` is min(72, 64) =
    // 64, bits 2 to 63 stay in the mask, and the cursor moves to 192.
    const uint64_t word = (cluster - bits.Origin()) / kWordClusters;
    base = bits.Origin() + word * kWordClusters;
    uint64_t used = 0;
    if (!bits.ReadWord(word, used)) return false;
    // Callers only call while cluster < stop, so stop - base cannot wrap.
    const uint64_t to = std::min(stop - base, kWordClusters);
    freeBits = ~used & MaskBelow(to) & ~MaskBelow(cluster - base);
    cluster = base + to;
    return true;
}

}  // namespace

std::optional<CDRFreeClusterWalker::tagRunEnd> CDRFreeClusterWalker::FindRunEnd(const IDRClusterBitmap& bits,
                                                                                uint64_t first, uint64_t length,
                                                                                uint64_t clusterBytes)
{
    if (length == 0 || clusterBytes == 0) return std::nullopt;
    const uint64_t end = bits.EndCluster();
    uint64_t remaining = length;
    // There is no increment here: ReadFree moves `cluster` to the end of the word it read.
    for (uint64_t cluster = std::max(first, bits.Origin()); cluster < end;) {
        uint64_t base = 0;
        uint64_t freeBits = 0;
        if (!ReadFree(bits, cluster, end, base, freeBits)) return std::nullopt;
        const uint64_t freeBytes = CountBits(freeBits) * clusterBytes;
        if (remaining > freeBytes) {
            remaining -= freeBytes;
            continue;
        }
        // The run ends in this word, in its free cluster number `skipped`.
        const uint64_t skipped = (remaining - 1) / clusterBytes;
        // Each pass clears the lowest set bit. remaining <= freeBytes leaves at least skipped + 1
        // bits, so ctz below sees a nonzero mask.
        for (uint64_t k = 0; k < skipped; ++k) freeBits &= freeBits - 1;
        return tagRunEnd{base + static_cast<uint64_t>(__builtin_ctzll(freeBits)), remaining - skipped * clusterBytes};
    }
    return std::nullopt;
}

std::optional<uint64_t> CDRFreeClusterWalker::CountFreeBytes(const IDRClusterBitmap& bits, uint64_t first,
                                                             uint64_t last, uint64_t lastBytes, uint64_t clusterBytes)
{
    const uint64_t end = bits.EndCluster();
    const uint64_t stop = std::min(last, end);
    uint64_t total = 0;
    uint64_t base = 0;
    uint64_t freeBits = 0;
    // `last` is excluded here; only lastBytes of it count, below.
    for (uint64_t cluster = std::max(first, bits.Origin()); cluster < stop;) {
        if (!ReadFree(bits, cluster, stop, base, freeBits)) return std::nullopt;
        total += CountBits(freeBits) * clusterBytes;
    }
    // Only a `last` inside the map counts. The one-cluster window leaves at most one bit in
    // freeBits.
    if (lastBytes != 0 && last >= bits.Origin() && last < end) {
        uint64_t cluster = last;
        if (!ReadFree(bits, cluster, last + 1, base, freeBits)) return std::nullopt;
        if (freeBits != 0) total += lastBytes;
    }
    return total;
}

std::optional<uint64_t> CDRFreeClusterWalker::ForEachFree(const IDRClusterBitmap& bits, uint64_t first, uint64_t stop,
                                                          uint64_t most,
                                                          const std::function<void(uint64_t cluster)>& take)
{
    stop = std::min(stop, bits.EndCluster());
    uint64_t found = 0;
    // `found < most` is tested in both loops, so `take` is called at most `most` times.
    for (uint64_t cluster = std::max(first, bits.Origin()); cluster < stop && found < most;) {
        uint64_t base = 0;
        uint64_t freeBits = 0;
        if (!ReadFree(bits, cluster, stop, base, freeBits)) return std::nullopt;
        for (; freeBits != 0 && found < most; ++found) {
            take(base + static_cast<uint64_t>(__builtin_ctzll(freeBits)));
            freeBits &= freeBits - 1;
        }
    }
    return found;
}

std::optional<bool> CDRFreeClusterWalker::AllFree(const IDRClusterBitmap& bits, uint64_t first, uint64_t last)
{
    // An empty range counts as all free.
    if (last < first) return true;
    // Counted in one-byte clusters, free bytes are free clusters.
    const std::optional<uint64_t> free = CountFreeBytes(bits, first, last, 1, 1);
    if (!free) return std::nullopt;
    // Example: first 5 and last 9 all free give 4 whole clusters plus 1 byte for the last, 5 = 9 -
    // 5 + 1.
    return *free == last - first + 1;
}

uint64_t CDRFreeClusterWalker::WordOfBytes(const std::vector<uint8_t>& bytes, uint64_t index)
{
    uint64_t word = 0;
    for (uint64_t k = 0; k < 8; ++k) {
        const uint64_t at = index * 8 + k;
        // Bytes past the map read as 0xFF, so a partial last word shows its missing clusters as
        // used.
        const uint64_t byte = at < bytes.size() ? bytes[at] : 0xFF;
        word |= byte << (8 * k);
    }
    return word;
}

}  // namespace NORV
