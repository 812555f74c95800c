/*
 * Reads an exFAT volume: geometry comes from a boot sector image or from the sector at
 * m_bootSector, and that geometry then places the cluster heap, the FAT and each file's sectors.
 * Clusters are numbered from 2, with cluster 2 at FirstDataSector(). The FAT is loaded on the
 * first entry read and stays loaded, so SetBpb or InitBoot must run before any lookup. GetStream
 * picks contiguous sectors, a FAT chain or a walk over free clusters from the record's position
 * type, its deleted or carved state and its NoFatChain flag, then trims the stream to the file
 * size.
 */
#include "FileSystem/CDRFileSystemExfat.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/IDRDevice.h"
#include "ExfatBootView.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRClusterChainWalker.h"
#include "FileSystemCommon/CDRExfatEntryView.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Wide = unsigned __int128;

// The all-ones value returned by lookups for "no cluster or sector", and the saturated end used
// when a run's end would overflow.
constexpr unsigned long long kNone = ~0ull;
// The backup boot region begins 12 sectors after the main one.
constexpr unsigned long long kBackupBootDistance = 12;

// True only for positive multiples of 512: 4096 passes, while 520 and 0 fail.
bool IsSectorSize(long long bytes) { return bytes > 0 && bytes % 512 == 0; }

// Rounds up without computing a + b - 1, so it cannot overflow; for example, CeilDiv(1000, 512) =
// 1 + 1 = 2. b must be nonzero.
unsigned long long CeilDiv(unsigned long long a, unsigned long long b) { return a / b + (a % b != 0); }

}  // namespace

CDRFileSystemExfat::CDRFileSystemExfat(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                                       unsigned long long endSector, unsigned long long bootSector)
    : CDRClusterVolume(kFileSystemExfat, device, partition, startSector, endSector, bootSector)
{
    // Bytes per sector stays 512 until a boot sector or the device gives another size.
    m_fileSystemType = kFileSystemExfat;
    m_backupBootSector = startSector + kBackupBootDistance;
    m_bytesPerSector = 512;
}

CDRFileSystemExfat::~CDRFileSystemExfat() = default;

// ---- Boot sector and geometry ----

void CDRFileSystemExfat::InitBoot(void* boot, int length)
{
    // length > kFieldsBytes - 1 is the same test as length >= kFieldsBytes. Any shorter or missing
    // image falls through to the defaults and a read from the device.
    if (boot && length > static_cast<int>(CExfatBootView::kFieldsBytes) - 1) {
        SetBpb(boot, length);
        return;
    }
    // These defaults stay in effect when the device information or the file handle is missing.
    m_sectorsPerCluster = 8;
    m_bytesPerSector = 512;
    m_sectorsPerTrack = 63;
    m_heads = 1;
    IDRInformation* info = GetDeviceInfo();
    if (!info) return;
    const long long reported = ReadInteger(*info, kDeviceInfoBytesPerSector);
    // The device's reported size is kept only if it is a multiple of 512 and fits an int.
    if (IsSectorSize(reported) && reported <= INT_MAX) m_bytesPerSector = static_cast<int>(reported);
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return;
    NORV_DEVICE_INFORMATION geometry;
    // The handle's geometry is used only when the call returns 0, and it overrides the device
    // information; its sector size is capped at 32768.
    if (handle->GetFileHandleInfo(&geometry, sizeof(geometry)) == 0) {
        if (IsSectorSize(geometry.bytesPerSector) && geometry.bytesPerSector <= (1u << 15)) {
            m_bytesPerSector = static_cast<int>(geometry.bytesPerSector);
        }
        m_sectorsPerTrack = static_cast<uint16_t>(geometry.sectorsPerTrack);
        m_heads = static_cast<uint16_t>(geometry.heads);
    }
    std::vector<uint8_t> sector(static_cast<size_t>(m_bytesPerSector), 0);
    // The product is formed in 128 bits so that bytes × boot sector cannot wrap. If it is past
    // LLONG_MAX, or the read fails, the volume is marked bad and keeps the defaults.
    const Wide offset = Wide(m_bytesPerSector) * m_bootSector;
    if (offset > Wide(LLONG_MAX) ||
        handle->Read(static_cast<long long>(offset), sector.data(), static_cast<unsigned>(sector.size())) == -1) {
        SetFileSystemBad(true);
        return;
    }
    SetBpb(sector.data(), static_cast<int>(sector.size()));
}

// Images shorter than kFieldsBytes are ignored, and the current geometry is left as it was.
void CDRFileSystemExfat::SetBpb(void* bpb, int length)
{
    if (!bpb || length < static_cast<int>(CExfatBootView::kFieldsBytes)) return;
    const ByteSpan bytes(static_cast<const uint8_t*>(bpb), static_cast<size_t>(length));
    const std::optional<CExfatBootView> boot = CExfatBootView::FromVolume(bytes);
    if (!boot) {
        // Geometry from a damaged boot sector would place every cluster
        // wrongly: the volume is marked bad and keeps no clusters.
        m_bytesPerSector = 512;
        // Only the sector size and the cluster count are reset; the other geometry fields keep
        // their earlier values.
        m_clusterCount = 0;
        SetFileSystemBad(true);
        return;
    }
    TakeBoot(*boot);
}

void CDRFileSystemExfat::TakeBoot(const CExfatBootView& boot)
{
    m_partitionOffset = boot.PartitionOffsetSectors();
    m_volumeLength = boot.VolumeLengthSectors();
    m_fatOffset = boot.FatOffsetSectors();
    m_fatLength = boot.FatLengthSectors();
    m_heapOffset = boot.HeapOffsetSectors();
    m_clusterCount = boot.ClusterCount();
    m_rootCluster = boot.RootCluster();
    m_serialNumber = boot.SerialNumber();
    m_sectorShift = boot.SectorShift();
    m_clusterShift = boot.ClusterShift();
    // For example, SectorShift 12 and ClusterShift 3 give 4096-byte sectors and 8 sectors per
    // cluster, which is 32 KiB per cluster.
    m_bytesPerSector = 1 << m_sectorShift;
    m_sectorsPerCluster = 1u << m_clusterShift;
    // Zero CHS fields in the boot sector fall back to 63 sectors per track and 255 heads.
    m_sectorsPerTrack = boot.SectorsPerTrack() ? boot.SectorsPerTrack() : 63;
    m_heads = boot.Heads() ? boot.Heads() : 255;
}

void CDRFileSystemExfat::GetBpb(void* bpb, int length)
{
    if (!bpb || length < static_cast<int>(CExfatBootView::kFieldsBytes)) return;
    uint8_t* out = static_cast<uint8_t*>(bpb);
    auto put = [out](size_t offset, unsigned long long value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    // Writes the fields back at their exFAT boot sector offsets and leaves every other byte of the
    // buffer untouched. put stores the low byte first, so 0x1234 over 4 bytes becomes 34 12 00 00.
    out[0x6C] = m_sectorShift;
    out[0x6D] = m_clusterShift;
    put(0x5C, m_clusterCount, 4);
    put(0x54, m_fatLength, 4);
    put(0x64, m_serialNumber, 4);
    put(0x60, m_rootCluster, 4);
    put(0x50, m_fatOffset, 4);
    put(0x58, m_heapOffset, 4);
    put(0x48, m_volumeLength, 8);
    put(0x40, m_partitionOffset, 8);
}

unsigned long long CDRFileSystemExfat::ClusterBytes() const
{
    // Both factors are widened first, so the product is taken in 64 bits.
    return static_cast<unsigned long long>(m_sectorsPerCluster) * static_cast<unsigned long long>(m_bytesPerSector);
}

bool CDRFileSystemExfat::GeometryUsable() const { return IsSectorSize(m_bytesPerSector) && m_sectorsPerCluster != 0; }

unsigned long long CDRFileSystemExfat::GetCluserFromSector(unsigned long long sector)
{
    const unsigned long long first = FirstDataSector();
    if (m_sectorsPerCluster == 0 || sector >= m_endSector || first > sector || first < m_startSector ||
        first >= m_endSector) {
        return kNone;
    }
    // Gives a zero-based index from the heap start, with no +2. With the first data sector at 2048
    // and 8 sectors per cluster, sector 2064 gives 2.
    return (sector - first) / m_sectorsPerCluster;
}

unsigned long long CDRFileSystemExfat::GetSectorOfFirstCluser(unsigned long long cluster)
{
    // Clusters 0 and 1 are clamped to 2, so they map to the heap start. The 128-bit sum saturates
    // to kNone rather than wrapping.
    const unsigned long long c = std::max(cluster, 2ull);
    const Wide sector = Wide(FirstDataSector()) + Wide(c - 2) * m_sectorsPerCluster;
    return sector > Wide(kNone) ? kNone : static_cast<unsigned long long>(sector);
}

unsigned long long CDRFileSystemExfat::ClusterOfOffset(unsigned long long offset) const
{
    const unsigned long long sector = offset / static_cast<unsigned long long>(m_bytesPerSector);
    // Callers need OffsetInHeap to be true first: a sector below the heap start would wrap, and
    // zero sectors per cluster would divide by zero. Sector 2064 with the heap at 2048 and 8
    // sectors per cluster gives cluster 4.
    return (sector - FirstDataSector()) / m_sectorsPerCluster + 2;
}

bool CDRFileSystemExfat::OffsetInHeap(unsigned long long offset) const
{
    if (!GeometryUsable() || offset == kNone) return false;
    const unsigned long long sector = offset / static_cast<unsigned long long>(m_bytesPerSector);
    return sector >= FirstDataSector() && sector < m_endSector;
}

unsigned long long CDRFileSystemExfat::GetCountSector() { return m_volumeLength; }

unsigned long long CDRFileSystemExfat::GetOriginBootSector()
{
    // Any boot sector of 13 or more is taken as the backup and moved back 12 sectors, so 2060
    // gives 2048 and 12 stays 12.
    return m_bootSector >= kBackupBootDistance + 1 ? m_bootSector - kBackupBootDistance : m_bootSector;
}

// ---- Names and partition information ----

bool CDRFileSystemExfat::ReadCluster(unsigned long long cluster, std::vector<uint8_t>& bytes)
{
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle || !IsInside(cluster) || !GeometryUsable()) return false;
    // The buffer is zero-filled to one whole cluster before the read.
    bytes.assign(ClusterBytes(), 0);
    CDRSectorReader reader(handle.Get(), m_bytesPerSector);
    return reader.Read(GetSectorOfFirstCluser(cluster), 0, bytes.data(), bytes.size());
}

std::string CDRFileSystemExfat::GetVolumName()
{
    std::vector<uint8_t> root;
    if (!ReadCluster(m_rootCluster, root)) return std::string();
    const ByteSpan all(root);
    // Bitmap and up-case entries are skipped, and the first label found is returned. Any other
    // entry type ends the search, so a label after such an entry is not seen.
    for (size_t at = 0; at + CDRExfatEntryView::kSize <= all.size; at += CDRExfatEntryView::kSize) {
        const CDRExfatEntryView entry = *CDRExfatEntryView::From(all.Sub(at, CDRExfatEntryView::kSize));
        const unsigned type = entry.Type();
        if (IsExfatKind(type, kExfatEntryBitmap) || IsExfatKind(type, kExfatEntryUpcase)) continue;
        if (!IsExfatKind(type, kExfatEntryLabel)) break;
        const int count = entry.LabelLength();
        // A label whose length is out of range is skipped rather than ending the scan.
        if (count < 1 || count > CDRExfatEntryView::kNameUnits) continue;
        unsigned short units[CDRExfatEntryView::kNameUnits];
        for (int i = 0; i < count; ++i) units[i] = entry.NameUnit(i);
        return WordUtf16toUtf8(units, count);
    }
    return std::string();
}

std::string CDRFileSystemExfat::GetSerialID() { return DeviceIdentifier(); }

int CDRFileSystemExfat::GetVolumName(void* buffer, int size)
{
    // A name already stored in m_volumeName wins; otherwise the root cluster is read again on each
    // call.
    if (!m_volumeName.empty()) return CDRFileSystem::GetVolumName(buffer, size);
    return CopyVolumeText(GetVolumName(), buffer, size);
}

void CDRFileSystemExfat::InitPartitionInfo()
{
    IDRInformation* device = GetDeviceInfo();
    if (!device) return;
    // The base's nodes, then this volume's geometry over them.
    CDRFileSystem::InitPartitionInfo();
    CDRInformation& own = *m_partitionInfo;
    const std::string label = GetVolumName();
    if (!label.empty()) own.AddNode(kPartitionInfoVolumeName, label);

    long long bytesPerSector = ReadInteger(*device, kDeviceInfoBytesPerSector);
    // Each value comes from the device first, then from this volume's geometry, then from a fixed
    // default.
    if (!IsSectorSize(bytesPerSector)) bytesPerSector = IsSectorSize(m_bytesPerSector) ? m_bytesPerSector : 512;
    long long heads = ReadInteger(*device, kDeviceInfoHeads);
    if (heads < 1) heads = m_heads ? m_heads : 255;
    long long sectorsPerTrack = ReadInteger(*device, kDeviceInfoSectorsPerTrack);
    if (sectorsPerTrack < 1) sectorsPerTrack = m_sectorsPerTrack ? m_sectorsPerTrack : 63;
    own.AddNode(kPartitionInfoBytesPerSector, bytesPerSector);
    own.AddNode(kPartitionInfoHeads, heads);
    own.AddNode(kPartitionInfoSectorsPerTrack, sectorsPerTrack);

    // The sector count comes from the start and end range; if that range is empty, the boot
    // sector's volume length is used. For example, 2048 sectors of 512 bytes give 1 MiB.
    const unsigned long long sectors = m_endSector > m_startSector ? m_endSector - m_startSector : m_volumeLength;
    const unsigned long long size = sectors * static_cast<unsigned long long>(bytesPerSector);
    own.AddNode(kPartitionInfoSizeBytes, static_cast<long long>(size));
    const unsigned long long cylinderBytes = static_cast<unsigned long long>(sectorsPerTrack) *
                                             static_cast<unsigned long long>(bytesPerSector) *
                                             static_cast<unsigned long long>(heads);
    // The divisor cannot be zero, because each factor is at least 1 after the fallbacks. For
    // example, 63 × 512 × 255 = 8,225,280 bytes per cylinder.
    own.AddNode(kPartitionInfoCylinders, static_cast<long long>(size / cylinderBytes));
    own.AddNode(kPartitionInfoFileSystemType, static_cast<long long>(kFileSystemExfat));
    // A free-space node is added only when that size is known.
    const std::optional<unsigned long long> freeBytes = KnownFreeSpaceBytes();
    if (freeBytes) own.AddNode(kPartitionInfoFreeSpaceBytes, static_cast<long long>(*freeBytes));
}

// ---- FAT ----

void CDRFileSystemExfat::InitFat(long long limit, int buffer)
{
    // Loads only once; later calls do nothing. The FAT's offset is counted from the boot sector.
    if (m_fat.IsLoaded() || !GeometryUsable()) return;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    m_fat.Load(handle.Get(), m_bootSector + m_fatOffset, m_fatLength, m_bytesPerSector, m_clusterCount, limit, buffer);
}

bool CDRFileSystemExfat::ReadFatEntry(unsigned long long cluster, uint32_t& value)
{
    if (!IsInside(cluster)) return false;
    // The FAT is loaded on demand, so the first entry read pays for the load.
    InitFat(0, 0);
    return m_fat.Entry(cluster, value);
}

unsigned long long CDRFileSystemExfat::GetNextCluser(unsigned long long cluster)
{
    uint32_t value = 0;
    // Both an end-of-chain entry and an unreadable one give kNone; any other value, including 0,
    // is returned as it is.
    if (!ReadFatEntry(cluster, value) || value == CDRExfatFatTable::kEndOfChain) return kNone;
    return value;
}

bool CDRFileSystemExfat::IsCluserFreeEx(unsigned long long cluster)
{
    uint32_t value = 0;
    // A cluster counts as free only if its entry can be read and is 0, so a cluster out of range
    // counts as in use.
    return ReadFatEntry(cluster, value) && value == 0;
}

// ---- Streams ----

void CDRFileSystemExfat::ContiguousRuns(unsigned long long firstSector, unsigned long long sectors,
                                        std::vector<tagSECTOR_OR_CLUSER_NODE>& runs) const
{
    // A range form: the sectors between the two starts. An extent that
    // would run past the volume ends with it.
    unsigned long long end = firstSector + sectors < firstSector ? kNone : firstSector + sectors;
    // For example, first sector 100 with 8 sectors and a volume end at 104 gives the run 100 to
    // 104. The end is clamped only when the volume ends after the first sector.
    if (m_endSector > firstSector) end = std::min(end, m_endSector);
    // A count of zero adds no run.
    if (end <= firstSector) return;
    runs.push_back({firstSector, 0});
    runs.push_back({end, 0});
}

void CDRFileSystemExfat::GetDataSectors(unsigned long long cluster, unsigned long long sectors, bool, bool freeMode,
                                        std::vector<tagSECTOR_OR_CLUSER_NODE>& runs)
{
    // In free mode, a start cluster that is in use is replaced by what GetNextCluserFree returns
    // for it.
    if (freeMode && !IsCluserFree(cluster)) cluster = GetNextCluserFree(cluster);
    const CDRClusterChainWalker::NextCluster next = [this, freeMode](unsigned long long at) {
        return freeMode ? GetNextCluserFree(at) : GetNextCluser(at);
    };
    // Clusters are numbered from 2, so m_clusterCount + 1 is the highest cluster number.
    const CDRClusterChainWalker walker(m_clusterCount + 1, m_sectorsPerCluster,
                                       [this](unsigned long long at) { return GetSectorOfFirstCluser(at); });
    // Steps follow FAT links normally, or go from free cluster to free cluster in free mode.
    walker.Walk(cluster, sectors, !freeMode, next, runs);
}

IDRFileStream* CDRFileSystemExfat::GetStream(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size)
{
    // The runs are consumed and cleared. The size only shrinks the stream: a 1000-byte file over
    // two 512-byte sectors is cut from 1024 to 1000.
    IDRFileStream* stream = GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size()));
    runs.clear();
    if (stream && size > 0 && size < stream->GetSize()) stream->SetSize(size);
    return stream;
}

IDRFileStream* CDRFileSystemExfat::GetStream(IDRFileInfo* record, int& selector)
{
    // Only negative selectors yield a stream.
    if (!record || selector >= 0 || !GeometryUsable()) return nullptr;
    const unsigned long long positionType = record->GetFilePositionType();
    const unsigned long long fileType = record->GetFileType();
    const bool deleted = record->GetIsOriginDeleted() != 0;
    const unsigned long long position = record->GetFilePosition();
    unsigned long long size = record->GetFileSize();
    if (size == 0) return nullptr;
    const bool carved = IsCarvedFileType(fileType);
    const bool hadMap = HasMap();
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);

    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    const bool entryFile = fileType == kDRFileTypeFile || fileType == kDRFileTypeFolder;
    // Here the position is a byte offset, and size grows by the offset within the sector. For
    // example, position 1300 and size 5000 with 512-byte sectors start at sector 2 and take
    // CeilDiv(5276, 512) = 11 sectors.
    if ((carved || entryFile) && positionType == 2) {
        size += position % b;
        ContiguousRuns(position / b, CeilDiv(size, b), runs);
    } else if ((carved || entryFile) && positionType == 1) {
        const unsigned long long sectors = CeilDiv(size, b);
        const unsigned long long firstSector = GetSectorOfFirstCluser(position);
        // The NoFatChain attribute is honoured only for files that are not carved.
        const bool noFatChain = !carved && (record->GetFileAttr() & CDRExfatEntryView::kFlagNoFatChain) != 0;
        if (!IsInside(position)) {
            // A first cluster outside the heap names no data of this volume.
        } else if (noFatChain) {
            ContiguousRuns(firstSector, sectors, runs);
        } else if (carved || deleted) {
            // Data of a deleted or carved file lies where the volume counts
            // clusters free; what is in use belongs to a live file.
            const bool free = carved ? IsCluserFree(position) : IsCluserFreeEx(position);
            if (free) {
                GetDataSectors(position, sectors, false, true, runs);
            } else {
                ContiguousRuns(firstSector, sectors, runs);
            }
        } else if (IsCluserFreeEx(position)) {
            ContiguousRuns(firstSector, sectors, runs);
        } else {
            GetDataSectors(position, sectors, false, false, runs);
        }
    } else {
        // Any other position type takes the position as a sector number.
        ContiguousRuns(position, CeilDiv(size, b), runs);
    }
    // The size is capped to LLONG_MAX so that it fits the long long size argument.
    IDRFileStream* stream = GetStream(runs, static_cast<long long>(std::min<unsigned long long>(size, LLONG_MAX)));
    // ClearBitFat runs only when no map existed on entry and the file is not carved.
    if (!hadMap && !carved) ClearBitFat();
    return stream;
}

}  // namespace NORV
