// FAT32 free space: the free-cluster bitmap built from the allocation table,
// the free-cluster answers the carver asks, and read windows over free clusters.
#include <algorithm>
#include <climits>
#include <new>

#include "Fat32FsInfoView.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "FileSystem/CDRFreeClusterWalker.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// All bits set. It marks an offset as absent, and it stands for a device end whose byte count
// overflows in LastClusterOnDevice.
constexpr unsigned long long kNone = ~0ull;
// Data clusters are numbered from 2, so cluster c starts (c - 2) clusters past DataStartSector().
constexpr unsigned long long kFirstCluster = 2;
// The read cache of a free-cluster window's stream.
constexpr long long kWindowCacheBytes = 4194304;
// Read windows of kind 3 build a missing bitmap with these limits.
constexpr int kWindowTableHint = 268435456;
constexpr int kWindowTableCache = 16777216;
// The deep scan's kinds of read window.
constexpr int kWindowFreeClusters = 1;
constexpr int kWindowWithFreeMap = 3;

// Clamps to LLONG_MAX so a large unsigned count never turns negative and is never mistaken for the
// -1 failure result. For example, 2^63 becomes LLONG_MAX.
long long Saturated(unsigned long long value)
{
    return value > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(value);
}

// The allocation table read as bits from cluster 2, for a volume without a
// bitmap: an entry of 0 is a free cluster, one that cannot be read is in use.
class CTableBits : public IDRClusterBitmap {
public:
    // m_end is one past the last cluster. With a null table it is 2, so no cluster falls below it
    // and m_table is never dereferenced.
    CTableBits(Fat32TablePtr table, unsigned long long lastCluster)
        : m_table(std::move(table)), m_end(m_table ? lastCluster + 1 : kFirstCluster)
    {
    }

    uint64_t Origin() const override { return kFirstCluster; }
    uint64_t EndCluster() const override { return m_end; }
    // Word `index` covers clusters 2 + 64*index through 2 + 64*index + 63; word 1 covers clusters
    // 66 to 129. A set bit marks a cluster in use. Clusters at or past m_end and entries that
    // cannot be read are set, and the word is always reported as read.
    bool ReadWord(uint64_t index, uint64_t& bits) const override
    {
        bits = 0;
        for (uint64_t k = 0; k < 64; ++k) {
            const uint64_t cluster = kFirstCluster + index * 64 + k;
            const std::optional<uint32_t> entry = cluster < m_end ? m_table->Entry(cluster) : std::nullopt;
            if (!entry || !CDRFat32AllocationTable::IsFreeEntry(*entry)) bits |= 1ull << k;
        }
        return true;
    }

private:
    Fat32TablePtr m_table;
    unsigned long long m_end;
};

}  // namespace

// Folds "unknown" into 0, so callers cannot tell an unknown amount from a full volume.
unsigned long long CDRFileSystemFat32::GetFreeSpaceSize() { return KnownFreeSpaceBytes().value_or(0); }

std::optional<unsigned long long> CDRFileSystemFat32::KnownFreeSpaceBytes()
{
    const std::optional<unsigned long long> clusters = FreeClusterCount();
    if (!clusters) return std::nullopt;
    // For example, 1000 free clusters of 4096 bytes give 4,096,000 bytes.
    return *clusters * ClusterBytes();
}

std::optional<unsigned long long> CDRFileSystemFat32::FreeClusterCount()
{
    // Invalid geometry answers nullopt before any sector or table is read.
    if (!GeometryValid()) return std::nullopt;
    const std::optional<unsigned long long> hinted = FsInfoFreeClusters();
    // FSInfo is tried first because it is one sector read, while counting walks every table entry.
    return hinted ? hinted : CountedFreeClusters();
}

std::optional<unsigned long long> CDRFileSystemFat32::FsInfoFreeClusters()
{
    // FSInfo lies among the reserved sectors, after the boot sector.
    if (m_fsInfoSector == 0 || m_fsInfoSector >= m_reservedSectors) return std::nullopt;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // Requires a handle, and keeps (m_volumeSector + m_fsInfoSector) * bytesPerSector within long
    // long before that product is used as the read offset.
    if (!handle || m_volumeSector > static_cast<unsigned long long>(LLONG_MAX) / bytesPerSector - m_fsInfoSector) {
        return std::nullopt;
    }
    std::vector<uint8_t> sector(bytesPerSector, 0);
    const long long offset = static_cast<long long>((m_volumeSector + m_fsInfoSector) * bytesPerSector);
    // A short or failed read gives nullopt, so FreeClusterCount falls back to counting.
    if (handle->Read(offset, sector.data(), static_cast<unsigned int>(sector.size())) !=
        static_cast<int>(sector.size())) {
        return std::nullopt;
    }
    // The view rejects a sector that does not hold FSInfo, which also sends the caller to
    // counting.
    const std::optional<CFat32FsInfoView> info = CFat32FsInfoView::From(ByteSpan(sector));
    if (!info) return std::nullopt;
    // A count above the FAT's clusters, or a hint outside them, was not kept
    // by a writer of this FAT: the entries are counted instead.
    const uint32_t hint = info->NextFreeCluster();
    const bool hintFits = hint == CFat32FsInfoView::kUnknown || (hint >= kFirstCluster && hint <= LastCluster());
    // For example, with m_clusterCount 1000 a stored count of 5000 is refused. A hint of 1 or past
    // LastCluster() is refused as well.
    if (info->FreeClusters() > m_clusterCount || !hintFits) return std::nullopt;
    return info->FreeClusters();
}

std::optional<unsigned long long> CDRFileSystemFat32::CountedFreeClusters()
{
    // The table held before this call is passed to DropTableLoadedSince after counting, so the
    // table Table() may load here goes through that call.
    const Fat32TablePtr before = Snapshot().table;
    const Fat32TablePtr table = Table();
    std::optional<uint64_t> bytes;
    // The zero stand-in of an unusable table would count every cluster free.
    if (table && table->IsUsable()) {
        const unsigned long long last = LastClusterOnDevice();
        // A cluster size of 1 and no trailing bytes make the byte count a count of free clusters
        // from 2 to `last`, inclusive. Clusters past the device are left out.
        bytes = CDRFreeClusterWalker::CountFreeBytes(CTableBits(table, last), kFirstCluster, last + 1, 0, 1);
    }
    DropTableLoadedSince(before);
    return bytes;
}

// For example, with 512-byte sectors and 8 sectors per FAT the table is 4096 bytes, or 1024
// entries. That needs (1024 + 2) bits, rounded up to 129 bytes, unless the device's last cluster
// caps the length lower.
unsigned long long CDRFileSystemFat32::BitmapLengthBytes() const
{
    // One bit per table entry, plus two.
    const unsigned long long tableBytes = static_cast<unsigned long long>(m_bytesPerSector) * m_sectorsPerFat;
    // Rounds up so a trailing partial entry still gets a bit.
    const unsigned long long entries = tableBytes / 4 + (tableBytes % 4 != 0);
    // A damaged parameter block can claim a table far larger than the
    // volume's clusters, and clusters far past the device; bytes past the
    // last cluster on the device would only hold set bits.
    return std::min((entries + 2) / 8 + ((entries + 2) % 8 != 0), LastClusterOnDevice() / 8 + 1);
}

// For example, with the data area at sector 1000, 512-byte sectors and 4096-byte clusters, offset
// 520192 (sector 1016) gives (520192 - 512000) / 4096 + 2 = cluster 4. Offsets before the data
// area or at or past m_endSector give nullopt.
std::optional<unsigned long long> CDRFileSystemFat32::ClusterOfOffset(unsigned long long offset) const
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    if (!GeometryValid() || offset == kNone) return std::nullopt;
    const unsigned long long sector = offset / bytesPerSector;
    if (sector < DataStartSector() || sector >= m_endSector) return std::nullopt;
    return (offset - DataStartSector() * bytesPerSector) / ClusterBytes() + kFirstCluster;
}

// The same mapping as ClusterOfOffset, taking a sector instead of a byte offset.
std::optional<unsigned long long> CDRFileSystemFat32::HeapClusterOfSector(unsigned long long sector) const
{
    if (!GeometryValid() || sector < DataStartSector() || sector >= m_endSector) return std::nullopt;
    return (sector - DataStartSector()) / m_sectorsPerCluster + kFirstCluster;
}

std::optional<bool> CDRFileSystemFat32::AnyInUseNow(unsigned long long first, unsigned long long last)
{
    // A missing bitmap is built with the read-window limits. After that the map is read again,
    // because InitBitMap does not return it.
    if (!Snapshot().map) InitBitMap(kWindowTableHint, kWindowTableCache);
    const Fat32FreeMapPtr map = Snapshot().map;
    if (!map || map->IsAllFree()) return std::nullopt;
    const std::optional<bool> allFree = CDRFreeClusterWalker::AllFree(*map, first, last);
    if (!allFree) return std::nullopt;
    // In use exactly when the walker finds the range not all free. A walker failure stays unknown.
    return !*allFree;
}

unsigned long long CDRFileSystemFat32::LastClusterOnDevice() const
{
    // A damaged parameter block, or a saved root record's size, can claim
    // clusters far past the device's end: they hold nothing, whatever their
    // table entries say, and reading them entry by entry would take minutes.
    unsigned long long deviceEnd = 0;
    // On overflow the end is kNone, so only DeviceBytes(), when known, bounds it.
    if (__builtin_mul_overflow(m_endSector, static_cast<unsigned long long>(m_bytesPerSector), &deviceEnd)) {
        deviceEnd = kNone;
    }
    const unsigned long long deviceBytes = DeviceBytes();
    if (deviceBytes > 0) deviceEnd = std::min(deviceEnd, deviceBytes);
    // Takes the device's last byte. An end of 0, or a last byte before the data area, leaves no
    // cluster.
    const std::optional<unsigned long long> lastOnDevice =
        deviceEnd != 0 ? ClusterOfOffset(deviceEnd - 1) : std::nullopt;
    // Returns 1 when no cluster is on the device, so ranges ending at last + 1 = 2 are empty.
    // Otherwise the value is capped at the volume's LastCluster().
    return lastOnDevice ? std::min(*lastOnDevice, LastCluster()) : kFirstCluster - 1;
}

long long CDRFileSystemFat32::WalkAllocation(const tagCaches& caches, bool standInCounts,
                                             const std::function<long long(const IDRClusterBitmap&)>& walk) const
{
    const bool useMap = caches.map && (standInCounts || !caches.map->IsAllFree());
    if (useMap) return walk(*caches.map);
    // caches.table may be null. The walk then sees every cluster in use.
    return walk(CTableBits(caches.table, LastClusterOnDevice()));
}

bool CDRFileSystemFat32::IsCluserFree(unsigned long long cluster)
{
    const Fat32FreeMapPtr map = Snapshot().map;
    // A cluster the map does not cover reads as in use. The table is consulted only when there is
    // no bitmap at all.
    if (map) return map->IsFree(cluster).value_or(false);
    return IsCluserFreeEx(cluster);
}

long long CDRFileSystemFat32::InitBitMapBuffer(int sizeHint, int cacheSize)
{
    InitBitMap(sizeHint, cacheSize);
    // Always reports 0, whether or not a bitmap was built.
    return 0;
}

void CDRFileSystemFat32::ClearBitMapBuffer()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_freeMap.reset();
}

void CDRFileSystemFat32::InitBitMap(int sizeHint, int cacheSize)
{
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        // A real bitmap is kept, and a zero sizeHint only asks for an existing one. The lock is
        // released before loading, so two threads may both build, and the later store wins.
        if ((m_freeMap && !m_freeMap->IsAllFree()) || sizeHint == 0) return;
        // An all-free stand-in is tried again: the table may be readable now.
        m_freeMap.reset();
    }
    // The table is loaded only when none is cached. It must be present before InitBitMapFromFat,
    // which reads it through Table().
    if (!Snapshot().table) InitFat(sizeHint, cacheSize);
    InitBitMapFromFat();
    InitFat(0, 0);
}

void CDRFileSystemFat32::InitBitMapFromFat()
{
    // The length comes from the parameter block and the device end alone, so it is the same
    // whether or not the table loads.
    const unsigned long long lengthBytes = BitmapLengthBytes();
    const Fat32TablePtr table = Table();
    // A table that cannot be read gives no bitmap, so nothing reads as free;
    // an unusable one gives the all-free stand-in, so carving covers the volume.
    if (!table) return;
    Fat32FreeMapPtr map;
    if (table->IsUsable()) {
        try {
            map = CDRFat32FreeMap::Build(*table, LastClusterOnDevice() - 1, lengthBytes);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!map) map = CDRFat32FreeMap::AllFree(lengthBytes);
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_freeMap = std::move(map);
}

int CDRFileSystemFat32::InitBuffer(int)
{
    // With zero sectors per FAT or per cluster no map could be sized, so the call fails without
    // touching the caches.
    if (m_sectorsPerFat == 0 || m_sectorsPerCluster == 0) return -1;
    ClearBitMapBuffer();
    InitBitMapFromFat();
    const Fat32FreeMapPtr map = Snapshot().map;
    return map && (!map->IsAllFree() || m_tableUnusable.load()) ? 0 : -1;
}

void CDRFileSystemFat32::ClearBuffer()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (m_table && m_table->IsInMemory()) m_table.reset();
    if (m_freeMap && !m_freeMap->IsAllFree()) m_freeMap.reset();
}

long long CDRFileSystemFat32::GetFreeClusers(unsigned long long from, unsigned long long to,
                                             unsigned long long* clusters, int capacity)
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // `from` and `to` are device byte offsets in the data area. `to` may equal the volume's end
    // byte but not pass it.
    if (!clusters || !GeometryValid() || from / bytesPerSector < DataStartSector() ||
        to / bytesPerSector > m_endSector || (to / bytesPerSector == m_endSector && to % bytesPerSector != 0) ||
        to < from) {
        return -1;
    }
    const unsigned long long dataStart = DataStartSector() * bytesPerSector;
    const unsigned long long first = (from - dataStart) / ClusterBytes() + kFirstCluster;
    const unsigned long long end = (to - dataStart) / ClusterBytes() + kFirstCluster;
    const unsigned long long count = end - first;
    // A range larger than `capacity` writes nothing and returns the needed count. For example,
    // with 4096-byte clusters and `to` 40960 bytes past `from` at the data start, count is 10, so
    // a capacity of 8 returns 10. A negative capacity counts as 0.
    if (count > static_cast<unsigned long long>(std::max(capacity, 0))) return Saturated(count);
    const Fat32FreeMapPtr map = Snapshot().map;
    // Unlike the vector form, this form answers only from a built bitmap, never from the table.
    if (!map) return -1;
    long long written = 0;
    // At most `count` clusters are visited, so `clusters` never receives more than capacity
    // entries.
    CDRFreeClusterWalker::ForEachFree(*map, first, end, count, [&](unsigned long long cluster) {
        clusters[written++] = GetSectorOfFirstCluser(cluster);
    });
    return written;
}

long long CDRFileSystemFat32::GetFreeClusers(unsigned long long offset, long long length,
                                             std::vector<unsigned long long>& list)
{
    const std::optional<unsigned long long> first = ClusterOfOffset(offset);
    if (length < 0 || !first) return -1;
    // A zero length returns `offset` itself, not a count.
    if (length == 0) return Saturated(offset);
    const unsigned long long inCluster =
        (offset - DataStartSector() * static_cast<unsigned long long>(m_bytesPerSector)) % ClusterBytes();
    // For example, a 4000-byte length starting 1000 bytes into a 4096-byte cluster spans (4000 +
    // 1000 + 4095) / 4096 = 2 clusters.
    const unsigned long long wanted =
        (static_cast<unsigned long long>(length) + inCluster + ClusterBytes() - 1) / ClusterBytes();
    tagCaches caches = Snapshot();
    if (!caches.map) caches.table = Table();
    return WalkAllocation(caches, true, [&](const IDRClusterBitmap& bits) {
        const std::optional<uint64_t> appended = CDRFreeClusterWalker::ForEachFree(
            bits, *first, LastCluster() + 1, wanted,
            [&](unsigned long long cluster) { list.push_back(GetSectorOfFirstCluser(cluster)); });
        // A walker failure appends nothing it reports and returns 0, not -1.
        return static_cast<long long>(appended.value_or(0));
    });
}

long long CDRFileSystemFat32::GetFreeClustersEx(unsigned long long offset, unsigned long long end,
                                                std::vector<unsigned long long>& list)
{
    const std::optional<unsigned long long> first = ClusterOfOffset(offset);
    const Fat32FreeMapPtr map = Snapshot().map;
    if (!first || !map || end < offset) return -1;
    const unsigned long long dataStart = DataStartSector() * static_cast<unsigned long long>(m_bytesPerSector);
    // The end cluster is capped one past the volume's last cluster.
    const unsigned long long last = std::min((end - dataStart) / ClusterBytes() + kFirstCluster, LastCluster() + 1);
    const std::optional<uint64_t> appended = CDRFreeClusterWalker::ForEachFree(
        *map, *first, last, ~0ull,
        [&](unsigned long long cluster) { list.push_back(GetSectorOfFirstCluser(cluster)); });
    return static_cast<long long>(appended.value_or(0));
}

int CDRFileSystemFat32::GetBitMap(unsigned long long offset, unsigned char* buffer, int size)
{
    const std::optional<unsigned long long> cluster = ClusterOfOffset(offset);
    const Fat32FreeMapPtr map = Snapshot().map;
    if (!buffer || !cluster || !map) return -1;
    // Cluster c's bit lies in byte c / 8. For example, cluster 21 is bit 5 of byte 2.
    const unsigned long long firstByte = *cluster / 8;
    for (int k = 0; k < size; ++k) {
        const std::optional<uint8_t> byte = map->Byte(firstByte + static_cast<unsigned long long>(k));
        // Copying stops at the first byte the map lacks, leaving the rest of `buffer` as it was.
        if (!byte) break;
        buffer[k] = *byte;
    }
    return static_cast<int>(*cluster % 8);
}

long long CDRFileSystemFat32::GetOffsetEnd(unsigned long long offset, long long length, int mode)
{
    const std::optional<unsigned long long> first = ClusterOfOffset(offset);
    if (length < 0 || !first) return -1;
    if (length == 0) return Saturated(offset);
    // Mode 0 adds plainly, clamping so offset + length cannot wrap.
    if (mode == 0)
        return Saturated(offset +
                         std::min<unsigned long long>(static_cast<unsigned long long>(length), ~0ull - offset));
    tagCaches caches = Snapshot();
    // The table is fetched only when the walk will need it, that is, with no real bitmap.
    if (!caches.map || caches.map->IsAllFree()) caches.table = caches.table ? caches.table : Table();
    return WalkAllocation(caches, false, [&](const IDRClusterBitmap& bits) -> long long {
        const std::optional<CDRFreeClusterWalker::tagRunEnd> end =
            CDRFreeClusterWalker::FindRunEnd(bits, *first, static_cast<unsigned long long>(length), ClusterBytes());
        if (!end) return -1;
        // The device offset where `length` bytes of free space from `offset` end: the end
        // cluster's start byte plus the bytes used in it.
        return Saturated(GetSectorOfFirstCluser(end->cluster) * static_cast<unsigned long long>(m_bytesPerSector) +
                         end->bytesInCluster);
    });
}

long long CDRFileSystemFat32::GetDistance(unsigned long long from, unsigned long long to, int mode)
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    if (from == kNone || to == kNone || from / bytesPerSector < m_volumeSector) return -1;
    // `to` is clamped to the volume's end byte, and `from` must not lie before the volume.
    to = std::min(to, m_endSector * bytesPerSector);
    if (to < from) return -1;
    if (mode == 0) return Saturated(to - from);
    const std::optional<unsigned long long> first = ClusterOfOffset(from);
    // An end equal to the volume's end byte is one past the data, so its last byte is used to find
    // the cluster.
    const std::optional<unsigned long long> last = ClusterOfOffset(to == m_endSector * bytesPerSector ? to - 1 : to);
    if (!first || !last) return -1;
    // Within one cluster the distance is the plain byte difference, with no free-space check.
    if (*first == *last) return Saturated(to - from);
    tagCaches caches = Snapshot();
    if (!caches.map || caches.map->IsAllFree()) caches.table = caches.table ? caches.table : Table();
    const unsigned long long lastCluster = (to - DataStartSector() * bytesPerSector) / ClusterBytes() + kFirstCluster;
    // The count runs to `to`: whole free clusters from `first`, then lastBytes into lastCluster.
    const unsigned long long lastBytes = (to - DataStartSector() * bytesPerSector) % ClusterBytes();
    return WalkAllocation(caches, false, [&](const IDRClusterBitmap& bits) -> long long {
        const std::optional<uint64_t> bytes =
            CDRFreeClusterWalker::CountFreeBytes(bits, *first, lastCluster, lastBytes, ClusterBytes());
        return bytes ? Saturated(*bytes) : -1;
    });
}

IDRShareMemory* CDRFileSystemFat32::GetShareMemory(unsigned long long offset, int length, int type)
{
    if (type == kWindowFreeClusters) return FreeClusterWindow(offset, length);
    if (type == kWindowWithFreeMap) return MappedWindow(offset, length);
    // Kinds other than 1 and 3 read the device bytes plainly.
    return ReadPlainWindow(offset, length, type, static_cast<int>(m_sectorsPerCluster));
}

IDRShareMemory* CDRFileSystemFat32::FreeClusterWindow(unsigned long long offset, int length)
{
    // The window's bytes are those of the free clusters from offset's
    // cluster on, read one after the other: what a file laid over free space holds.
    std::vector<unsigned long long> starts;
    // The share memory takes an int cluster count. An offset with no free clusters ahead gives no
    // window.
    if (length <= 0 || GetFreeClusers(offset, length, starts) <= 0 || starts.size() > INT_MAX) return nullptr;
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(
        CreateShareMemory(static_cast<int>(starts.size()), length, 0, kWindowFreeClusters));
    if (!window) return nullptr;
    void* buffer = nullptr;
    unsigned long long* clusters = nullptr;
    window->GetBuffer(buffer);
    // The window must hold exactly one slot per free cluster.
    if (!buffer || window->GetClusers(clusters) != static_cast<int>(starts.size()) || !clusters) return nullptr;
    // The starts are copied before Clusers2ContinueSectors, which empties `starts`.
    std::copy(starts.begin(), starts.end(), clusters);
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = Clusers2ContinueSectors(starts);
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(RunStream(runs));
    if (!stream) return nullptr;
    // The stream's read cache is capped at 4 MiB.
    stream->SetTmpBufferSize(static_cast<int>(std::min(stream->GetSize(), kWindowCacheBytes)));
    // When the free clusters hold fewer than `length` bytes, only that many are read, and the rest
    // of the buffer is left as it was.
    const long long readable = std::min<long long>(stream->GetSize(), length);
    if (readable > 0) stream->Read(0, buffer, static_cast<unsigned int>(readable));
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    window->SetBytesPerSector(m_bytesPerSector);
    window->SetSectorsPerCluser(static_cast<int>(m_sectorsPerCluster));
    // The start sector is that of `offset`, not of the first free cluster.
    window->SetStartSector(offset / bytesPerSector);
    return window.Detach();
}

IDRShareMemory* CDRFileSystemFat32::MappedWindow(unsigned long long offset, int length)
{
    if (!Snapshot().map) InitBitMap(kWindowTableHint, kWindowTableCache);
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(
        ReadPlainWindow(offset, length, kWindowWithFreeMap, static_cast<int>(m_sectorsPerCluster)));
    const std::optional<unsigned long long> first = ClusterOfOffset(offset);
    // Every failure after the plain read still returns the plain window, without free-cluster
    // data.
    if (!window || !first) return window.Detach();
    std::vector<unsigned long long> starts;
    if (GetFreeClustersEx(offset, offset + static_cast<unsigned long long>(length), starts) <= 0)
        return window.Detach();
    // The excerpt starts at the byte of the window's first cluster and covers its last.
    const unsigned long long clusters = static_cast<unsigned long long>(length) / ClusterBytes() + 2;
    // Bytes the map cannot supply keep the 0xFF fill.
    std::vector<unsigned char> excerpt(clusters / 8 + 2, 0xFF);
    // `bit` is the position of `offset`'s cluster within the excerpt's first byte.
    const int bit = GetBitMap(offset, excerpt.data(), static_cast<int>(excerpt.size()));
    if (bit < 0) return window.Detach();
    window->SetFreeClustersBitmap(starts.data(), static_cast<long long>(starts.size()), excerpt.data(),
                                  static_cast<long long>(excerpt.size()), bit);
    return window.Detach();
}

}  // namespace NORV
