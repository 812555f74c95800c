/*
 * Implements an APFS volume over the base file system: one cluster is one APFS block, and sector
 * numbers are in the device's sector size. The constructor finds the matching container among the
 * device's parser nodes and adopts its start, length, block size and space manager. InitBoot must
 * then load the volume superblock, from which the name and free space are read. File data comes
 * from extent records, laid out in logical order with zero streams for holes. Carved records are
 * read either through the free-block map or as a plain sector run.
 */
#include "FileSystem/CDRFileSystemApfs.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "APFS/CDRApfsContainer.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// This block size is used when there is no container or the container reports a block size of zero
// or less.
constexpr uint64_t kDefaultBlockBytes = 4096;
constexpr int kStreamKindData = 0;

// Unlike the base test, this accepts only multiples of 512 that are at least 512.
bool IsSectorSize(long long bytes) { return bytes >= 512 && bytes % 512 == 0 && bytes <= INT_MAX; }

}  // namespace

CDRFileSystemApfs::CDRFileSystemApfs(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                                     unsigned long long endSector, unsigned long long bootSector)
    : CDRFileSystem(device, partition, startSector, endSector, bootSector)
{
    m_fileSystemType = kFileSystemApfs;
    // Carved records are read as plain sector runs unless SetRawFreeSpace turns this back on.
    m_rawFreeSpace = false;
    // The base took the device's sector size: every sector number below is counted in it.
    TakeContainer();
}

CDRFileSystemApfs::~CDRFileSystemApfs() = default;

// The device's custom parser nodes are scanned for APFS containers. A container whose start offset
// equals this range's start in bytes wins at once; otherwise the one with the lowest start is
// kept.
void CDRFileSystemApfs::TakeContainer()
{
    IDRDevice* device = m_device ? static_cast<IDRDevice*>(m_device->GetInterface(kIDRDeviceInterface)) : nullptr;
    if (!device) return;
    const uint64_t wanted = static_cast<uint64_t>(m_bytesPerSector) * m_startSector;
    CDRRefPtr<CDRApfsContainer> held;
    long long position = 0;
    int type = 0, group = 0;
    for (int i = 0; device->GetCustomParserNodeIndex(i, position, type, group); ++i) {
        if (type != kApfsContainerNodeType || group != kApfsContainerNodeGroup) continue;
        CDRRefPtr<IDRUnknown> node = CDRRefPtr<IDRUnknown>::Adopt(device->GetCustomParserNode(position, type, group));
        CDRRefPtr<CDRApfsContainer> found =
            CDRRefPtr<CDRApfsContainer>::Share(dynamic_cast<CDRApfsContainer*>(node.Get()));
        if (!found) continue;
        const uint64_t start = found->GetFsStartOffset();
        // This keeps the earliest container as the fallback when none matches exactly.
        if (!held || start < held->GetFsStartOffset()) held = found;
        if (start == wanted) {
            held = found;
            break;
        }
    }
    if (!held) return;
    m_container = held;
    m_spaceManager = CDRRefPtr<IDRApfsSpaceManager>::Adopt(held->GetApfsSpaceManager());
    const int blockBytes = held->GetBlockSize();
    m_blockBytes = blockBytes > 0 ? static_cast<uint64_t>(blockBytes) : kDefaultBlockBytes;
    const uint64_t b = static_cast<uint64_t>(m_bytesPerSector);
    // The range is replaced by the container's own. For example, with 512-byte sectors, start
    // offset 20480 and 1000 blocks of 4096 bytes give sectors 40 to 8040.
    m_startSector = held->GetFsStartOffset() / b;
    // The container's own end, never past the device.
    m_endSector = m_startSector + held->GetBlockCount() * m_blockBytes / b;

    // These nodes overwrite what the base copied so that the store matches the container's range.
    CDRInformation& own = *m_partitionInfo;
    const long long sizeBytes = static_cast<long long>((m_endSector - m_startSector) * b);
    own.AddNode(kPartitionInfoStartOffset, static_cast<long long>(m_startSector * b));
    own.AddNode(kPartitionInfoSizeBytes, sizeBytes);
    own.AddNode(kPartitionInfoStartSector, static_cast<long long>(m_startSector));
    own.AddNode(kPartitionInfoSectorCount, static_cast<long long>(m_endSector - m_startSector));
    // A container without a readable volume claims no free space: "0 B free" would be made up.
    const std::optional<unsigned long long> freeBytes = KnownFreeSpaceBytes();
    if (freeBytes && *freeBytes <= static_cast<unsigned long long>(sizeBytes))
        own.AddNode(kPartitionInfoFreeSpaceBytes, static_cast<long long>(*freeBytes));
}

bool CDRFileSystemApfs::Usable() const
{
    const uint64_t b = static_cast<uint64_t>(m_bytesPerSector);
    // Block reads need whole sectors per block; for example, 4096 / 512 is 8.
    return m_container && b > 0 && m_blockBytes >= b && m_blockBytes % b == 0;
}

uint64_t CDRFileSystemApfs::ClusterCount() const
{
    const uint64_t perCluster = std::max<uint64_t>(m_blockBytes / static_cast<uint64_t>(m_bytesPerSector), 1);
    return m_endSector > m_startSector ? (m_endSector - m_startSector) / perCluster : 0;
}

void CDRFileSystemApfs::TakeBootImage(const uint8_t* image)
{
    // The caller ensures the image holds at least m_superblock.size() bytes.
    std::memcpy(m_superblock.data(), image, m_superblock.size());
}

void CDRFileSystemApfs::InitBoot(void* image, int length)
{
    const size_t kept = m_superblock.size();
    // A given image is used only when it is long enough and parses as a volume superblock;
    // otherwise the superblock is read from the boot sector.
    if (image && length >= static_cast<int>(kept) &&
        CDRApfsVolumeSuperblockView::From(ByteSpan(static_cast<const uint8_t*>(image), kept))) {
        TakeBootImage(static_cast<const uint8_t*>(image));
        return;
    }
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    const uint64_t b = static_cast<uint64_t>(m_bytesPerSector);
    uint64_t offset = 0;
    if (!handle || __builtin_mul_overflow(m_bootSector, b, &offset) || offset > static_cast<uint64_t>(LLONG_MAX))
        return;
    // The read is rounded up to whole sectors; for example, 1000 bytes at 512 per sector read
    // 1024.
    std::vector<uint8_t> bytes(static_cast<size_t>((kept + b - 1) / b * b), 0);
    const int got = handle->Read(static_cast<long long>(offset), bytes.data(), static_cast<unsigned int>(bytes.size()));
    // On a failed read, or one that does not parse, the superblock is left as it was.
    if (got == -1) return;
    if (CDRApfsVolumeSuperblockView::From(ByteSpan(bytes))) TakeBootImage(bytes.data());
}

void CDRFileSystemApfs::SetBpb(void* image, int length)
{
    // SetBpb checks only the length, not whether the image parses.
    if (image && length >= static_cast<int>(m_superblock.size())) TakeBootImage(static_cast<const uint8_t*>(image));
}

void CDRFileSystemApfs::GetBpb(void* out, int length)
{
    if (out && length >= static_cast<int>(m_superblock.size()))
        std::memcpy(out, m_superblock.data(), m_superblock.size());
}

unsigned long long CDRFileSystemApfs::GetCluserFromSector(unsigned long long sector)
{
    const unsigned long long first = GetSectorOfFirstCluser(0);
    // Any sector outside the container, or a first cluster outside the range, gives ~0.
    if (m_bytesPerSector == 0 || sector >= m_endSector || sector < first || first < m_startSector ||
        first >= m_endSector)
        return ~0ull;
    // For example, with start sector 40 and 8 sectors per cluster, sector 56 is cluster 2.
    return (sector - first) / static_cast<unsigned long long>(GetSectorsPerCluser());
}

bool CDRFileSystemApfs::IsCluserFree(unsigned long long cluster)
{
    // Without a space manager, or for a cluster number too large for the manager's signed
    // argument, the cluster counts as free.
    if (!m_spaceManager || cluster > static_cast<unsigned long long>(LLONG_MAX)) return true;
    return m_spaceManager->IsBlockFree(static_cast<int64_t>(cluster));
}

unsigned long long CDRFileSystemApfs::GetSectorOfFirstCluser(unsigned long long cluster)
{
    if (!m_container || m_bytesPerSector <= 0) return 0;
    // For example, block 3 with 4096-byte blocks and 512-byte sectors starts at m_startSector +
    // 24.
    return m_startSector + cluster * m_blockBytes / static_cast<unsigned long long>(m_bytesPerSector);
}

unsigned long long CDRFileSystemApfs::GetCountCluser()
{
    return GetCountSector() / static_cast<unsigned long long>(GetSectorsPerCluser());
}

int CDRFileSystemApfs::GetSectorsPerCluser()
{
    if (m_bytesPerSector <= 0) return 1;
    const uint64_t blockBytes = m_container ? m_blockBytes : kDefaultBlockBytes;
    // This is at least 1, so callers can divide by it.
    return static_cast<int>(std::max<uint64_t>(blockBytes / static_cast<uint64_t>(m_bytesPerSector), 1));
}

unsigned long long CDRFileSystemApfs::GetFreeSpaceSize() { return KnownFreeSpaceBytes().value_or(0); }

std::optional<unsigned long long> CDRFileSystemApfs::KnownFreeSpaceBytes()
{
    if (!m_container) return std::nullopt;
    const std::optional<CDRApfsVolumeSuperblockView> volume =
        CDRApfsVolumeSuperblockView::From(ByteSpan(m_superblock.data(), m_superblock.size()));
    if (!volume) return std::nullopt;
    // Free space is the superblock's TotalBlocksFreed times the block size, and nullopt when there
    // is no container or the superblock does not parse.
    return m_blockBytes * volume->TotalBlocksFreed();
}

std::string CDRFileSystemApfs::GetSerialID() { return DeviceIdentifier(); }

int CDRFileSystemApfs::GetSerialID(void* out, int capacity)
{
    // A serial stored by the base is copied with the base's rules (0 returned, text cut to size).
    // Otherwise CopyVolumeText applies, which returns the needed size when the buffer is too
    // small.
    if (!m_serialId.empty()) return CDRFileSystem::GetSerialID(out, capacity);
    return CopyVolumeText(GetSerialID(), out, capacity);
}

std::string CDRFileSystemApfs::GetVolumName()
{
    const std::optional<CDRApfsVolumeSuperblockView> volume =
        CDRApfsVolumeSuperblockView::From(ByteSpan(m_superblock.data(), m_superblock.size()));
    return volume ? volume->VolumeName() : std::string();
}

int CDRFileSystemApfs::GetVolumName(void* out, int capacity)
{
    if (!m_volumeName.empty()) return CDRFileSystem::GetVolumName(out, capacity);
    // The name is cached in m_volumeName, so later calls take the base path above.
    m_volumeName = GetVolumName();
    return CopyVolumeText(m_volumeName, out, capacity);
}

IDRFileStream* CDRFileSystemApfs::StreamOfRuns(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size)
{
    IDRFileStream* stream = GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size()));
    // runs is emptied whether or not a stream was made.
    runs.clear();
    if (stream && size > 0) stream->SetSize(size);
    return stream;
}

IDRFileStream* CDRFileSystemApfs::GetStream(IDRFileInfo* file, int& selector)
{
    if (!file || !m_device || selector >= 0) return nullptr;
    // Carved records name no extents and are read by position instead.
    if (IsCarvedFileType(file->GetFileType())) return GetRawStream(file);
    const int customBytes = file->GetCustomSize();
    std::vector<tagBTreeNodeFileBlocksEx> extents;
    if (customBytes > 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(customBytes), 0);
        // Only whole records: a partial one would be read past the data.
        const ByteSpan data(bytes.data(), file->GetCustomData(bytes.data(), customBytes) == 0 ? bytes.size() : 0);
        // Each record supplies three little-endian 64-bit values at offsets 0, 8 and 16, which
        // fill the extent in field order.
        for (size_t at = 0; data.Fits(at, kApfsExtentRecordBytes); at += kApfsExtentRecordBytes)
            extents.push_back(
                {static_cast<int64_t>(ReadLe64(data, at)), ReadLe64(data, at + 8), ReadLe64(data, at + 16)});
    }
    return GetExtentStream(extents, file->GetFileSize());
}

IDRFileStream* CDRFileSystemApfs::ExtentPiece(uint64_t physicalBlock, uint64_t skipBytes, uint64_t lengthBytes)
{
    const uint64_t b = static_cast<uint64_t>(m_bytesPerSector);
    const uint64_t blocks = GetCountCluser();
    // A hole, or an extent that names blocks outside the container, reads as zeros.
    const bool inside = Usable() && physicalBlock != 0 && physicalBlock < blocks &&
                        (skipBytes + lengthBytes + m_blockBytes - 1) / m_blockBytes <= blocks - physicalBlock;
    if (!inside) return CreateZeroStream(static_cast<long long>(lengthBytes));
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return CreateZeroStream(static_cast<long long>(lengthBytes));
    const uint64_t firstByte = GetSectorOfFirstCluser(physicalBlock) * b + skipBytes;
    // Extents lie on block boundaries; a skip inside a sector comes only from
    // a damaged, overlapping extent, whose bytes are not trusted.
    if (firstByte % b != 0) return CreateZeroStream(static_cast<long long>(lengthBytes));
    // The sector count rounds up, and SetSize trims the stream to lengthBytes.
    IDRFileStream* stream = CreateSectorStream(handle.Get(), static_cast<long long>(firstByte / b),
                                               static_cast<long long>((lengthBytes + b - 1) / b), m_bytesPerSector);
    if (stream) stream->SetSize(static_cast<long long>(lengthBytes));
    return stream;
}

IDRFileStream* CDRFileSystemApfs::GetExtentStream(std::vector<tagBTreeNodeFileBlocksEx>& extents,
                                                  unsigned long long fileSize)
{
    // A stable sort keeps records with equal offsets in their stored order, so the first of them
    // wins the overlap.
    std::stable_sort(extents.begin(), extents.end(),
                     [](const tagBTreeNodeFileBlocksEx& a, const tagBTreeNodeFileBlocksEx& b) {
                         return a.logicalOffsetBytes < b.logicalOffsetBytes;
                     });
    std::vector<tagSTREAM_NODE> pieces;
    const auto release = [&pieces] {
        for (tagSTREAM_NODE& piece : pieces) CDRRefPtr<IDRFileStream>::Adopt(piece.stream);
        pieces.clear();
    };
    // Extents [0,8192) then [4096,12288) give a second piece with skip 4096 and length 4096. A
    // later extent at 16384 first adds a 4096-byte zero stream for the gap.
    uint64_t position = 0;  // bytes of the file laid out so far
    for (const tagBTreeNodeFileBlocksEx& extent : extents) {
        if (extent.logicalOffsetBytes < 0 || extent.lengthBytes == 0) continue;
        const uint64_t logical = static_cast<uint64_t>(extent.logicalOffsetBytes);
        // This skips extents whose end would pass LLONG_MAX.
        if (extent.lengthBytes > static_cast<uint64_t>(LLONG_MAX) - logical) continue;
        const uint64_t end = logical + extent.lengthBytes;
        if (end <= position) continue;  // wholly under data already laid out
        if (logical > position) {
            pieces.push_back({kStreamKindData, CreateZeroStream(static_cast<long long>(logical - position))});
            position = logical;
        }
        // An extent that overlaps the one before keeps only its later bytes.
        const uint64_t skip = position - logical;
        // Each extent can add two pieces, so the count stays within the int that
        // CreateStreamIndexStream takes.
        if (pieces.size() + 2 > static_cast<size_t>(INT_MAX)) break;
        pieces.push_back({kStreamKindData, ExtentPiece(extent.physicalBlock, skip, end - position)});
        position = end;
    }
    if (pieces.empty()) return nullptr;
    // If any piece failed, every piece stream made so far is released and no file stream is
    // returned.
    for (const tagSTREAM_NODE& piece : pieces) {
        if (!piece.stream) {
            release();
            return nullptr;
        }
    }
    IDRFileStream* stream = CreateStreamIndexStream(pieces.data(), static_cast<int>(pieces.size()));
    // The piece references are not released here once they are handed to the index stream.
    pieces.clear();
    // A tail past the last extent is a hole too.
    if (stream && fileSize > 0 && fileSize <= static_cast<unsigned long long>(LLONG_MAX))
        stream->SetSize(static_cast<long long>(fileSize));
    return stream;
}

IDRFileStream* CDRFileSystemApfs::GetRawStream(IDRFileInfo* file)
{
    unsigned long long position = file->GetFilePosition();
    const unsigned long long size = file->GetFileSize();
    const unsigned long long b = static_cast<unsigned long long>(m_bytesPerSector);
    if (b == 0) return nullptr;
    if (m_rawFreeSpace) {
        // Position type 0 is a sector number and is turned into a byte offset; other types are
        // taken as bytes already.
        if (file->GetFilePositionType() == 0) {
            if (__builtin_mul_overflow(position, b, &position)) return nullptr;
        }
        return GetFreeStream(position, size);
    }
    // Position type 2 is a byte offset and is turned into a sector number; other types are taken
    // as sectors.
    if (file->GetFilePositionType() == 2) position /= b;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    const unsigned long long largest = static_cast<unsigned long long>(LLONG_MAX);
    if (!handle || position > largest || size > largest) return nullptr;
    IDRFileStream* stream = CreateSectorStream(handle.Get(), static_cast<long long>(position),
                                               static_cast<long long>((size + b - 1) / b), m_bytesPerSector);
    if (stream) stream->SetSize(static_cast<long long>(size));
    return stream;
}

IDRFileStream* CDRFileSystemApfs::GetFreeStream(unsigned long long offset, unsigned long long size)
{
    if (!Usable() || size == 0 || size > static_cast<unsigned long long>(LLONG_MAX) || offset < StartByte())
        return nullptr;
    const uint64_t b = static_cast<uint64_t>(m_bytesPerSector);
    std::vector<unsigned long long> clusters;
    // When the block at the offset is free, the free clusters are gathered from there. Otherwise
    // the data is read as a contiguous run: 10000 bytes with 4096-byte blocks give 3 starts spaced
    // 8 sectors apart.
    if (IsCluserFree((offset - StartByte()) / m_blockBytes)) {
        GetFreeClusers(offset, static_cast<long long>(size), clusters);
    } else {
        const uint64_t count = (size + m_blockBytes - 1) / m_blockBytes;
        const uint64_t perCluster = m_blockBytes / b;
        for (uint64_t i = 0; i < count; ++i) clusters.push_back(offset / b + i * perCluster);
    }
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // No runs means no stream.
    if (Clusers2ContinueSectors(clusters, runs) == 0) return nullptr;
    return StreamOfRuns(runs, static_cast<long long>(size));
}

// Probe cluster 0 compares where each volume's first block lies.
bool CDRFileSystemApfs::CompareFileSystem(IDRFileSystem* other) { return IsSameVolume(other, kFileSystemApfs, 0); }

void CDRFileSystemApfs::InitPartitionInfo()
{
    // The volume name is read only when there is a store to fill.
    if (!GetDeviceInfo()) return;
    // An invalid sector size falls back to 512 for the record.
    AddPartitionInfo({GetVolumName(), IsSectorSize(m_bytesPerSector) ? m_bytesPerSector : 512, kDefaultHeads,
                      kDefaultSectorsPerTrack, m_endSector - m_startSector});
}

extern "C" IDRFileSystem* CreateFileSystemApfs(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                               unsigned long long startSector, unsigned long long endSector,
                                               unsigned long long bootSector, void* bootImage, int bootLength)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        CDRRefPtr<CDRFileSystemApfs> fs = CDRRefPtr<CDRFileSystemApfs>::Adopt(
            new CDRFileSystemApfs(device, partition, startSector, endSector, bootSector));
        // The boot image is loaded before the partition record, whose free-space and name entries
        // come from it. Adopt releases the object if a later step throws.
        fs->InitBoot(bootImage, bootLength);
        // A given partition record was already copied by the base constructor, so the store is
        // filled here only without one.
        if (!partition) fs->InitPartitionInfo();
        return static_cast<IDRFileSystem*>(fs.Detach());
    });
}

}  // namespace NORV
