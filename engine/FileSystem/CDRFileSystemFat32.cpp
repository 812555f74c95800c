// FAT32 volume, allocation table and file streams, after the Microsoft
// FAT32 File System Specification. Free space and read windows are in
// CDRFileSystemFat32FreeSpace.cpp.
#include "FileSystem/CDRFileSystemFat32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Fat32BootView.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRClusterChainWalker.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// All-ones sentinel meaning "no cluster". GetCluserFromSector, GetNextCluser and NextFreeIn return
// it, and callers test for it instead of zero.
constexpr unsigned long long kNone = ~0ull;
// Data clusters are numbered from 2, so cluster 2 maps to the first sector of the data area in
// GetSectorOfFirstCluser. Range checks reject anything below it.
constexpr unsigned long long kFirstCluster = 2;
// Only the low 28 bits of an entry hold the next cluster. For example, a raw entry of 0xF0000005
// is read as cluster 5.
constexpr uint32_t kEntryMask = 0x0FFFFFFF;
// A raw entry of all ones is tested before masking, so GetNextCluser turns it into kNone rather
// than the masked value 0x0FFFFFFF.
constexpr uint32_t kEntryAllOnes = 0xFFFFFFFF;
// Entries from this value on mark a bad cluster or the end of a chain.
constexpr uint32_t kFirstChainMark = 0x0FFFFFF7;
// Where the backup boot sector sits when the parameter block does not say.
constexpr unsigned long long kDefaultBackupOffset = 6;
// A first cluster below this may have lost its high word on deletion.
constexpr unsigned long long kLowWordLimit = 65536;
// Upper bound on the stream counter that GetStream accepts; any larger counter yields no stream.
constexpr int kMaxStreamCandidate = 65535;
// A boot image must hold the whole parameter block to be used instead of the device.
constexpr int kMinBootImage = static_cast<int>(CFat32BootView::kBlockOffset + CFat32BootView::kBlockBytes);

// Process-wide rater, stored by SetFileRater and read atomically by CheckIsFileMatch. While it is
// null, no deleted-file candidate is ever accepted.
std::atomic<Fat32FileRater> g_fileRater{nullptr};

// Writes the low `width` bytes of `value` in little-endian order and drops any higher bits. For
// example, 512 with width 2 becomes 0x00, 0x02.
void PutLe(uint8_t* bytes, size_t offset, unsigned long long value, size_t width)
{
    for (size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Accepts multiples of 512 from 512 to 32768. The -1 left by an unanswered device query fails this
// test, so callers keep their earlier value.
bool ValidSectorSize(long long bytes) { return bytes >= 1 && bytes % 512 == 0 && bytes <= 32768; }

}  // namespace

// Order matters: defaults come first, boot parsing then overrides them, and partition info is
// built from the parsed values only when the caller supplied none.
CDRFileSystemFat32::CDRFileSystemFat32(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                                       unsigned long long endSector, unsigned long long bootSector, void* image,
                                       int length)
    : CDRClusterVolume(kFileSystemFat32, device, partition, startSector, endSector, bootSector)
{
    SetDefaults();
    InitBoot(image, length);
    if (!partition) InitPartitionInfo();
}

CDRFileSystemFat32::~CDRFileSystemFat32() = default;

void CDRFileSystemFat32::SetFileRater(Fat32FileRater rater) { g_fileRater.store(rater); }

// Baseline values for a volume whose boot data is never parsed. The backup boot sector is assumed
// to sit six sectors past the volume start, and the volume sector equals the boot sector until
// ComputeGeometry runs.
void CDRFileSystemFat32::SetDefaults()
{
    m_fileSystemType = kFileSystemFat32;
    m_sectorsPerCluster = 32;
    m_bytesPerSector = 512;
    m_sectorsPerTrack = 63;
    m_heads = 255;
    m_media = 0xF8;
    m_fatCount = 2;
    m_backupBootSector = m_startSector + kDefaultBackupOffset;
    m_volumeSector = m_bootSector;
}

void CDRFileSystemFat32::InitBoot(void* image, int length)
{
    // A caller's image is used only when it covers the whole parameter block. Otherwise the boot
    // sector is read from the device.
    if (image && length >= kMinBootImage) {
        SetBpb(static_cast<uint8_t*>(image) + CFat32BootView::kBlockOffset,
               length - static_cast<int>(CFat32BootView::kBlockOffset));
        return;
    }
    // These fallbacks differ from SetDefaults (8 sectors per cluster, 1 head). They remain in
    // force if the device cannot be queried or read.
    m_media = 0xF8;
    m_sectorsPerCluster = 8;
    m_bytesPerSector = 512;
    m_sectorsPerTrack = 63;
    m_heads = 1;
    if (!m_device) return;
    // The sector size reported by the device information is taken only if ValidSectorSize accepts
    // it.
    if (IDRInformation* store = GetDeviceInfo()) {
        long long reported = -1;
        store->ReadInfoByType(kDeviceInfoBytesPerSector, kBasicInfoInt64, &reported, sizeof(reported));
        if (ValidSectorSize(reported)) m_bytesPerSector = static_cast<int>(reported);
    }
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return;
    NORV_DEVICE_INFORMATION geometry;
    // A return of 0 is treated as success. The handle's geometry then overrides the sector size
    // taken from the device information.
    if (handle->GetFileHandleInfo(&geometry, sizeof(geometry)) == 0) {
        if (ValidSectorSize(geometry.bytesPerSector)) m_bytesPerSector = static_cast<int>(geometry.bytesPerSector);
        m_sectorsPerTrack = static_cast<unsigned short>(geometry.sectorsPerTrack);
        m_heads = static_cast<unsigned short>(geometry.heads);
    }
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    std::vector<uint8_t> sector(bytesPerSector, 0);
    // The byte offset m_bootSector * bytesPerSector must fit in a long long. With 512-byte
    // sectors, boot sectors above LLONG_MAX / 512 are refused. Such a sector, or a short read,
    // marks the volume bad and leaves the fallback values in place.
    if (m_bootSector > static_cast<unsigned long long>(LLONG_MAX) / bytesPerSector ||
        handle->Read(static_cast<long long>(m_bootSector * bytesPerSector), sector.data(),
                     static_cast<unsigned int>(sector.size())) != static_cast<int>(sector.size())) {
        SetFileSystemBad(true);
        return;
    }
    // The parameter block starts at kBlockOffset inside the sector, so only the bytes after it are
    // passed on.
    SetBpb(sector.data() + CFat32BootView::kBlockOffset,
           static_cast<int>(sector.size() - CFat32BootView::kBlockOffset));
}

void CDRFileSystemFat32::SetBpb(void* bpb, int length)
{
    // A null or negative-length block changes nothing, and neither does one that FromBlock
    // rejects.
    if (!bpb || length < 0) return;
    const ByteSpan block(static_cast<const uint8_t*>(bpb), static_cast<size_t>(length));
    const std::optional<CFat32BootView> view = CFat32BootView::FromBlock(block);
    if (!view) return;
    // Sizes out of the format's range are taken as the usual ones; the
    // volume is told bad for them as for any layout that does not hold.
    m_bytesPerSector = CFat32BootView::IsSectorBytes(view->BytesPerSector()) ? view->BytesPerSector() : 512;
    m_sectorsPerCluster = CFat32BootView::IsClusterSectors(view->SectorsPerCluster()) ? view->SectorsPerCluster() : 8;
    // A failed check only flags the volume. The remaining fields are still taken from the block,
    // so geometry can still be computed.
    if (CFat32BootView::CheckVolume(block) != eFat32BootCheck::Ok) SetFileSystemBad(true);
    m_reservedSectors = view->ReservedSectors();
    m_fsInfoSector = view->FsInfoSector();
    m_fatCount = view->FatCount();
    // Zero media, track and head fields fall back to 0xF8, 63 and 255.
    m_media = view->Media() ? view->Media() : 0xF8;
    m_sectorsPerTrack = view->SectorsPerTrack() ? view->SectorsPerTrack() : 63;
    m_heads = view->Heads() ? view->Heads() : 255;
    m_hiddenSectors = view->HiddenSectors();
    m_totalSectors = view->TotalSectors();
    m_sectorsPerFat = view->SectorsPerFat();
    m_rootCluster = view->RootCluster();
    m_backupBootSector = view->BackupBootSector();
    m_serialNumber = view->SerialNumber();
    m_label = view->Label();
    // Set before ComputeGeometry, so that GetOriginBootSector uses the backup offset from the
    // block rather than the default of six.
    m_bpbRead = true;
    ComputeGeometry();
}

// For example, with 32 reserved sectors, 2 tables of 1000 sectors, 100000 total sectors and 8
// sectors per cluster, the data offset is 2032 and the cluster count is (100000 - 2032) / 8 =
// 12246.
void CDRFileSystemFat32::ComputeGeometry()
{
    m_volumeSector = GetOriginBootSector();
    m_firstFatSector = m_volumeSector + m_reservedSectors;
    m_dataOffsetSectors = m_reservedSectors + static_cast<unsigned long long>(m_fatCount) * m_sectorsPerFat;
    // A data offset past the volume's end leaves no clusters rather than a wrapped count.
    m_clusterCount =
        m_totalSectors > m_dataOffsetSectors ? (m_totalSectors - m_dataOffsetSectors) / m_sectorsPerCluster : 0;
}

// Writes the volume's values at the block offsets. Bytes at offsets not listed here, including the
// label, are left as the caller had them.
void CDRFileSystemFat32::GetBpb(void* bpb, int length)
{
    if (!bpb || length < static_cast<int>(CFat32BootView::kBlockBytes)) return;
    uint8_t* bytes = static_cast<uint8_t*>(bpb);
    using View = CFat32BootView;
    PutLe(bytes, View::kOffBytesPerSector, static_cast<unsigned long long>(m_bytesPerSector), 2);
    PutLe(bytes, View::kOffSectorsPerCluster, m_sectorsPerCluster, 1);
    PutLe(bytes, View::kOffReservedSectors, m_reservedSectors, 2);
    PutLe(bytes, View::kOffFatCount, m_fatCount, 1);
    PutLe(bytes, View::kOffMedia, m_media, 1);
    PutLe(bytes, View::kOffSectorsPerTrack, m_sectorsPerTrack, 2);
    PutLe(bytes, View::kOffHeads, m_heads, 2);
    PutLe(bytes, View::kOffHiddenSectors, m_hiddenSectors, 4);
    PutLe(bytes, View::kOffTotalSectors, m_totalSectors, 4);
    PutLe(bytes, View::kOffSectorsPerFat, m_sectorsPerFat, 4);
    PutLe(bytes, View::kOffRootCluster, m_rootCluster, 4);
    PutLe(bytes, View::kOffBackupBootSector, m_backupBootSector, 2);
    PutLe(bytes, View::kOffSerialNumber, m_serialNumber, 4);
}

// For example, 512-byte sectors with 8 sectors per cluster give 4096 bytes.
unsigned long long CDRFileSystemFat32::ClusterBytes() const
{
    return static_cast<unsigned long long>(m_bytesPerSector) * m_sectorsPerCluster;
}

// Guards the divisions and the cluster-sized buffer in CheckIsFileMatch.
bool CDRFileSystemFat32::GeometryValid() const
{
    return m_bytesPerSector > 0 && m_bytesPerSector % 512 == 0 && m_sectorsPerCluster > 0;
}

// Rounds up to whole sectors. With 512-byte sectors, 1000 bytes need 2 sectors and 1024 bytes need
// exactly 2.
unsigned long long CDRFileSystemFat32::SectorsFor(unsigned long long bytes) const
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    return bytes / bytesPerSector + (bytes % bytesPerSector != 0);
}

// The result counts clusters from the start of the data area. For example, dataStart + 16 with 8
// sectors per cluster gives 2. Sectors outside the data area, or past the end sector, give kNone.
unsigned long long CDRFileSystemFat32::GetCluserFromSector(unsigned long long sector)
{
    const unsigned long long dataStart = DataStartSector();
    if (m_sectorsPerCluster == 0 || sector >= m_endSector || dataStart >= m_endSector || dataStart > sector)
        return kNone;
    return (sector - dataStart) / m_sectorsPerCluster;
}

unsigned long long CDRFileSystemFat32::GetSectorOfFirstCluser(unsigned long long cluster)
{
    // Clusters below 2 are clamped to 2 and so map to the data start. For example, cluster 5 with
    // 8 sectors per cluster starts at dataStart + 24.
    return DataStartSector() + (std::max(cluster, kFirstCluster) - kFirstCluster) * m_sectorsPerCluster;
}

CDRClusterChainWalker CDRFileSystemFat32::ChainWalker()
{
    // The walker is bounded by LastCluster and maps clusters to sectors through this object, so it
    // must not outlive the volume.
    return CDRClusterChainWalker(LastCluster(), m_sectorsPerCluster,
                                 [this](unsigned long long cluster) { return GetSectorOfFirstCluser(cluster); });
}

// ---- Allocation table ----

void CDRFileSystemFat32::InitFat(int sizeHint, int cacheSize)
{
    // A size hint of 0 forces a reload. A nonzero hint keeps a table that is already loaded.
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (sizeHint == 0) m_table.reset();
    if (!m_table) LoadTableLocked(sizeHint, cacheSize);
}

void CDRFileSystemFat32::LoadTableLocked(int sizeHint, int cacheSize)
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // Size in bytes of one whole table according to the parameter block. It is passed both to the
    // unusable placeholder and to the loader.
    const unsigned long long standIn = bytesPerSector * m_sectorsPerFat;
    // Once a load has reported the table unusable, later loads build the placeholder and never
    // read the device again.
    if (m_tableUnusable.load()) {
        m_table = CDRFat32AllocationTable::MakeUnusable(standIn);
        return;
    }
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    // Without a handle the table stays null, and readers then see every entry as unknown.
    if (!handle) return;
    tagFat32TableGeometry geometry;
    geometry.firstSector = m_firstFatSector;
    // Every cluster's entry, and no further than the table itself.
    geometry.sectors = SectorsFor(m_clusterCount * 4 + 8);
    if (m_sectorsPerFat != 0) geometry.sectors = std::min<unsigned long long>(geometry.sectors, m_sectorsPerFat);
    geometry.bytesPerSector = static_cast<unsigned int>(m_bytesPerSector);
    geometry.standInBytes = standIn;
    eFat32TableLoad result = eFat32TableLoad::ReadFailed;
    // Negative hints count as 0, and the cache size is passed on only with a nonzero hint.
    m_table = CDRFat32AllocationTable::Load(*handle, geometry, static_cast<unsigned long long>(std::max(sizeHint, 0)),
                                            sizeHint != 0 ? cacheSize : 0, result);
    // The unusable result is sticky: the atomic flag short-cuts every later load.
    if (result == eFat32TableLoad::Unusable) m_tableUnusable.store(true);
}

Fat32TablePtr CDRFileSystemFat32::Table()
{
    // Loaded and handed out under one hold of the lock: a table dropped by
    // another thread in between cannot leave this reader without one.
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (!m_table) LoadTableLocked(0, 0);
    return m_table;
}

CDRFileSystemFat32::tagCaches CDRFileSystemFat32::Snapshot()
{
    // Takes both caches under one hold of the lock, so the caller works on a pair that ClearBitFat
    // cannot split.
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return tagCaches{m_table, m_freeMap};
}

std::optional<uint32_t> CDRFileSystemFat32::EntryOf(const CDRFat32AllocationTable& table,
                                                    unsigned long long cluster) const
{
    // Clusters outside 2..LastCluster have no entry; callers then treat them as neither free nor
    // chained.
    if (cluster < kFirstCluster || cluster > LastCluster()) return std::nullopt;
    return table.Entry(cluster);
}

// Returns the masked entry, so a free cluster gives 0 and end marks come back as values of
// 0x0FFFFFF7 or more. Only a raw all-ones entry, or a missing one, gives kNone.
unsigned long long CDRFileSystemFat32::GetNextCluser(unsigned long long cluster)
{
    const Fat32TablePtr table = Table();
    const std::optional<uint32_t> entry = table ? EntryOf(*table, cluster) : std::nullopt;
    if (!entry || *entry == kEntryAllOnes) return kNone;
    return *entry & kEntryMask;
}

bool CDRFileSystemFat32::IsCluserFreeEx(unsigned long long cluster)
{
    // The device bound is tested first; EntryOf then applies the volume's own cluster bound.
    if (cluster > LastClusterOnDevice()) return false;
    const Fat32TablePtr table = Table();
    const std::optional<uint32_t> entry = table ? EntryOf(*table, cluster) : std::nullopt;
    return entry && CDRFat32AllocationTable::IsFreeEntry(*entry);
}

unsigned long long CDRFileSystemFat32::GetNextCluserFree(unsigned long long cluster)
{
    if (cluster < kFirstCluster || cluster > LastCluster()) return kNone;
    tagCaches caches = Snapshot();
    // The table is loaded only when no free map is cached, since IsFreeIn prefers the map.
    if (!caches.map) caches.table = Table();
    return NextFreeIn(caches, cluster, LastClusterOnDevice());
}

bool CDRFileSystemFat32::IsFreeIn(const tagCaches& caches, unsigned long long cluster)
{
    // A cluster the map cannot answer for counts as in use.
    if (caches.map) return caches.map->IsFree(cluster).value_or(false);
    const std::optional<uint32_t> entry = caches.table ? EntryOf(*caches.table, cluster) : std::nullopt;
    return entry && CDRFat32AllocationTable::IsFreeEntry(*entry);
}

unsigned long long CDRFileSystemFat32::NextFreeIn(const tagCaches& caches, unsigned long long cluster,
                                                  unsigned long long last)
{
    // Linear scan starting just after `cluster`, so its cost grows with the distance to the next
    // free cluster.
    for (unsigned long long next = cluster + 1; next <= last; ++next) {
        if (IsFreeIn(caches, next)) return next;
    }
    return kNone;
}

void CDRFileSystemFat32::ClearBitFat()
{
    // Both caches are dropped together. The next Table() call reloads the table from the device,
    // while snapshots already taken keep the ones they hold.
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_table.reset();
    m_freeMap.reset();
}

// ---- Data runs and streams ----

std::vector<tagSECTOR_OR_CLUSER_NODE> CDRFileSystemFat32::GetDataSectors(unsigned long long first,
                                                                         unsigned long long sectors, bool freeOnly)
{
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // Zero sectors, or a first cluster outside the volume, give no runs.
    if (sectors == 0 || first < kFirstCluster || first > LastCluster()) return runs;
    tagCaches caches = Snapshot();
    // In free-only mode with a cached map, no table is loaded at all.
    if (!freeOnly || !caches.map) caches.table = caches.table ? caches.table : Table();
    // Without a table a file's clusters cannot be told.
    if (!freeOnly && !caches.table) return runs;
    unsigned long long cluster = first;
    const unsigned long long lastOnDevice = LastClusterOnDevice();
    // Free-only walks start at the first free cluster at or after `first`.
    if (freeOnly && !IsFreeIn(caches, cluster)) cluster = NextFreeIn(caches, cluster, lastOnDevice);
    // End marks and bad-cluster marks end a chain as a cluster past the volume does.
    const CDRClusterChainWalker::NextCluster next = [&](unsigned long long at) -> unsigned long long {
        if (freeOnly) return NextFreeIn(caches, at, lastOnDevice);
        const std::optional<uint32_t> entry = caches.table ? EntryOf(*caches.table, at) : std::nullopt;
        if (!entry || (*entry & kEntryMask) >= kFirstChainMark) return kNone;
        return *entry & kEntryMask;
    };
    ChainWalker().Walk(cluster, sectors, !freeOnly, next, runs);
    return runs;
}

std::vector<tagSECTOR_OR_CLUSER_NODE> CDRFileSystemFat32::Clusers2ContinueSectors(
    std::vector<unsigned long long>& sectors)
{
    // The caller's list is consumed: it is empty once the runs are built.
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs = CDRSectorRuns::FromClusterStarts(sectors, m_sectorsPerCluster);
    sectors.clear();
    return runs;
}

IDRFileStream* CDRFileSystemFat32::RunStream(const std::vector<tagSECTOR_OR_CLUSER_NODE>& runs)
{
    return GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size()));
}

IDRFileStream* CDRFileSystemFat32::RangeStream(unsigned long long firstSector, unsigned long long sectors)
{
    if (sectors == 0 || firstSector > ~0ull - sectors) return nullptr;
    // The two nodes give the first sector and the sector just past the range. For example, 8
    // sectors from 100 give {100, 0} and {108, 0}. The guard above rejects a sum that would wrap.
    const tagSECTOR_OR_CLUSER_NODE range[2] = {{firstSector, 0}, {firstSector + sectors, 0}};
    return GetStreamContinueSector(range, 2);
}

IDRFileStream* CDRFileSystemFat32::ChainOrRangeStream(unsigned long long cluster, unsigned long long size,
                                                      bool freeOnly)
{
    // Free-only mode follows free clusters; otherwise the data is taken as contiguous from the
    // cluster's first sector.
    if (cluster < kFirstCluster || cluster > LastCluster()) return nullptr;
    if (freeOnly) return RunStream(GetDataSectors(cluster, SectorsFor(size), true));
    return RangeStream(GetSectorOfFirstCluser(cluster), SectorsFor(size));
}

IDRFileStream* CDRFileSystemFat32::PositionStream(IDRFileInfo& record, unsigned long long position,
                                                  unsigned long long size)
{
    // Position type 2 is a byte offset: the stream starts at its sector and
    // covers the bytes in front of it in that sector too.
    if (record.GetFilePositionType() == 2) {
        const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
        // For example, with 512-byte sectors, position 1300 and size 1000: 276 bytes precede the
        // position in its sector, so the stream starts at sector 2 and covers SectorsFor(1276) = 3
        // sectors.
        const unsigned long long inSector = position % bytesPerSector;
        if (size > ~0ull - inSector) return nullptr;
        return RangeStream(position / bytesPerSector, SectorsFor(size + inSector));
    }
    // Any other position type is taken as a sector number.
    return RangeStream(position, SectorsFor(size));
}

IDRFileStream* CDRFileSystemFat32::GetStream(IDRFileInfo* record, int& stream)
{
    if (!record || stream > kMaxStreamCandidate) return nullptr;
    const bool originDeleted = record->GetIsOriginDeleted() != 0;
    const unsigned long long position = record->GetFilePosition();
    const unsigned long long size = record->GetFileSize();
    // A non-negative counter gets a stream only for a file whose origin was deleted and whose
    // position is below 65536. An empty file never gets one.
    if ((stream >= 0 && !originDeleted) || (position >= kLowWordLimit && stream >= 0) || size == 0) return nullptr;

    const unsigned long long type = record->GetFileType();
    const bool byCluster = record->GetFilePositionType() == 1;
    // Carved types read a free chain when their first cluster is still free, and a contiguous
    // range otherwise.
    if (IsCarvedFileType(type)) {
        if (!byCluster) return PositionStream(*record, position, size);
        return ChainOrRangeStream(position, size, IsCluserFreeEx(position));
    }
    // Types other than file and folder are read directly as sectors from their position.
    if (type != kDRFileTypeFile && type != kDRFileTypeFolder) return RangeStream(position, SectorsFor(size));
    if (!byCluster) return PositionStream(*record, position, size);

    // Tables loaded for this one file are dropped again unless a bitmap keeps them for carving.
    const Fat32TablePtr before = Snapshot().table;
    IDRFileStream* data = nullptr;
    if (originDeleted) {
        data = DeletedFileStream(*record, stream, position, size);
    } else if (IsCluserFreeEx(position)) {
        // The chain is gone from the table (a deleted file): the file was
        // laid over free clusters, and those after its start that are still
        // free are the likeliest to hold the rest of it. A cluster in use
        // belongs to a live file and is never read as this file's.
        data = ChainOrRangeStream(position, size, true);
    } else if (record->GetIsFileDeleted() == 0) {
        // Live files follow their chain in the table; end or bad marks stop the walk.
        data = RunStream(GetDataSectors(position, SectorsFor(size), false));
    }  // else a deleted file whose first cluster is in use again: written over, no stream.
    DropTableLoadedSince(before);
    return data;
}

IDRFileStream* CDRFileSystemFat32::DeletedFileStream(IDRFileInfo& record, int& stream, unsigned long long position,
                                                     unsigned long long size)
{
    // A deletion may clear the high word of the first cluster: each call with
    // a counter of -1 or more tries the next high word, tested against the
    // signature of the file's type.
    unsigned long long candidate = position;
    // The size is clamped to LLONG_MAX because the rater takes and returns a signed size.
    long long sizeBytes = static_cast<long long>(std::min<unsigned long long>(size, LLONG_MAX));
    // Positions of 65536 or more already carry a high word, so they are used as given with no
    // signature test.
    if (position < kLowWordLimit) {
        const bool test = stream >= -1;
        if (test) {
            // For example, position 0x1234 with counter -1 tries 0x1234; with counter 0 it tries
            // 0x11234; each call then raises the counter by one.
            candidate = position + static_cast<unsigned long long>(stream + 1) * kLowWordLimit;
            // No higher word names a cluster of the volume: the counter stays, the walk ends.
            if (candidate > LastCluster()) return nullptr;
        }
        ++stream;
        if (test) {
            // At least two bytes, one more than the reported name length, so the name is always
            // terminated.
            std::string name(static_cast<size_t>(std::max(record.GetFileNameSize(), 1ull)) + 1, '\0');
            record.GetFileName(&name[0], static_cast<int>(name.size()));
            // Folders are tested against a fixed type id; files against the id derived from their
            // name's extension.
            const unsigned long long typeId =
                record.GetFileType() == kDRFileTypeFolder
                    ? MakeFileTypeId("FAT32FDT")
                    : GetFileExtName(name.c_str(), static_cast<unsigned short>(strnlen(name.c_str(), 0xFFFF)));
            // A match may replace sizeBytes with the size the rater reports.
            if (!CheckIsFileMatch(typeId, candidate, sizeBytes)) return nullptr;
        }
    }
    // A size of zero or less, whether from the record or from the rater, gives no stream.
    if (sizeBytes <= 0) return nullptr;
    return ChainOrRangeStream(candidate, static_cast<unsigned long long>(sizeBytes), IsCluserFreeEx(candidate));
}

void CDRFileSystemFat32::DropTableLoadedSince(const Fat32TablePtr& before)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // The table is dropped only if none was cached before the call and no free map exists that
    // would rely on it.
    if (!before && !m_freeMap) m_table.reset();
}

// Reads the candidate's first cluster and asks the rater about it. A rating above 1 accepts; a
// rating of 1 accepts only with a nonzero size. On acceptance the caller's size becomes the
// rater's.
bool CDRFileSystemFat32::CheckIsFileMatch(unsigned long long typeId, unsigned long long cluster, long long& size)
{
    if (cluster < kFirstCluster || cluster > LastCluster() || !GeometryValid()) return false;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return false;
    const unsigned long long offset =
        GetSectorOfFirstCluser(cluster) * static_cast<unsigned long long>(m_bytesPerSector);
    std::vector<uint8_t> buffer;
    try {
        // The cluster size comes from the parameter block, so an allocation failure is answered as
        // "no match" rather than propagated.
        buffer.resize(ClusterBytes());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The byte offset must fit the handle's signed offset, and a short read rejects the candidate.
    if (offset > static_cast<unsigned long long>(LLONG_MAX) ||
        handle->Read(static_cast<long long>(offset), buffer.data(), static_cast<unsigned int>(buffer.size())) !=
            static_cast<int>(buffer.size())) {
        return false;
    }
    const Fat32FileRater rater = g_fileRater.load();
    if (!rater) return false;
    long long told = size;
    const int rating =
        rater(buffer.data(), static_cast<int>(buffer.size()), typeId, static_cast<long long>(offset), told);
    if (rating > 1 || (rating == 1 && told != 0)) {
        size = told;
        return true;
    }
    return false;
}

// ---- Volume answers ----

int CDRFileSystemFat32::GetFileSystemType() { return kFileSystemFat32; }

// Taken from the parameter block, not from the partition's start and end sectors.
unsigned long long CDRFileSystemFat32::GetCountSector() { return m_totalSectors; }

int CDRFileSystemFat32::GetVolumName(void* buffer, int size)
{
    // A name already set on the base object takes precedence over the label.
    if (!m_volumeName.empty()) return CDRFileSystem::GetVolumName(buffer, size);
    return CopyVolumeText(m_label, buffer, size);
}

// For example, with the volume starting at 2048, a boot sector at 2054 and a backup offset of 6,
// the origin is 2048. A boot sector at any other place is returned unchanged.
unsigned long long CDRFileSystemFat32::GetOriginBootSector()
{
    // The primary boot sector is the volume's first; the recorded one is the
    // backup only when it sits at the backup's place from the volume start.
    const unsigned long long backupOffset =
        m_bpbRead && m_backupBootSector != 0 ? m_backupBootSector : kDefaultBackupOffset;
    if (m_bootSector >= m_startSector && m_bootSector - m_startSector == backupOffset)
        return m_bootSector - backupOffset;
    return m_bootSector;
}

void CDRFileSystemFat32::InitPartitionInfo()
{
    IDRInformation* device = GetDeviceInfo();
    if (!device) return;
    CDRFileSystem::InitPartitionInfo();
    CDRInformation& own = *m_partitionInfo;
    auto deviceInteger = [device](int id) {
        long long value = -1;
        device->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
        return value;
    };
    if (!m_label.empty()) own.AddNode(kPartitionInfoVolumeName, m_label);
    long long bytesPerSector = deviceInteger(kDeviceInfoBytesPerSector);
    if (!ValidSectorSize(bytesPerSector)) bytesPerSector = ValidSectorSize(m_bytesPerSector) ? m_bytesPerSector : 512;
    long long heads = deviceInteger(kDeviceInfoHeads);
    if (heads < 1) heads = m_heads ? m_heads : 255;
    long long sectorsPerTrack = deviceInteger(kDeviceInfoSectorsPerTrack);
    if (sectorsPerTrack < 1) sectorsPerTrack = m_sectorsPerTrack ? m_sectorsPerTrack : 63;
    // The size comes from the sector bounds. When start equals end, it is taken from the parameter
    // block's total instead.
    unsigned long long sizeBytes = (m_endSector - m_startSector) * static_cast<unsigned long long>(bytesPerSector);
    if (sizeBytes < 1) sizeBytes = static_cast<unsigned long long>(bytesPerSector) * m_totalSectors;
    own.AddNode(kPartitionInfoBytesPerSector, bytesPerSector);
    own.AddNode(kPartitionInfoHeads, heads);
    own.AddNode(kPartitionInfoSectorsPerTrack, sectorsPerTrack);
    own.AddNode(kPartitionInfoSizeBytes, static_cast<long long>(sizeBytes));
    own.AddNode(kPartitionInfoFileSystemType, static_cast<long long>(kFileSystemFat32));
    // Free space is added only when it is already known.
    const std::optional<unsigned long long> freeBytes = KnownFreeSpaceBytes();
    if (freeBytes) own.AddNode(kPartitionInfoFreeSpaceBytes, static_cast<long long>(*freeBytes));
}

extern "C" IDRFileSystem* CreateFileSystemFat32(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                                unsigned long long startSector, unsigned long long endSector,
                                                unsigned long long bootSector, void* bootImage, int bootLength)
{
    // The first argument is unused. A null device is raised as a bad-pointer error inside Guarded,
    // which is given a null file system as its fallback value.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRFileSystemFat32(device, partition, startSector, endSector, bootSector, bootImage, bootLength);
    });
}

}  // namespace NORV
