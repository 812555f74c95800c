// exFAT free space: the cluster map from the allocation bitmap or the FAT,
// the free-cluster answers the carver asks, and read windows over free clusters.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "FileSystem/CDRFreeClusterWalker.h"
#include "FileSystemCommon/CDRExfatEntryView.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "FileSystemCommon/IDRStreamDamage.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Wide = unsigned __int128;

// Returned as the "-1" the header promises when no cluster is found. It is also passed as `need`
// to mean "no limit on the count" and as `stop` to mean "no end cluster". GetDistance refuses it
// as an offset.
constexpr unsigned long long kNone = ~0ull;
// Type-3 windows may hold the FAT whole up to this size.
constexpr long long kWindowFatLimit = 0x10000000;
// The stream cache size that MappedWindow passes to InitFat for a FAT larger than the limit above.
constexpr int kWindowFatCache = 0x1000000;

// Rounds up, for example CeilDiv(10, 8) = 2 and CeilDiv(16, 8) = 2. b must not be 0.
unsigned long long CeilDiv(unsigned long long a, unsigned long long b) { return a / b + (a % b != 0); }

// The allocation bitmap read a piece at a time, the buffer growing as the
// pieces arrive: the length comes from the boot sector, so a bitmap that runs
// past the device ends at the first piece the device delivers none of (the
// stream reads it as zeros); the map counts the clusters after it free, as
// those zeros would.
bool ReadBitmap(IDRFileStream& stream, unsigned long long length, std::vector<uint8_t>& bytes)
{
    // Each read is at most 65536 bytes. The last piece is whatever remains of `length`.
    constexpr unsigned long long kPiece = 1 << 16;
    // Streams without the damage interface give a null pointer here. The whole length is then
    // read, with no check for missing pieces.
    auto* damage = static_cast<IDRStreamDamage*>(stream.GetInterface(kIDRStreamDamageInterface));
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        stream.SetTmpBufferSize(0);
        for (unsigned long long at = 0; at < length; at += kPiece) {
            const unsigned long long piece = std::min(kPiece, length - at);
            // The counter is sampled before each piece, so the difference below measures only this
            // piece.
            const unsigned long long damagedBefore = damage ? damage->GetDamagedBytes() : 0;
            // The buffer grows before the read, so it always ends with the piece being filled.
            bytes.resize(static_cast<size_t>(at + piece));
            if (stream.Read(static_cast<long long>(at), bytes.data() + at, static_cast<unsigned>(piece)) != 0) {
                return false;
            }
            // Only a piece that is damaged whole ends the read, and it is dropped. For example,
            // with length 150000 and the third piece (18928 bytes) wholly damaged, bytes ends at
            // 131072. A partly damaged piece is kept as read.
            if (damage && damage->GetDamagedBytes() - damagedBefore >= piece) {
                bytes.resize(static_cast<size_t>(at));
                break;
            }
        }
        // A cut-short bitmap still counts as success. FreeClusterCount rejects it by its size,
        // while the map treats the missing clusters as free.
        return true;
    });
}

// The FAT read as bits from cluster 2, for walks without a cluster map: an
// entry of 0 is a free cluster. The bits end with the byte that holds the
// last cluster the FAT describes; an entry that cannot be read fails its word.
class CFatBits : public IDRClusterBitmap {
public:
    // m_end covers the clusters that both the FAT and the volume describe, rounded up to whole
    // bytes, and is at least 2. For example, with 100 clusters and 200 FAT entries, min(200, 102)
    // = 102, and CeilDiv(102, 8) * 8 = 104.
    CFatBits(CDRExfatFatTable& fat, uint64_t clusterCount)
        : m_fat(fat),
          m_clusterEnd(clusterCount + 2),
          m_end(std::max<uint64_t>(CeilDiv(std::min(fat.EntryCount(), clusterCount + 2), 8) * 8, 2))
    {
    }

    // Bit 0 of word 0 stands for cluster 2, the first heap cluster.
    uint64_t Origin() const override { return 2; }
    uint64_t EndCluster() const override { return m_end; }
    // Word `index` covers clusters 2 + 64 * index through 2 + 64 * index + 63. Clusters at or past
    // m_end or past the volume keep value 1, so they read as in use. A single FAT entry that
    // cannot be read fails the whole word.
    bool ReadWord(uint64_t index, uint64_t& bits) const override
    {
        bits = 0;
        for (uint64_t k = 0; k < 64; ++k) {
            const uint64_t cluster = 2 + index * 64 + k;
            uint32_t value = 1;
            if (cluster < m_end && cluster < m_clusterEnd && !m_fat.Entry(cluster, value)) return false;
            if (value != 0) bits |= 1ull << k;
        }
        return true;
    }

private:
    CDRExfatFatTable& m_fat;
    uint64_t m_clusterEnd;
    uint64_t m_end;
};

}  // namespace

// ---- Cluster map ----

void CDRFileSystemExfat::InitBitMap(long long limit, int buffer)
{
    // A map already held is kept, so repeated calls cost nothing.
    if (m_map.IsHeld()) return;
    // The all-free stand-in is dropped so that a map can be tried again.
    m_map.Clear();
    // The allocation bitmap is tried first. The FAT is used only when the bitmap cannot be found,
    // read or converted.
    if (LoadAllocationBitmap()) return;
    // The FAT is loaded with the caller's limit and cache size before the map is built from it.
    InitFat(limit, buffer);
    InitBitMapFromFat();
}

bool CDRFileSystemExfat::LoadAllocationBitmap()
{
    std::vector<uint8_t> disk;
    // Fails if either the read or the conversion fails, which sends InitBitMap on to the FAT.
    return ReadAllocationBitmap(disk) && m_map.FromAllocationBitmap(disk, m_clusterCount);
}

std::optional<unsigned long long> CDRFileSystemExfat::FreeClusterCount()
{
    std::vector<uint8_t> bitmap;
    // A bitmap cut short by ReadBitmap is shorter than CeilDiv(count, 8) bytes, so no count is
    // given for it. For example, 100 clusters need 13 bytes.
    if (!ReadAllocationBitmap(bitmap) || bitmap.size() < CeilDiv(m_clusterCount, 8)) return std::nullopt;
    unsigned long long used = 0;
    const unsigned long long wholeBytes = m_clusterCount / 8;
    // With 100 clusters, the first 12 bytes cover clusters 2 to 97 whole. The last byte
    // contributes only its low 4 bits.
    for (unsigned long long i = 0; i < wholeBytes; ++i) used += static_cast<unsigned>(__builtin_popcount(bitmap[i]));
    // The last byte's bits past the cluster count describe no cluster.
    const unsigned tailBits = static_cast<unsigned>(m_clusterCount % 8);
    if (tailBits != 0) used += static_cast<unsigned>(__builtin_popcount(bitmap[wholeBytes] & ((1u << tailBits) - 1)));
    // Free clusters are those whose bits are clear.
    return m_clusterCount - used;
}

// An unknown count reads as 0 here, while KnownFreeSpaceBytes keeps it distinct.
unsigned long long CDRFileSystemExfat::GetFreeSpaceSize() { return KnownFreeSpaceBytes().value_or(0); }

std::optional<unsigned long long> CDRFileSystemExfat::KnownFreeSpaceBytes()
{
    const std::optional<unsigned long long> clusters = FreeClusterCount();
    if (!clusters) return std::nullopt;
    return *clusters * ClusterBytes();
}

// Only the root directory's first cluster is searched for the bitmap entry. Reaching an
// end-of-directory entry first means there is no bitmap.
bool CDRFileSystemExfat::ReadAllocationBitmap(std::vector<uint8_t>& disk)
{
    std::vector<uint8_t> root;
    if (!ReadCluster(m_rootCluster, root)) return false;
    const unsigned long long bitmapBytes = CeilDiv(m_clusterCount, 8);
    const ByteSpan all(root);
    std::optional<CDRExfatEntryView> entry;
    // Steps one directory entry at a time. A partial entry at the cluster's end is not read.
    for (size_t at = 0; at + CDRExfatEntryView::kSize <= all.size; at += CDRExfatEntryView::kSize) {
        entry = CDRExfatEntryView::From(all.Sub(at, CDRExfatEntryView::kSize));
        if (entry->Type() == kExfatEntryEnd) return false;
        if (entry->Type() == kExfatEntryBitmap) break;
        // Cleared so that a loop that runs out without finding the bitmap entry leaves `entry`
        // empty.
        entry.reset();
    }
    // A bitmap that cannot describe every cluster is not trusted.
    if (!entry || !IsInside(entry->FirstCluster()) || entry->DataLength() < bitmapBytes) return false;

    // For example, 13 bitmap bytes on 512-byte sectors need 1 sector.
    const unsigned long long sectors = CeilDiv(bitmapBytes, static_cast<unsigned long long>(m_bytesPerSector));
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    const unsigned long long first = entry->FirstCluster();
    // A FAT entry of 0 is how a file written in one run looks (see the header). Its clusters are
    // taken as consecutive from the first one.
    if (IsCluserFreeEx(first)) {
        // No FAT entry (or no usable FAT): the bitmap is taken as one run.
        ContiguousRuns(GetSectorOfFirstCluser(first), sectors, runs);
    } else {
        // A chain that yields fewer sectors than the bitmap needs is rejected rather than read
        // short.
        GetDataSectors(first, sectors, true, false, runs);
        unsigned long long found = 0;
        for (const tagSECTOR_OR_CLUSER_NODE& run : runs) found += run.sectorCount;
        if (found < sectors) return false;
    }
    // Adopt takes over the reference the call returns.
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(GetStream(runs, 0));
    if (!stream) return false;
    return ReadBitmap(*stream, bitmapBytes, disk);
}

// When the FAT is unusable or cannot be converted, an all-free map over the volume's clusters
// stands in.
void CDRFileSystemExfat::InitBitMapFromFat()
{
    if (m_map.IsHeld()) return;
    if (!m_fat.IsValid() || !m_map.FromFat(m_fat, m_clusterCount)) m_map.AllFree(m_clusterCount);
}

int CDRFileSystemExfat::InitBuffer(int)
{
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    // Refuses when there is no file handle or the FAT length or cluster size was never set (0 or
    // all bits set).
    if (!handle || m_fatLength == 0 || m_fatLength == ~0u || m_sectorsPerCluster == 0 || m_sectorsPerCluster == ~0u) {
        return -1;
    }
    // Cleared first so that a fresh map is built even if one is held.
    m_map.Clear();
    // A limit of 0 makes InitFat read the FAT through a stream whenever the FAT is needed.
    InitBitMap(0, 0);
    return m_map.IsHeld() ? 0 : -1;
}

long long CDRFileSystemExfat::InitBitMapBuffer(int limit, int buffer)
{
    // The result is not checked; callers always get 0.
    InitBitMap(limit, buffer);
    return 0;
}

void CDRFileSystemExfat::ClearBuffer()
{
    // Drops the FAT's image and the map. ClearBitFat goes further and also clears the FAT itself.
    m_fat.ClearImage();
    m_map.Clear();
}

void CDRFileSystemExfat::ClearBitMapBuffer() { m_map.Clear(); }

void CDRFileSystemExfat::ClearBitFat()
{
    ClearBuffer();
    m_fat.Clear();
}

std::optional<unsigned long long> CDRFileSystemExfat::HeapClusterOfSector(unsigned long long sector) const
{
    // For example, with the heap at sector 2048 and 8 sectors per cluster, sector 2063 gives (15 /
    // 8) + 2 = 3. Sectors before the heap or at or past m_endSector give no cluster.
    if (!GeometryUsable() || sector < FirstDataSector() || sector >= m_endSector) return std::nullopt;
    return (sector - FirstDataSector()) / m_sectorsPerCluster + 2;
}

std::optional<bool> CDRFileSystemExfat::AnyInUseNow(unsigned long long first, unsigned long long last)
{
    if (!HasMap()) InitBitMap(0, 0);
    // A map built from the FAT gives no answer, for the reason the header gives.
    if (!m_map.IsFromAllocationBitmap()) return std::nullopt;
    const std::optional<bool> allFree = CDRFreeClusterWalker::AllFree(m_map, first, last);
    if (!allFree) return std::nullopt;
    // The walker answers "all free", so this reports its opposite.
    return !*allFree;
}

bool CDRFileSystemExfat::IsCluserFree(unsigned long long cluster)
{
    if (!HasMap()) InitBitMap(0, 0);
    // The FAT entry is consulted only when no map could be made.
    return HasMap() ? m_map.IsFree(cluster) : IsCluserFreeEx(cluster);
}

unsigned long long CDRFileSystemExfat::GetNextCluserFree(unsigned long long cluster)
{
    // Clusters run from 2 to m_clusterCount + 1. The search begins just after `cluster`.
    if (cluster < 2 || cluster >= m_clusterCount + 2) return kNone;
    return GetNextCluserFreeEx(cluster + 1, m_clusterCount + 1);
}

unsigned long long CDRFileSystemExfat::GetNextCluserFreeEx(unsigned long long from, unsigned long long to)
{
    if (!HasMap()) InitBitMap(0, 0);
    // The upper end is clamped to the last cluster of the volume.
    to = std::min(to, m_clusterCount + 1);
    if (from > to) return kNone;
    unsigned long long found = kNone;
    WalkAllocation(HasMap() ? eMapSource::Map : eMapSource::Fat, [&](const IDRClusterBitmap& bits) {
        // The walk's stop is exclusive, hence to + 1. It is asked for a single cluster, which the
        // callback records.
        CDRFreeClusterWalker::ForEachFree(bits, from, to + 1, 1, [&](unsigned long long cluster) { found = cluster; });
        return 0LL;
    });
    return found;
}

// ---- Free space ----
// Walks read the cluster map (or the FAT) a word of 64 clusters at a time.
// Every walk ends with the map, which covers the volume's clusters and no more.

long long CDRFileSystemExfat::WalkAllocation(eMapSource source,
                                             const std::function<long long(const IDRClusterBitmap&)>& walk)
{
    // The FAT source loads the FAT and wraps it in a CFatBits that lives only for this walk.
    if (source == eMapSource::Map) return walk(m_map);
    InitFat(0, 0);
    return walk(CFatBits(m_fat, m_clusterCount));
}

long long CDRFileSystemExfat::GetFreeClusers(unsigned long long from, unsigned long long to,
                                             unsigned long long* sectors, int capacity)
{
    // Computed in 128 bits so that bytes per sector times sectors cannot overflow.
    const Wide end = Wide(m_bytesPerSector) * m_endSector;
    if (!sectors || !GeometryUsable() || from / static_cast<unsigned long long>(m_bytesPerSector) < FirstDataSector() ||
        Wide(to) > end) {
        return -1;
    }
    if (!HasMap()) InitBitMap(0, 0);
    if (!HasMap()) return -1;
    const unsigned long long first = ClusterOfOffset(from);
    // The stop is exclusive, so the cluster holding `to` is not searched. A `to` before the heap
    // gives an empty range.
    const unsigned long long stop = to / static_cast<unsigned long long>(m_bytesPerSector) < FirstDataSector()
                                        ? first
                                        : std::max(first, ClusterOfOffset(to));
    // A range wider than `capacity` returns its width without writing anything, so the caller can
    // size its array. For example, first 10, stop 50 and capacity 32 return 40. A negative
    // capacity counts as 0.
    if (stop - first > static_cast<unsigned long long>(std::max(capacity, 0))) {
        return static_cast<long long>(stop - first);
    }
    std::vector<unsigned long long> list;
    // Asking for at most the range's width keeps the list within `capacity`.
    const long long found = AppendFreeClusters(first, stop, stop - first, list);
    if (found < 0) return -1;
    std::copy(list.begin(), list.end(), sectors);
    return found;
}

long long CDRFileSystemExfat::AppendFreeClusters(unsigned long long first, unsigned long long stop,
                                                 unsigned long long need, std::vector<unsigned long long>& list)
{
    // Each free cluster is recorded by its first sector. An unreadable word makes the whole call
    // -1.
    const std::optional<uint64_t> found = CDRFreeClusterWalker::ForEachFree(
        m_map, first, stop, need, [&](unsigned long long cluster) { list.push_back(GetSectorOfFirstCluser(cluster)); });
    return found ? static_cast<long long>(*found) : -1;
}

long long CDRFileSystemExfat::GetFreeClustersEx(unsigned long long from, unsigned long long to,
                                                std::vector<unsigned long long>& list)
{
    if (!OffsetInHeap(from)) return -1;
    if (!HasMap()) InitBitMap(0, 0);
    if (!HasMap()) return -1;
    const unsigned long long first = ClusterOfOffset(from);
    // A `to` before the heap gives an empty range, not an error.
    if (to / static_cast<unsigned long long>(m_bytesPerSector) < FirstDataSector()) return 0;
    const unsigned long long stop = ClusterOfOffset(to);
    // `need` is unlimited here; only `stop` bounds the walk.
    return stop <= first ? 0 : AppendFreeClusters(first, stop, kNone, list);
}

long long CDRFileSystemExfat::GetFreeClusers(unsigned long long offset, long long length,
                                             std::vector<unsigned long long>& list)
{
    if (length < 0 || !OffsetInHeap(offset)) return -1;
    if (length == 0) return 0;
    if (!HasMap()) InitBitMap(0, 0);
    if (!HasMap()) return -1;
    const unsigned long long cb = ClusterBytes();
    const unsigned long long rel = offset - FirstDataSector() * static_cast<unsigned long long>(m_bytesPerSector);
    // Counts the clusters that `length` bytes span from offset's place in its cluster. For
    // example, with 4096-byte clusters, 1000 bytes in and a length of 8000, CeilDiv(9000, 4096) =
    // 3.
    const unsigned long long need = CeilDiv(static_cast<unsigned long long>(length) + rel % cb, cb);
    // The walk has no end cluster and ends when `need` is met or the map ends.
    return AppendFreeClusters(ClusterOfOffset(offset), kNone, need, list);
}

long long CDRFileSystemExfat::GetBitMap(unsigned long long offset, unsigned char* out, int size)
{
    if (!out || !OffsetInHeap(offset)) return -1;
    if (!HasMap()) InitBitMap(0, 0);
    const unsigned long long c = ClusterOfOffset(offset);
    const unsigned long long bytes = m_map.ByteCount();
    // The inner min keeps the subtraction from wrapping when the cluster lies past the map. In
    // that case nothing is copied, and the rest of `out` is left as it was.
    const unsigned long long copied = std::min<unsigned long long>(bytes - std::min(bytes, c / 8), std::max(size, 0));
    for (unsigned long long k = 0; k < copied; ++k) {
        if (!m_map.ReadByte(c / 8 + k, out[k])) return -1;
    }
    // Returns the cluster's bit within the first copied byte. For example, cluster 21 copies from
    // byte 2 and returns 5.
    return static_cast<long long>(c % 8);
}

long long CDRFileSystemExfat::GetOffsetEnd(unsigned long long offset, long long length, int mode)
{
    if (length < 0 || !OffsetInHeap(offset)) return -1;
    // Zero bytes end where they start, in every mode.
    if (length == 0) return static_cast<long long>(offset);
    if (mode == 0) {
        const Wide end = Wide(offset) + static_cast<unsigned long long>(length);
        // Mode 0 is plain addition, capped at LLONG_MAX.
        return end > Wide(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(end);
    }
    // Allocation comes from the map (built from the allocation bitmap);
    // the FAT alone would count the clusters of contiguous files as free.
    if (!HasMap()) InitBitMap(0, 0);
    return OffsetEndWalk(HasMap() ? eMapSource::Map : eMapSource::Fat, offset, length);
}

long long CDRFileSystemExfat::GetOffsetEndEx(unsigned long long offset, long long length)
{
    if (length < 0 || !OffsetInHeap(offset)) return -1;
    if (length == 0) return static_cast<long long>(offset);
    // Always walks the FAT, even when a map is held.
    return OffsetEndWalk(eMapSource::Fat, offset, length);
}

long long CDRFileSystemExfat::OffsetEndWalk(eMapSource source, unsigned long long offset, long long length)
{
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);
    return WalkAllocation(source, [&](const IDRClusterBitmap& bits) -> long long {
        const std::optional<CDRFreeClusterWalker::tagRunEnd> end = CDRFreeClusterWalker::FindRunEnd(
            bits, ClusterOfOffset(offset), static_cast<unsigned long long>(length), ClusterBytes());
        if (!end) return -1;
        // Converts the walker's cluster and the byte count inside it into a device byte offset. An
        // offset past LLONG_MAX gives -1.
        const Wide at = Wide(GetSectorOfFirstCluser(end->cluster)) * b + end->bytesInCluster;
        return at > Wide(LLONG_MAX) ? -1 : static_cast<long long>(at);
    });
}

long long CDRFileSystemExfat::GetDistance(unsigned long long from, unsigned long long to, int mode)
{
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);
    // `from` must lie at or past the boot sector.
    if (from == kNone || to == kNone || !GeometryUsable() || Wide(from) < Wide(m_bootSector) * b) return -1;
    const Wide volumeEnd = Wide(b) * m_endSector;
    // A `to` past the volume is clamped to the volume's end.
    const unsigned long long end = Wide(to) > volumeEnd ? static_cast<unsigned long long>(volumeEnd) : to;
    if (end < from) return -1;
    // Mode 0 is the plain byte difference.
    if (mode == 0) return static_cast<long long>(std::min<unsigned long long>(end - from, LLONG_MAX));
    if (!HasMap()) InitBitMap(0, 0);
    return DistanceWalk(HasMap() ? eMapSource::Map : eMapSource::Fat, from, end);
}

long long CDRFileSystemExfat::GetDistanceEx(unsigned long long from, unsigned long long to)
{
    // Unlike GetDistance, `to` is not clamped here.
    if (from == kNone || to == kNone || to < from) return -1;
    return DistanceWalk(eMapSource::Fat, from, to);
}

long long CDRFileSystemExfat::DistanceWalk(eMapSource source, unsigned long long from, unsigned long long end)
{
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long endSector = end / b;
    // endSector may equal m_endSector, so a distance can run to the volume's very end.
    if (!OffsetInHeap(from) || endSector < FirstDataSector() || endSector > m_endSector) return -1;
    if (from == end) return 0;
    const unsigned long long cb = ClusterBytes();
    const unsigned long long first = ClusterOfOffset(from);
    // Within one cluster the distance is plain. The cluster of an `end` that lies at the volume's
    // end is never looked up.
    if (endSector < m_endSector && ClusterOfOffset(end) == first) return static_cast<long long>(end - from);
    // The first cluster counts whole, as where a length laid over free
    // clusters ends does; of the cluster holding `end`, the bytes before it.
    const unsigned long long inHeap = end - FirstDataSector() * b;
    return WalkAllocation(source, [&](const IDRClusterBitmap& bits) -> long long {
        const std::optional<uint64_t> total =
            CDRFreeClusterWalker::CountFreeBytes(bits, first, inHeap / cb + 2, inHeap % cb, cb);
        return total ? static_cast<long long>(std::min<uint64_t>(*total, LLONG_MAX)) : -1;
    });
}

long long CDRFileSystemExfat::Clusers2ContinueSectors(std::vector<unsigned long long>& list,
                                                      std::vector<tagSECTOR_OR_CLUSER_NODE>& runs)
{
    // Cluster start sectors are merged into runs. The list is emptied and the number of runs
    // returned.
    runs = CDRSectorRuns::FromClusterStarts(list, m_sectorsPerCluster);
    list.clear();
    return static_cast<long long>(runs.size());
}

// ---- Read windows ----

IDRShareMemory* CDRFileSystemExfat::GetShareMemory(unsigned long long offset, int length, int type)
{
    if (length <= 0 || !GeometryUsable()) return nullptr;
    // Type 1 reads only free clusters and type 3 adds the map excerpt. Other types read the device
    // plainly.
    if (type == 1) return FreeClusterWindow(offset, length);
    if (type == 3) return MappedWindow(offset, length);
    return ReadPlainWindow(offset, length, type, static_cast<int>(m_sectorsPerCluster));
}

IDRShareMemory* CDRFileSystemExfat::FreeClusterWindow(unsigned long long offset, int length)
{
    if (!OffsetInHeap(offset)) return nullptr;
    const unsigned long long cb = ClusterBytes();
    const unsigned long long rel = offset - FirstDataSector() * static_cast<unsigned long long>(m_bytesPerSector);
    // The same count of clusters that GetFreeClusers asks for, so the window and the list agree.
    const unsigned long long count = CeilDiv(static_cast<unsigned long long>(length) + rel % cb, cb);
    return ReadFreeClusterWindow(
        offset, length, count, static_cast<int>(m_sectorsPerCluster),
        [&](std::vector<unsigned long long>& list) { return GetFreeClusers(offset, length, list); });
}

IDRShareMemory* CDRFileSystemExfat::MappedWindow(unsigned long long offset, int length)
{
    // The window begins at its first cluster's first sector, so that its
    // cluster grid and its map excerpt line up with the volume's.
    if (!OffsetInHeap(offset)) return nullptr;
    // This uses a larger FAT limit and cache than the other callers, in case the map must be built
    // from the FAT.
    if (!HasMap()) InitBitMap(kWindowFatLimit, kWindowFatCache);
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long c = ClusterOfOffset(offset);
    const unsigned long long start = GetSectorOfFirstCluser(c);
    // For example, with 512-byte sectors, an offset 700 bytes into its cluster gives lead 700.
    const unsigned long long lead = offset - start * b;
    // Keeps lead + length within an int.
    if (lead > static_cast<unsigned long long>(INT_MAX - length)) return nullptr;
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(
        ReadPlainWindow(start * b, length + static_cast<int>(lead), 3, static_cast<int>(m_sectorsPerCluster)));
    if (!window) return nullptr;
    std::vector<unsigned long long> list;
    // Lists the free clusters from the window's start through offset + length.
    if (GetFreeClustersEx(start * b, offset + static_cast<unsigned long long>(length), list) < 0) return nullptr;
    const unsigned long long clusters = CeilDiv(lead + static_cast<unsigned long long>(length), ClusterBytes());
    // Filled with 0xFF so that bytes GetBitMap does not copy read as in use.
    std::vector<uint8_t> excerpt(clusters / 8 + 3, 0xFF);
    // The window starts on a cluster boundary, so the returned bit is that cluster's place in the
    // first excerpt byte.
    const long long bit = GetBitMap(start * b, excerpt.data(), static_cast<int>(excerpt.size()));
    if (bit < 0) return nullptr;
    window->SetFreeClustersBitmap(list.data(), static_cast<long long>(list.size()), excerpt.data(),
                                  static_cast<long long>(excerpt.size()), static_cast<int>(bit));
    // Detach hands the reference to the caller.
    return window.Detach();
}

extern "C" IDRFileSystem* CreateFileSystemExfat(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                                unsigned long long startSector, unsigned long long endSector,
                                                unsigned long long bootSector, void* bootImage, int bootLength)
{
    // The type argument is not used. A null device, or anything thrown while building, makes the
    // result nullptr.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        CDRRefPtr<CDRFileSystemExfat> fs = CDRRefPtr<CDRFileSystemExfat>::Adopt(
            new CDRFileSystemExfat(device, partition, startSector, endSector, bootSector));
        fs->InitBoot(bootImage, bootLength);
        // Partition information is worked out only when none is given.
        if (!partition) fs->InitPartitionInfo();
        return static_cast<IDRFileSystem*>(fs.Detach());
    });
}

}  // namespace NORV
