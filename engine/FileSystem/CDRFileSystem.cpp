/*
 * Implements the base shared by the concrete file systems and, used unchanged, the raw file
 * system, in which one sector is one cluster and IsCluserFree is always true. The constructor
 * copies the given partition information into an owned store, then takes the sector size and
 * serial text from the device's store. AddPartitionInfo later fills that store from device values
 * or caller defaults. Reads go through the device's file handle: GetStream and
 * GetStreamContinueSector build sector streams, and ReadPlainWindow and ReadFreeClusterWindow fill
 * shared-memory windows for parsers. A process-wide counter tracks live instances.
 */
#include "FileSystem/CDRFileSystem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "Common/CDRInformation.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInfoCopy.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The constructor increments this count and the destructor decrements it; GetFileSystemNum reads
// it. Relaxed ordering is enough because nothing else is published through it.
std::atomic<int> g_fileSystemNum{0};

// A free-cluster window's stream caches at most this much.
constexpr long long kMaxWindowCacheBytes = 0x400000;

// A positive multiple of kDefaultBytesPerSector that fits an int. The -1 that ReadInteger gives
// for a missing value fails this test.
bool IsSectorSize(long long reported)
{
    return reported >= 1 && reported % kDefaultBytesPerSector == 0 && reported <= INT32_MAX;
}

// A device's sector size: the default unless it reports a positive multiple of it.
int SectorSizeOf(long long reported)
{
    return IsSectorSize(reported) ? static_cast<int>(reported) : static_cast<int>(kDefaultBytesPerSector);
}

// Copies at most size bytes with no terminator and returns 0 even when the text is cut short; a
// negative size copies nothing.
int CopyText(const std::string& text, void* buffer, int size)
{
    if (!buffer) return -1;
    const size_t length = std::min(text.size(), static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, text.data(), length);
    return 0;
}

}  // namespace

// The partition information is copied first so that the type and volume name below are read from
// the owned store. A volume index from 0 to 25 appends a letter; for example, index 2 gives "(C)".
CDRFileSystem::CDRFileSystem(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                             unsigned long long endSector, unsigned long long bootSector)
    : m_partitionInfo(new CDRInformation()),
      m_device(CDRRefPtr<IDRUnknown>::Share(device)),
      m_startSector(startSector),
      m_endSector(endSector),
      m_bootSector(bootSector)
{
    g_fileSystemNum.fetch_add(1, std::memory_order_relaxed);
    if (partition) CopyPartitionInfo(*partition);
    const long long type = ReadInteger(*m_partitionInfo, kPartitionInfoFileSystemType);
    if (type != -1) m_fileSystemType = static_cast<int>(type);
    m_volumeName = ReadText(*m_partitionInfo, kPartitionInfoVolumeName);
    const long long volumeIndex = ReadInteger(*m_partitionInfo, kPartitionInfoVolumeIndex);
    if (volumeIndex >= 0 && volumeIndex <= 25) {
        m_volumeName += '(';
        m_volumeName += static_cast<char>('A' + volumeIndex);
        m_volumeName += ')';
    }
    // Without a device store, the sector size stays 512 and the serial stays empty.
    if (IDRInformation* deviceInfo = GetDeviceInfo()) {
        m_bytesPerSector = SectorSizeOf(ReadInteger(*deviceInfo, kDeviceInfoBytesPerSector));
        m_serialId = ReadText(*deviceInfo, kDeviceInfoIdentifier);
    }
}

CDRFileSystem::~CDRFileSystem() { g_fileSystemNum.fetch_sub(1, std::memory_order_relaxed); }

void CDRFileSystem::CopyPartitionInfo(IDRInformation& partition)
{
    unsigned char record[sizeof(tagPartition_Information)];
    // The custom record is copied only when the source fills it successfully (returns 0); the
    // nodes are copied either way.
    if (partition.GetCustomInfo(record, sizeof(record)) == 0) m_partitionInfo->SetCustomInfo(record, sizeof(record));
    CopyPartitionInfoNodes(partition, *m_partitionInfo, eGuidCopy::Held);
}

void* CDRFileSystem::GetInterface(const char* name)
{
    IDRFileSystem* self = this;
    // The partition information is reached with GetPartitionInfo only.
    return FindInterface(name, this, self, {{kIDRFileSystemInterface, self}, {kIDRInformationInterface, nullptr}});
}

IDRInformation* CDRFileSystem::GetPartitionInfo() { return m_partitionInfo.get(); }

// Raw clusters are single sectors counted from m_startSector; for example, sector 150 with start
// 100 is cluster 50.
unsigned long long CDRFileSystem::GetCluserFromSector(unsigned long long sector) { return sector - m_startSector; }

bool CDRFileSystem::IsCluserFree(unsigned long long) { return true; }

unsigned long long CDRFileSystem::GetNextCluserFree(unsigned long long cluster) { return cluster + 1; }

unsigned long long CDRFileSystem::GetNextCluser(unsigned long long cluster) { return cluster + 1; }

unsigned long long CDRFileSystem::GetSectorOfFirstCluser(unsigned long long) { return m_startSector; }

// from and to are byte offsets. The range is checked in 128-bit arithmetic so that a sector number
// times the sector size cannot wrap.
long long CDRFileSystem::GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* clusters,
                                        int capacity)
{
    // The raw file system's clusters are sectors counted from the boot sector.
    using Wide = unsigned __int128;
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    if (!clusters || Wide(from) < Wide(m_bootSector) * bytesPerSector ||
        Wide(m_endSector) * bytesPerSector < Wide(to) || to < from) {
        return -1;
    }
    // With 512-byte sectors and boot sector 100, from 51200 and to 52736 give first sector 100 and
    // count 3, filling clusters 0, 1 and 2.
    const unsigned long long firstSector = from / bytesPerSector;
    const unsigned long long count = to / bytesPerSector - firstSector;
    // When the caller's array is too small, nothing is written and the needed count comes back, so
    // the caller can size a buffer and retry. A negative capacity counts as 0.
    if (count > static_cast<unsigned long long>(std::max(capacity, 0))) return static_cast<long long>(count);
    for (unsigned long long i = 0; i < count; ++i) clusters[i] = firstSector + i - m_bootSector;
    return static_cast<long long>(count);
}

int CDRFileSystem::GetBootSector(void*, void*, bool, void*) { return -1; }

void CDRFileSystem::SetBpb(void*, int) {}

void CDRFileSystem::GetBpb(void*, int) {}

IDRFileStream* CDRFileSystem::GetStream(IDRFileInfo* record, int& stream)
{
    // Only a negative selector is served.
    if (!record || !m_device || stream >= 0) return nullptr;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return nullptr;
    // FilePosition of a raw or carved record is an absolute sector.
    const unsigned long long first = record->GetFilePosition();
    const unsigned long long size = record->GetFileSize();
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // The sector count rounds up; for example, 1000 bytes at 512 per sector take 2 sectors, and
    // SetSize then trims the stream to the exact 1000.
    const unsigned long long sectors = size / bytesPerSector + (size % bytesPerSector != 0);
    // The two nodes carry the first sector and the sector just past the data.
    tagSECTOR_OR_CLUSER_NODE range[2] = {{first, 0}, {first + sectors, 0}};
    IDRFileStream* data = CreateSectorStreamEx(handle.Get(), range, 2);
    if (data) data->SetSize(static_cast<long long>(size));
    return data;
}

bool CDRFileSystem::IsCluserBad(unsigned long long) { return false; }

bool CDRFileSystem::IsSectorBad(unsigned long long) { return false; }

int CDRFileSystem::GetFileSystemType() { return m_fileSystemType; }

void CDRFileSystem::SetFileSystemType(eFileSystemType type) { m_fileSystemType = type; }

unsigned long long CDRFileSystem::GetRootCluser() { return 0; }

unsigned long long CDRFileSystem::GetCountCluser() { return GetCountSector(); }

unsigned long long CDRFileSystem::GetCountSector() { return m_endSector - m_startSector; }

unsigned long long CDRFileSystem::GetFreeSpaceSize()
{
    return GetCountSector() * static_cast<unsigned long long>(GetBytesPerSector());
}

unsigned long long CDRFileSystem::GetBootSector() { return m_bootSector; }

unsigned long long CDRFileSystem::GetStartSector() { return m_startSector; }

int CDRFileSystem::GetBytesPerSector() { return m_bytesPerSector; }

int CDRFileSystem::GetSectorsPerCluser() { return 1; }

int CDRFileSystem::GetSerialID(void* buffer, int size) { return CopyText(m_serialId, buffer, size); }

int CDRFileSystem::GetVolumName(void* buffer, int size) { return CopyText(m_volumeName, buffer, size); }

// m_backupBootSector starts at ~0 and nothing in the base changes it.
unsigned long long CDRFileSystem::GetBackupBootSector() { return m_backupBootSector; }

unsigned long long CDRFileSystem::GetOriginBootSector() { return m_bootSector; }

int CDRFileSystem::InitBuffer(int) { return 0; }

void CDRFileSystem::ClearBuffer() {}

IDRShareMemory* CDRFileSystem::GetShareMemory(unsigned long long offset, int length, int)
{
    // The window is kind 0 with one sector per cluster, matching the raw layout.
    return ReadPlainWindow(offset, length, 0, 1);
}

IDRShareMemory* CDRFileSystem::ReadPlainWindow(unsigned long long offset, int length, int kind, int sectorsPerCluster)
{
    // A window's first byte is the first byte of its start sector: an offset
    // inside a sector is read from that sector's start, so the bytes asked
    // for sit at their place in the window, all of them.
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // With offset 1300 and 512-byte sectors, inSector is 276. A length of 100 then gives a
    // 376-byte window starting at sector 2, where buffer[276] holds byte 1300.
    const int inSector = static_cast<int>(offset % bytesPerSector);
    // This test keeps length + inSector from overflowing an int.
    if (length <= 0 || length > INT_MAX - inSector) return nullptr;
    const int size = length + inSector;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle) return nullptr;
    // The sector reader writes every byte: data, or zeros where nothing can be read.
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemoryFilledByCaller(size, kind));
    if (!window) return nullptr;
    void* buffer = nullptr;
    window->GetBuffer(buffer);
    if (!buffer) return nullptr;
    window->SetBytesPerSector(m_bytesPerSector);
    window->SetSectorsPerCluser(sectorsPerCluster);
    window->SetStartSector(offset / bytesPerSector);
    // Parsers of container structures attach what they build to the device they read.
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(GetDevice());
    window->SetDevice(device.Get());
    // Through the sector reader, so that one unreadable sector costs the
    // carver that sector, not the whole window; what cannot be read stays
    // as the window was created: zeros.
    CDRSectorReader reader(handle.Get(), m_bytesPerSector);
    // A failed read zeroes the whole buffer, so the caller still gets a window.
    if (!reader.Read(offset / bytesPerSector, 0, static_cast<uint8_t*>(buffer), static_cast<uint64_t>(size))) {
        std::memset(buffer, 0, static_cast<size_t>(size));
    }
    // Detach passes the window's reference to the caller.
    return window.Detach();
}

IDRShareMemory* CDRFileSystem::ReadFreeClusterWindow(
    unsigned long long offset, int length, unsigned long long count, int sectorsPerCluster,
    const std::function<long long(std::vector<unsigned long long>&)>& listFree)
{
    // CreateShareMemory takes the cluster count as an int.
    if (count > INT_MAX) return nullptr;
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(static_cast<int>(count), length, 0, 1));
    if (!window) return nullptr;
    unsigned long long* clusters = nullptr;
    void* buffer = nullptr;
    window->GetClusers(clusters);
    window->GetBuffer(buffer);
    if (!clusters || !buffer) return nullptr;
    std::vector<unsigned long long> list;
    // The lister fills list; a result of zero or below means no free clusters, and no window is
    // made.
    if (listFree(list) <= 0) return nullptr;
    // Only as many clusters as the window has room for are kept and copied into its cluster array.
    list.resize(std::min<size_t>(list.size(), static_cast<size_t>(count)));
    std::copy(list.begin(), list.end(), clusters);
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs =
        CDRSectorRuns::FromClusterStarts(list, static_cast<uint64_t>(sectorsPerCluster));
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size())));
    if (!stream) return nullptr;
    // The stream's cache is its size, capped at kMaxWindowCacheBytes (4 MiB).
    stream->SetTmpBufferSize(static_cast<int>(std::min<long long>(stream->GetSize(), kMaxWindowCacheBytes)));
    // At most length bytes are read, and fewer when the free run is shorter.
    const long long readable = std::min<long long>(stream->GetSize(), length);
    stream->Read(0, buffer, static_cast<unsigned>(readable));
    window->SetBytesPerSector(m_bytesPerSector);
    window->SetSectorsPerCluser(sectorsPerCluster);
    window->SetStartSector(offset / static_cast<unsigned long long>(m_bytesPerSector));
    return window.Detach();
}

long long CDRFileSystem::GetOffsetEnd(unsigned long long offset, long long length, int)
{
    // Lengths come from sizes read on disk: an end past the largest offset stays there.
    const __int128 end = static_cast<__int128>(offset) + length;
    // The sum is taken in 128 bits so that a large on-disk length cannot wrap; anything past
    // LLONG_MAX becomes LLONG_MAX.
    return end > LLONG_MAX ? LLONG_MAX : static_cast<long long>(end);
}

long long CDRFileSystem::GetDistance(unsigned long long from, unsigned long long to, int)
{
    return static_cast<long long>(to - from);
}

// The local copy adds a reference and Detach hands it to the caller, who must release it.
IDRUnknown* CDRFileSystem::GetDevice() { return CDRRefPtr<IDRUnknown>(m_device).Detach(); }

void CDRFileSystem::InitRawFileTypeIndex(IDRUnknown* manager)
{
    // Only the first manager that is an IDRDataManager is kept; later calls and other objects are
    // ignored.
    if (m_dataManager || !dynamic_cast<IDRDataManager*>(manager)) return;
    m_dataManager = CDRRefPtr<IDRUnknown>::Share(manager);
}

long long CDRFileSystem::GetRawFileTypeIndex(unsigned long long) { return -1; }

long long CDRFileSystem::InitBitMapBuffer(int, int) { return -1; }

void CDRFileSystem::ClearBitMapBuffer() {}

void CDRFileSystem::SetCustomData(int, void*) {}

void* CDRFileSystem::GetCustomData(int) { return nullptr; }

bool CDRFileSystem::IsRawFreeSpace() { return m_rawFreeSpace; }

void CDRFileSystem::SetRawFreeSpace(bool raw) { m_rawFreeSpace = raw; }

bool CDRFileSystem::IsFileSystemBad() { return m_bad; }

bool CDRFileSystem::IsDataReused(IDRFileInfo*, IDRFileStream*) { return false; }

bool CDRFileSystem::IsDeletedFileRecord(IDRFileInfo* record)
{
    // A carved file was found in free space: it names no clusters of its own.
    return record && (record->GetIsFileDeleted() != 0 || record->GetIsOriginDeleted() != 0) &&
           !IsCarvedFileType(record->GetFileType());
}

bool CDRFileSystem::CompareFileSystem(IDRFileSystem* other)
{
    // Only the start and boot sectors are compared here; IsSameVolume adds type and geometry.
    return other && other->GetStartSector() == m_startSector && other->GetBootSector() == m_bootSector;
}

int CDRFileSystem::IsFileMine(void*) { return 0; }

void CDRFileSystem::InitPartitionInfo()
{
    // The range's own sector count serves as the fallback size, with no default volume name.
    AddPartitionInfo(
        {std::string(), kDefaultBytesPerSector, kDefaultHeads, kDefaultSectorsPerTrack, m_endSector - m_startSector});
}

void CDRFileSystem::AddPartitionInfo(const tagPartitionDefaults& defaults)
{
    // Each device value below is used only when it is valid; otherwise the matching default from
    // defaults is used.
    IDRInformation* device = GetDeviceInfo();
    if (!device) return;
    CDRInformation& own = *m_partitionInfo;
    const long long diskNumber = ReadInteger(*device, kDeviceInfoDiskNumber);
    if (diskNumber >= 0) own.AddNode(kPartitionInfoDiskNumber, diskNumber);
    const long long driveType = ReadInteger(*device, kDeviceInfoDriveType);
    if (driveType >= 0) own.AddNode(kPartitionInfoDriveType, driveType);
    const std::string guid = ReadText(*device, kDeviceInfoIdentifier);
    if (!guid.empty()) own.AddNode(kPartitionInfoVolumeId, guid);
    if (!defaults.volumeName.empty()) own.AddNode(kPartitionInfoVolumeName, defaults.volumeName);

    long long bytesPerSector = ReadInteger(*device, kDeviceInfoBytesPerSector);
    if (!IsSectorSize(bytesPerSector)) bytesPerSector = defaults.bytesPerSector;
    long long heads = ReadInteger(*device, kDeviceInfoHeads);
    if (heads < 1) heads = defaults.heads;
    long long sectorsPerTrack = ReadInteger(*device, kDeviceInfoSectorsPerTrack);
    if (sectorsPerTrack < 1) sectorsPerTrack = defaults.sectorsPerTrack;
    own.AddNode(kPartitionInfoBytesPerSector, bytesPerSector);
    own.AddNode(kPartitionInfoHeads, heads);
    own.AddNode(kPartitionInfoSectorsPerTrack, sectorsPerTrack);

    const unsigned long long sectorBytes = static_cast<unsigned long long>(bytesPerSector);
    unsigned long long size = (m_endSector - m_startSector) * sectorBytes;
    // The signed test catches both 0 and sizes of 2^63 or more, falling back to defaults.sectors
    // times the sector size.
    if (static_cast<long long>(size) < 1) size = defaults.sectors * sectorBytes;
    own.AddNode(kPartitionInfoSizeBytes, static_cast<long long>(size));
    // For example, with 255 heads, 63 sectors per track and 512-byte sectors, a cylinder is
    // 8,225,280 bytes, so a 16,450,560-byte range has 2 cylinders.
    const unsigned long long cylinderBytes =
        static_cast<unsigned long long>(sectorsPerTrack) * sectorBytes * static_cast<unsigned long long>(heads);
    own.AddNode(kPartitionInfoCylinders, static_cast<long long>(size / cylinderBytes));
    own.AddNode(kPartitionInfoStartSector, static_cast<long long>(m_startSector));
    // A volume found by the partition search is scanned from this record, as
    // a partition of the disk's table is: without its place it starts at 0.
    unsigned long long startOffset = 0;
    // The start offset is recorded only when m_startSector times the sector size neither overflows
    // nor exceeds LLONG_MAX.
    if (!__builtin_mul_overflow(m_startSector, sectorBytes, &startOffset) && startOffset <= LLONG_MAX)
        own.AddNode(kPartitionInfoStartOffset, static_cast<long long>(startOffset));
    own.AddNode(kPartitionInfoBootSector, static_cast<long long>(m_bootSector));
    own.AddNode(kPartitionInfoFileSystemType, static_cast<long long>(GetFileSystemType()));
    const std::optional<unsigned long long> freeSpace = KnownFreeSpaceBytes();
    // A free-space figure larger than the partition is not recorded.
    if (freeSpace && *freeSpace <= size) own.AddNode(kPartitionInfoFreeSpaceBytes, static_cast<long long>(*freeSpace));
}

bool CDRFileSystem::IsSameVolume(IDRFileSystem* other, int type, unsigned long long probe)
{
    // CompareFileSystem is called non-virtually: subclass overrides call IsSameVolume, and a
    // virtual call here would loop back into them.
    return other && other->GetFileSystemType() == type && CDRFileSystem::CompareFileSystem(other) &&
           other->GetRootCluser() == GetRootCluser() && other->GetBytesPerSector() == GetBytesPerSector() &&
           other->GetCountSector() == GetCountSector() && other->GetSectorsPerCluser() == GetSectorsPerCluser() &&
           other->GetSectorOfFirstCluser(probe) == GetSectorOfFirstCluser(probe);
}

IDRFileStream* CDRFileSystem::GetStreamContinueSector(const tagSECTOR_OR_CLUSER_NODE* runs, long long count)
{
    if (!runs || count <= 0) return nullptr;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    return handle ? CreateSectorStreamEx(handle.Get(), runs, count) : nullptr;
}

std::string CDRFileSystem::DeviceIdentifier()
{
    IDRInformation* device = GetDeviceInfo();
    return device ? ReadText(*device, kDeviceInfoIdentifier) : std::string();
}

// The size must exceed the text length. For "DATA", a size of 4 returns 5 and copies nothing; a
// size of 5 copies four bytes and writes no terminator.
int CDRFileSystem::CopyVolumeText(const std::string& text, void* buffer, int size)
{
    if (!buffer || text.empty()) return -1;
    if (text.size() >= static_cast<size_t>(std::max(size, 0))) return static_cast<int>(text.size()) + 1;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

long long CDRFileSystem::ReadInteger(IDRInformation& store, int id)
{
    // The value starts at -1, which is what comes back when the store writes nothing for id.
    long long value = -1;
    store.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

std::string CDRFileSystem::ReadText(IDRInformation& store, int id)
{
    int length = 0;
    const char* text = store.ReadInfoByType(id, length);
    // Exactly length bytes are copied, so the text needs no terminator.
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

CDRRefPtr<IDRFileHandle> CDRFileSystem::GetFileHandle() const
{
    IDRDevice* device = dynamic_cast<IDRDevice*>(m_device.Get());
    // Adopt takes over the reference the device's GetFileHandle hands out.
    return device ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()) : nullptr;
}

unsigned long long CDRFileSystem::DeviceBytes() const
{
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    const long long bytes = handle ? handle->GetSize() : 0;
    // A zero or negative size from the handle reads as 0.
    return bytes > 0 ? static_cast<unsigned long long>(bytes) : 0;
}

IDRInformation* CDRFileSystem::GetDeviceInfo()
{
    IDRDevice* device = dynamic_cast<IDRDevice*>(m_device.Get());
    // The store belongs to the device and is not released by callers.
    return device ? device->GetDeviceInfo() : nullptr;
}

extern "C" IDRFileSystem* CreateFileSystemRaw(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                              unsigned long long startSector, unsigned long long endSector,
                                              unsigned long long bootSector, void*, int)
{
    // A null device is refused by throwing inside Guarded, whose fallback result given here is
    // null.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRFileSystem(device, partition, startSector, endSector, bootSector);
    });
}

extern "C" int GetFileSystemNum() { return g_fileSystemNum.load(std::memory_order_relaxed); }

}  // namespace NORV
