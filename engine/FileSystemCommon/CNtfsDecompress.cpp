/*
 * Implements a read stream over one compression unit. The constructor derives the unit's byte size
 * and how many compressed bytes to read. Read and ReadBlock check the range and ask the shared
 * unit cache for the bytes, and the cache calls Decode only when it holds a different unit. Decode
 * reads the compressed clusters from the data stream, decompresses them into a zeroed unit and
 * bumps a global count. The factory builds the stream inside the guard, so an allocation failure
 * releases the data stream and is reported as an exception.
 */
#include "FileSystemCommon/CNtfsDecompress.h"

#include <algorithm>
#include <climits>
#include <new>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/CNtfsLznt1.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

// Relaxed increments suffice because only the total is read, not its order against other memory.
std::atomic<unsigned long long> g_ntfsUnitsDecompressed{0};

namespace {

// A compression unit is 16 clusters; compression is only used with clusters
// of at most 4 KiB, so a unit past 16 x 64 KiB is a damaged header and is not
// allocated.
constexpr long long kMaxUnitClusters = 16;
constexpr long long kMaxClusterBytes = 0x10000;

size_t UnitBytes(long long firstVcn, long long lastVcn, int clusterBytes)
{
    // Example: VCNs 16 to 31 with 4096-byte clusters give 16 clusters and 65536 bytes; VCNs 0 to
    // 16 give 17 clusters and return 0.
    if (lastVcn < firstVcn || clusterBytes <= 0 || clusterBytes > kMaxClusterBytes) return 0;
    const unsigned long long clusters =
        static_cast<unsigned long long>(lastVcn) - static_cast<unsigned long long>(firstVcn) + 1;
    if (clusters > static_cast<unsigned long long>(kMaxUnitClusters)) return 0;
    return static_cast<size_t>(clusters) * static_cast<size_t>(clusterBytes);
}

long long StreamSize(long long firstVcn, long long lastVcn, int clusterSize)
{
    long long clusters = 0, size = 0;
    // Any overflow or a negative product gives size 0, not a wrapped value.
    if (__builtin_sub_overflow(lastVcn, firstVcn, &clusters) || __builtin_add_overflow(clusters, 1, &clusters) ||
        __builtin_mul_overflow(clusters, static_cast<long long>(clusterSize), &size) || size < 0) {
        return 0;
    }
    return size;
}

}  // namespace

CNtfsDecompress::CNtfsDecompress(long long firstVcn, long long lastVcn, int clusterSize, int compressedClusters,
                                 tagSTREAM_NODE data, std::shared_ptr<CNtfsUnitCache> cache)
    : CNtfsBlock(firstVcn, lastVcn, clusterSize, static_cast<unsigned>(std::max(compressedClusters, 0)), data),
      m_streamSize(StreamSize(firstVcn, lastVcn, clusterSize)),
      m_unitBytes(UnitBytes(firstVcn, lastVcn, m_clusterBytes)),
      m_compressedBytes(m_unitBytes == 0 ? 0
                                         : std::min<size_t>(m_compressedClusters, kMaxUnitClusters) *
                                               static_cast<size_t>(m_clusterBytes)),
      m_cache(cache ? std::move(cache) : std::make_shared<CNtfsUnitCache>()),
      m_key(CNtfsUnitCache::NewKey())
{
}

bool CNtfsDecompress::SetSize(long long size)
{
    m_streamSize = size;
    return true;
}

int CNtfsDecompress::Read(long long offset, void* buffer, unsigned int length)
{
    if (length > INT_MAX) return -1;
    return ReadBlock(offset, static_cast<unsigned char*>(buffer), static_cast<int>(length));
}

int CNtfsDecompress::ReadBlock(long long offset, unsigned char* buffer, int length)
{
    if (!buffer || length < 0 || m_unitBytes == 0 ||
        !InBounds(offset, static_cast<unsigned long long>(length), static_cast<long long>(m_unitBytes))) {
        return -1;
    }
    try {
        // The decoder runs under the cache's lock, so one thread decodes while other readers of
        // the same cache wait.
        const bool read = m_cache->Read(
            m_key, [this](std::vector<uint8_t>& unit) { Decode(unit); }, static_cast<uint64_t>(offset), buffer,
            static_cast<size_t>(length));
        return read ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void CNtfsDecompress::Decode(std::vector<uint8_t>& unit)
{
    unit.assign(m_unitBytes, 0);
    std::vector<uint8_t> compressed(m_compressedBytes, 0);
    // Compressed clusters that cannot be read leave zeros: the chunks they
    // held end early and the rest of the unit reads as zeros.
    if (m_data.stream && !compressed.empty() &&
        m_data.stream->Read(0, compressed.data(), static_cast<unsigned>(compressed.size())) != 0) {
        std::fill(compressed.begin(), compressed.end(), 0);
    }
    CNtfsLznt1::Decompress(ByteSpan(compressed), unit.data(), unit.size());
    g_ntfsUnitsDecompressed.fetch_add(1, std::memory_order_relaxed);
}

IDRFileStream* CreateNtfsDecompress(long long firstVcn, long long lastVcn, int clusterSize, int compressedClusters,
                                    int pieceType, IDRFileStream* data)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        CNtfsDecompress* stream = new (std::nothrow)
            CNtfsDecompress(firstVcn, lastVcn, clusterSize, compressedClusters, {pieceType, data}, nullptr);
        if (!stream) {
            // The constructor never ran, so the data stream's reference is released here before
            // the failure is thrown into the guard.
            CDRRefPtr<IDRFileStream>::Adopt(data);
            throw std::bad_alloc();
        }
        return stream;
    });
}

}  // namespace NORV
