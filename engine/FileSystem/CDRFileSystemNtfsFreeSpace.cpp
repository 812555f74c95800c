// NTFS free space: the cluster bitmap read from its $Bitmap record, the
// free-cluster answers the carver asks, and read windows over free clusters.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystem/CDRFreeClusterWalker.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// Record number of $Bitmap in the master file table, read with GetMftRecord(true, …).
constexpr unsigned long long kMftRecordBitmap = 6;
// An offset of all ones is refused with -1 by the offset queries.
constexpr unsigned long long kNone = ~0ull;
// Free-cluster windows read through a buffer of at most 4 MiB.
constexpr int kWindowStreamBuffer = 0x400000;

// A walk's number of clusters, or -1 when the map could not be read.
long long FoundOrFailure(const std::optional<uint64_t>& found) { return found ? static_cast<long long>(*found) : -1; }

}  // namespace

// Reads $Bitmap at most once. m_bitmapTried stops a failed read from being repeated on every query
// until ClearBitMapBuffer resets it. m_bitmap is assigned only after all its bytes are in hand, so
// any failure leaves it empty.
const CDRNtfsBitmap& CDRFileSystemNtfs::Bitmap()
{
    if (!m_bitmap.Empty() || m_bitmapTried) return m_bitmap;
    m_bitmapTried = true;
    const std::vector<unsigned char> record = GetMftRecord(true, kMftRecordBitmap);
    if (record.empty()) return m_bitmap;
    // The bitmap is padded to whole 8-byte words; more than that is damage,
    // and so are clusters the device cannot hold.
    const unsigned long long clusters = std::min(GetCountCluser(), DeviceBytes() / ClusterBytes());
    // Bytes of whole 64-cluster words. Example: 100 clusters give (100 + 63) / 64 = 2 words, which
    // is 16 bytes.
    const unsigned long long wanted = (clusters + 63) / 64 * 8;
    std::vector<unsigned char> bytes;
    CDRMftRecord bitmapRecord(this, record.data(), static_cast<unsigned>(record.size()), true, true);
    DRByteBuffer value;
    // A positive size means GetData returned the bytes in `value`. Otherwise the attribute's runs
    // are read from the device.
    const int residentSize = bitmapRecord.GetData(kNtfsData, value);
    if (residentSize > 0) {
        bytes.assign(value.get(), value.get() + std::min<unsigned long long>(residentSize, wanted));
    } else {
        std::vector<tagNTFS_RUN> runs;
        std::vector<tagSECTOR_OR_CLUSER_NODE> sectors;
        unsigned long long size = 0;
        // RunsToSectors fails on a sparse run, so a map with one is not read.
        if (!GetAttributeRuns(record, kNtfsData, runs, size) || !RunsToSectors(runs, sectors)) return m_bitmap;
        size = std::min(size, wanted);
        CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(GetStream(sectors, static_cast<long long>(size)));
        bytes.assign(static_cast<size_t>(size), 0);
        // Read takes an unsigned length, so a size above UINT_MAX is refused instead of being cut.
        if (!stream || size > UINT_MAX || stream->Read(0, bytes.data(), static_cast<unsigned>(size)) < 0) {
            return m_bitmap;
        }
    }
    // The map covers `clusters`, the smaller of the volume's count and what the device can hold.
    m_bitmap = CDRNtfsBitmap(std::move(bytes), clusters);
    return m_bitmap;
}

// Both limits are ignored. The whole map is read if not tried yet, and 0 is returned whatever the
// outcome.
long long CDRFileSystemNtfs::InitBitMapBuffer(int, int)
{
    Bitmap();
    return 0;
}

// Clearing the flag as well lets the next query read $Bitmap again.
void CDRFileSystemNtfs::ClearBitMapBuffer()
{
    m_bitmap = CDRNtfsBitmap();
    m_bitmapTried = false;
}

bool CDRFileSystemNtfs::AnyRunInUse(const std::vector<tagNTFS_RUN>& runs, unsigned long long clusters)
{
    const CDRNtfsBitmap& bitmap = Bitmap();
    // Without the bitmap nothing tells what is in use; clusters past it name
    // nothing of the volume. However many runs a damaged record claims, no
    // more than the volume's clusters are looked at.
    if (bitmap.Empty()) return false;
    const uint64_t count = bitmap.ClusterCount();
    uint64_t left = std::min<uint64_t>(clusters, count);
    // Example: runs of 10 and 20 clusters with clusters = 15 look at all 10 of the first run and 5
    // of the second.
    for (const tagNTFS_RUN& run : runs) {
        if (left == 0) break;
        const uint64_t length = std::min(run.lengthClusters, left);
        left -= length;
        // Sparse runs and runs starting past the map still use up `left`, since it is reduced
        // before they are skipped.
        if (run.sparse || length == 0 || run.firstCluster >= count) continue;
        // A run crossing the map's end is cut at cluster count - 1.
        const uint64_t last = run.firstCluster + std::min(length, count - run.firstCluster) - 1;
        // A word that cannot be read counts as free, so only a cluster shown to be used gives
        // true.
        if (!CDRFreeClusterWalker::AllFree(bitmap, run.firstCluster, last).value_or(true)) return true;
    }
    return false;
}

bool CDRFileSystemNtfs::IsCluserFree(unsigned long long cluster) { return Bitmap().IsFree(cluster); }

unsigned long long CDRFileSystemNtfs::GetNextCluserFree(unsigned long long cluster)
{
    return static_cast<unsigned long long>(Bitmap().NextFree(cluster));
}

unsigned long long CDRFileSystemNtfs::GetFreeSpaceSize() { return Bitmap().CountFree() * ClusterBytes(); }

// Copies the map from the byte holding the cluster at `offset`, at most `size` bytes, and returns
// that cluster's bit within the first byte copied. Example: boot sector 2048, 8 sectors per
// cluster and offset at sector 2128 give cluster 10, copying from byte 1 and returning 2.
int CDRFileSystemNtfs::GetBitMap(unsigned long long offset, unsigned char* out, int size)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (!out || !ValidGeometry() || offset < m_bootSector * bps || offset / bps >= m_endSector) return -1;
    const unsigned long long k = (offset / bps - m_bootSector) / m_sectorsPerCluster;
    const std::vector<uint8_t>& bytes = Bitmap().Bytes();
    // An empty map has no bytes, so it also gives -1 here.
    if (k / 8 >= bytes.size() || size <= 0) return -1;
    const size_t count = std::min<size_t>(static_cast<size_t>(size), bytes.size() - k / 8);
    std::memcpy(out, bytes.data() + k / 8, count);
    return static_cast<int>(k % 8);
}

// Byte offsets become cluster indexes counted from the boot sector. The first sectors of the free
// clusters from first up to, but not including, last are appended, and their number is returned,
// or -1 on failure. ~0ull sets no limit.
long long CDRFileSystemNtfs::GetFreeClustersEx(unsigned long long begin, unsigned long long end,
                                               std::vector<unsigned long long>& sectors)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (!ValidGeometry() || begin < m_bootSector * bps || end / bps > m_endSector || end < begin) return -1;
    const unsigned long long first = (begin / bps - m_bootSector) / m_sectorsPerCluster;
    const unsigned long long last = (end / bps - m_bootSector) / m_sectorsPerCluster;
    return FoundOrFailure(CDRFreeClusterWalker::ForEachFree(
        Bitmap(), first, last, ~0ull, [&](uint64_t cluster) { sectors.push_back(GetSectorOfFirstCluser(cluster)); }));
}

// When the span has more clusters than `capacity`, nothing is written and the span's cluster count
// is returned. Example: capacity 100 and a 150-cluster span return 150.
long long CDRFileSystemNtfs::GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* sectors,
                                            int capacity)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (!sectors || !ValidGeometry() || from < m_bootSector * bps || to / bps > m_endSector || to < from) return -1;
    const unsigned long long first = (from / bps - m_bootSector) / m_sectorsPerCluster;
    const unsigned long long last = (to / bps - m_bootSector) / m_sectorsPerCluster;
    if (last - first > static_cast<unsigned long long>(std::max(capacity, 0))) {
        return static_cast<long long>(last - first);
    }
    std::vector<unsigned long long> found;
    // If the walk fails, `found` stays empty and 0 is returned.
    GetFreeClustersEx(from, to, found);
    std::copy(found.begin(), found.end(), sectors);
    return static_cast<long long>(found.size());
}

long long CDRFileSystemNtfs::GetFreeClusers(unsigned long long offset, long long length,
                                            std::vector<unsigned long long>& sectors)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (length < 0 || offset == kNone || !ValidGeometry() || offset / bps < m_startSector ||
        offset / bps >= m_endSector) {
        return -1;
    }
    if (length == 0) return 0;
    const unsigned long long cb = ClusterBytes();
    const unsigned long long rel = offset - VolumeStartBytes();
    // Clusters needed to cover `length` bytes from offset's place in its cluster. Example:
    // 4096-byte clusters, 1000 bytes in and length 5000 give (5000 + 1000 + 4095) / 4096 = 2.
    const unsigned long long need = (static_cast<unsigned long long>(length) + rel % cb + cb - 1) / cb;
    const CDRNtfsBitmap& bitmap = Bitmap();
    // The walk starts at the cluster holding `offset` and goes to the map's end. It takes free
    // clusters only, so a used cluster at `offset` is passed over.
    return FoundOrFailure(CDRFreeClusterWalker::ForEachFree(
        bitmap, rel / cb, bitmap.EndCluster(), need,
        [&](uint64_t cluster) { sectors.push_back(GetSectorOfFirstCluser(cluster)); }));
}

long long CDRFileSystemNtfs::GetOffsetEnd(unsigned long long offset, long long length, int mode)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (length < 0 || offset == kNone || !ValidGeometry() || offset / bps < m_startSector ||
        offset / bps >= m_endSector) {
        return -1;
    }
    if (length == 0) return static_cast<long long>(offset);
    // Mode 0 leaves the measuring to the base class. Other modes lay `length` over free clusters
    // only, skipping used ones.
    if (mode == 0) return CDRFileSystem::GetOffsetEnd(offset, length, mode);
    // The run starts at the first byte of the cluster holding `offset`.
    const unsigned long long cb = ClusterBytes();
    const std::optional<CDRFreeClusterWalker::tagRunEnd> end = CDRFreeClusterWalker::FindRunEnd(
        Bitmap(), (offset - VolumeStartBytes()) / cb, static_cast<unsigned long long>(length), cb);
    // Example: 4096-byte clusters, offset in free cluster 10, cluster 11 used, cluster 12 free and
    // length 5000 end at 904 bytes into cluster 12.
    return end ? static_cast<long long>(VolumeStartBytes() + end->cluster * cb + end->bytesInCluster) : -1;
}

long long CDRFileSystemNtfs::GetDistance(unsigned long long begin, unsigned long long end, int mode)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (begin == kNone || end == kNone || begin < m_bootSector * bps) return -1;
    // Mode 0 is a plain byte difference, with `end` cut to the end of the volume.
    const unsigned long long cutEnd = std::min(end, bps * m_endSector);
    if (cutEnd < begin) return -1;
    if (mode == 0) return static_cast<long long>(cutEnd - begin);
    if (!ValidGeometry() || begin / bps < m_startSector || begin / bps >= m_endSector || cutEnd / bps < m_startSector ||
        cutEnd / bps >= m_endSector) {
        return -1;
    }
    const unsigned long long cb = ClusterBytes();
    const unsigned long long origin = VolumeStartBytes();
    if (begin == cutEnd) return 0;
    // Inside one cluster the distance is plain bytes, whether the cluster is used or free.
    if ((begin - origin) / cb == (cutEnd - origin) / cb) return static_cast<long long>(cutEnd - begin);
    const CDRNtfsBitmap& bitmap = Bitmap();
    if (bitmap.Empty()) return -1;
    // The cluster holding `begin` counts whole, the one holding `cutEnd` up to it.
    const std::optional<uint64_t> counted = CDRFreeClusterWalker::CountFreeBytes(
        bitmap, (begin - origin) / cb, (cutEnd - origin) / cb, (cutEnd - origin) % cb, cb);
    // Example: 4096-byte clusters, begin in free cluster 10, 11 used, 12 free, and cutEnd at byte
    // 100 of free cluster 13 give 4096 + 4096 + 100 = 8292.
    return counted ? static_cast<long long>(*counted) : -1;
}

IDRFileStream* CDRFileSystemNtfs::GetFreeStream(unsigned long long offset, long long size)
{
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    if (!ValidGeometry() || size < 0 || offset < VolumeStartBytes()) return nullptr;
    const unsigned long long cb = ClusterBytes();
    std::vector<unsigned long long> clusters;
    // If the cluster at `offset` is free, the stream follows free clusters only. Otherwise it
    // takes sectors one cluster apart from the offset's sector, as they lie on disk.
    if (IsCluserFree((offset - VolumeStartBytes()) / cb)) {
        if (GetFreeClusers(offset, size, clusters) < 0) return nullptr;
    } else {
        const unsigned long long count = (static_cast<unsigned long long>(size) + cb - 1) / cb;
        // Clusters past the volume are not asked for: a damaged size stops there.
        for (unsigned long long i = 0; i < count && offset / bps + i * m_sectorsPerCluster < m_endSector; ++i) {
            clusters.push_back(offset / bps + i * m_sectorsPerCluster);
        }
    }
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs = Clusers2ContinueSectors(clusters);
    // The file starts where its head was found, not at the start of its cluster.
    CDRSectorRuns::StartAt(runs, offset / bps);
    return GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size()));
}

IDRShareMemory* CDRFileSystemNtfs::GetShareMemory(unsigned long long offset, int length, int type)
{
    // Types 1 and 3 are built here. Other types come from the base class, with this volume's
    // sectors per cluster set.
    if (type != 1 && type != 3) {
        CDRRefPtr<IDRShareMemory> window =
            CDRRefPtr<IDRShareMemory>::Adopt(CDRFileSystem::GetShareMemory(offset, length, type));
        if (window) window->SetSectorsPerCluser(m_sectorsPerCluster);
        return window.Detach();
    }
    const unsigned long long bps = static_cast<unsigned>(m_bytesPerSector);
    const unsigned long long cb = ClusterBytes();
    if (length <= 0 || !ValidGeometry() || offset < m_bootSector * bps) return nullptr;
    const unsigned long long inCluster = (offset - m_bootSector * bps) % cb;
    // Clusters covering `length` from offset's place in its cluster. Example: 4096-byte clusters,
    // 512 bytes in and length 8192 give (8192 + 512 + 4095) / 4096 = 3.
    const unsigned long long count = (static_cast<unsigned long long>(length) + inCluster + cb - 1) / cb;
    if (count > INT_MAX) return nullptr;
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(type == 1 ? static_cast<int>(count) : 0, length, 0, type));
    if (!window) return nullptr;
    void* buffer = nullptr;
    window->GetBuffer(buffer);
    if (!buffer) return nullptr;
    window->SetBytesPerSector(m_bytesPerSector);
    window->SetSectorsPerCluser(m_sectorsPerCluster);
    std::vector<unsigned long long> free;
    // Type 3 reads the raw bytes at `offset`, then attaches the free clusters in that range and an
    // excerpt of the map.
    if (type == 3) {
        CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
        if (!handle) return nullptr;
        window->SetStartSector(offset / bps);
        CDRSectorReader reader(handle.Get(), m_bytesPerSector);
        reader.Read(offset / bps, 0, static_cast<uint8_t*>(buffer), static_cast<uint64_t>(length));
        GetFreeClustersEx(offset, offset + static_cast<unsigned long long>(length), free);
        const unsigned long long k = (offset / bps - m_bootSector) / m_sectorsPerCluster;
        // Filled with 0xFF so that bytes GetBitMap does not copy read as used. The 3 extra bytes
        // cover a range that starts mid-byte.
        std::vector<unsigned char> excerpt(static_cast<size_t>(count / 8 + 3), 0xFF);
        const int bit = GetBitMap(offset, excerpt.data(), static_cast<int>(excerpt.size()));
        window->SetFreeClustersBitmap(free.data(), static_cast<long long>(free.size()), excerpt.data(),
                                      static_cast<long long>(excerpt.size()), bit < 0 ? static_cast<int>(k % 8) : bit);
        return window.Detach();
    }
    unsigned long long* slots = nullptr;
    const int slotCount = window->GetClusers(slots);
    // Type 1 gives nothing when no free cluster is found from `offset` or the map cannot be read.
    if (!slots || GetFreeClusers(offset, length, free) <= 0) return nullptr;
    // The free list is cut to the number of slots, so the stream covers only clusters recorded in
    // the window.
    const size_t used = std::min<size_t>(free.size(), static_cast<size_t>(std::max(slotCount, 0)));
    std::copy(free.begin(), free.begin() + static_cast<long>(used), slots);
    free.resize(used);
    window->SetStartSector(offset / bps);
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = Clusers2ContinueSectors(free);
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size())));
    if (!stream) return nullptr;
    // The stream's temporary buffer is its size, but no more than 4 MiB.
    stream->SetTmpBufferSize(static_cast<int>(std::min<long long>(stream->GetSize(), kWindowStreamBuffer)));
    stream->Read(0, buffer, static_cast<unsigned>(length));
    return window.Detach();
}

}  // namespace NORV
