/*
 * Sets up a deep scan and runs its fast-scan phase. The constructor fixes the byte range from the
 * volume's first cluster to its last sector. StartScan files the volume's records and lists the
 * volumes in that range. PlanWholeScan then sizes each pass before StartFastScan walks each volume
 * in the same list order, so volume index i names the same pass in both. CheckFastScan2Deep turns
 * the list into the drivers for carving and fills the gaps with raw ranges. The driver cache, the
 * sorted boot offsets and the boot-offset drivers each sit under their own recursive mutex, and
 * ClearResource empties them all.
 */
#include "Scaner/CDRDeepScan.h"

#include <algorithm>
#include <cstring>

#include "Common/CDRInformation.h"
#include "Common/CDRPartition.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/DRListedMedium.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/CDRScanThread.h"
#include "Scaner/IDRScanner.h"
#include "devicemac/tagDevice_Information.h"

namespace NORV {

namespace {

// Sizes from partition tables and boot sectors: a product past 64 bits is
// damage, cut to the largest offset.
unsigned long long Bytes(unsigned long long sectors, unsigned long long bytesPerSector)
{
    // For example, 2^55 sectors of 512 bytes is 2^64 bytes, which overflows, so the result is
    // ~0ull rather than a small wrapped value.
    unsigned long long bytes = 0;
    return __builtin_mul_overflow(sectors, bytesPerSector, &bytes) ? ~0ull : bytes;
}

// 512 and 4096 pass; 0, negative values and 520 fail, and those partitions are skipped.
bool IsSectorSize(long long bytesPerSector) { return bytesPerSector > 0 && bytesPerSector % 512 == 0; }

// The interface pointer is passed on as GetInterface gave it; StartScan takes its own reference
// with Share while the adopted object stays held.
IDRDevice* DeviceOf(IDRUnknown* object)
{
    return object ? static_cast<IDRDevice*>(object->GetInterface(kIDRDeviceInterface)) : nullptr;
}

// The partition record of a gap: what the device record says of the disk,
// as the file-system registry fills it; the gap's sectors are added per gap.
tagPartition_Information GapTemplate(IDRDevice& device)
{
    // Zero-filled, so when the device record cannot be read every gap gets an all-zero description
    // apart from its sectors.
    tagPartition_Information record{};
    tagDevice_Information disk{};
    if (!device.GetDeviceInfoStruct(&disk)) return record;
    record.diskNumber = disk.diskNumber;
    record.driveType = static_cast<int16_t>(disk.driveType);
    record.heads = disk.heads;
    record.sectorsPerTrack = disk.sectorsPerTrack;
    record.bytesPerSector = disk.bytesPerSector;
    static_assert(sizeof(record.deviceGuid) == sizeof(disk.reserved2), "the 24 bytes after the cylinders");
    std::memcpy(record.deviceGuid, disk.reserved2, sizeof(record.deviceGuid));
    // At most size-1 bytes are copied into the zeroed field, so volumeId stays terminated even
    // when the source fills its buffer.
    std::memcpy(record.volumeId, disk.deviceGuid, strnlen(disk.deviceGuid, sizeof(record.volumeId) - 1));
    return record;
}

}  // namespace

// m_scanThread is null when the task is not a CDRScanThread, and every plan and progress call then
// becomes a no-op; the timer gets this object as its context.
CDRDeepScan::CDRDeepScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task, int scanType)
    : CDRBaseScan(fileSystem, dataManager, task),
      m_scanType(scanType),
      m_scanThread(dynamic_cast<CDRScanThread*>(task)),
      m_registry(CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr())),
      m_timer(CDRRefPtr<CDRTimerThread>::Adopt(new CDRTimerThread(&CDRDeepScan::TimerProc, kTimerPeriodMs, this)))
{
    // Without a file system the range stays 0..0 and the carving position stays 0.
    if (!m_fileSystem) return;
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_fileSystem->GetBytesPerSector());
    // The range starts at the first data cluster, not at the boot sector.
    m_scanStart = Bytes(m_fileSystem->GetSectorOfFirstCluser(0), bytesPerSector);
    // The range ends with the volume's last sector, counted from its boot sector.
    unsigned long long lastSector = 0;
    // The sum saturates at ~0ull, and Bytes then saturates the product too.
    if (__builtin_add_overflow(m_fileSystem->GetBootSector(), m_fileSystem->GetCountSector(), &lastSector)) {
        lastSector = ~0ull;
    }
    // For example, boot 2048, count 1000000 and 512-byte sectors give 1002048 × 512 = 513048576.
    // The max keeps end >= start, so m_scanEnd - m_scanStart never wraps.
    m_scanEnd = std::max(m_scanStart, Bytes(lastSector, bytesPerSector));
    m_carvingPosition = m_scanStart;
}

CDRDeepScan::~CDRDeepScan()
{
    // The threads are stopped, without finishing their parsers, before the caches they reach
    // through the public accessors are emptied.
    StopThreads(false);
    ClearResource();
}

int CDRDeepScan::StartScan()
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    // Failing here returns -1 before any record is filed or the task is started.
    if (!handle || !m_fileSystem || !m_dataManager) return -1;
    handle->TakeCurrentSize();
    CDRRefPtr<IDRUnknown> deviceObject = CDRRefPtr<IDRUnknown>::Adopt(m_dataManager->GetDevice());
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Share(DeviceOf(deviceObject.Get()));
    CDRRefPtr<IDRFileSystemDrvMgr> registry = CDRRefPtr<IDRFileSystemDrvMgr>::Adopt(GetFileSystemDrvMgr());
    if (!device || !registry) return -1;

    const int type = m_fileSystem->GetFileSystemType();
    // A disk listed while it did not answer may be described without its
    // slices or its volumes' kinds: a whole-disk scan would take the volumes
    // it holds for lost ones, a volume's scan would find an empty volume.
    // Neither is what the disk holds.
    if (WasListedUnanswered(device.Get())) handle->NoteGivenUp();
    const unsigned long long boot = m_fileSystem->GetBootSector();
    // This is the end of the scanned volume in sectors, which bounds both drivers below.
    const unsigned long long end = boot + m_fileSystem->GetCountSector();
    CDRRefPtr<IDRFileSystemDrv> volume = CDRRefPtr<IDRFileSystemDrv>::Adopt(
        CreateFileSystemDrv(type, m_fileSystem.Get(), m_dataManager.Get(), m_task.Get(), boot, end));
    // The scanned volume must be the store's first record.
    if (volume && InsertFileSystemInfo(volume.Get()) != 0) return -1;
    // Only a scan that carves has files to file under the format-scan root.
    CDRRefPtr<IDRFileSystemDrv> carved;
    // The second driver's record becomes the format-scan root: the data manager is told its id
    // through InitRawId.
    if (m_scanType & kScanTypeCarve) {
        carved = CDRRefPtr<IDRFileSystemDrv>::Adopt(
            CreateFileSystemDrv(type, m_fileSystem.Get(), m_dataManager.Get(), m_task.Get(), boot, end));
    }
    if (carved) {
        const long long id = InsertFileSystemInfo(carved.Get());
        if (id != -1) m_dataManager->InitRawId(id);
    }
    // The task starts only after the records it will report against are filed.
    if (m_task) m_task->StartTask();

    std::vector<CDRRefPtr<IDRFileSystem>> fileSystems;
    std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers;
    GetFastScanFileSystems(device.Get(), fileSystems);
    // A volume that reaches past the device's end was cut: its scan is not whole.
    handle->NoteScannedEnd(ScannedVolumesEnd(fileSystems));
    PlanWholeScan(fileSystems);
    // Step 0 is the fast scan and step 1 is carving. The step index is set only when the task is
    // the engine's own task class.
    if (CDRTaskCtrl* task = GetScanTask()) task->SetTaskStep(0);
    StartFastScan(fileSystems);
    CheckFastScan2Deep(device.Get(), drivers, fileSystems);
    if (!(m_scanType & kScanTypeCarve)) {
        // Without carving the carve pass is still started, at offset 0, so the whole-scan tracker
        // can close, and the scan ends here with 0.
        if (m_scanThread) m_scanThread->WholeScan().StartCarve(0);
        return 0;
    }
    if (CDRTaskCtrl* task = GetScanTask()) task->SetTaskStep(1);
    return DeepScan(drivers);
}

long long CDRDeepScan::InsertFileSystemInfo(IDRFileSystemDrv* driver)
{
    if (!m_dataManager || !driver) return -1;
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(driver->GetFileSystemFileInfo());
    if (!record) return -1;
    // The id is narrowed to int; -1 means the record is not filed yet, and it is then inserted at
    // the top level. Any other id is returned as is.
    const int id = static_cast<int>(record->GetFileID());
    if (id == -1) return m_dataManager->Insert(kDataManagerTopLevel, record.Get());
    return id;
}

int CDRDeepScan::GetFastScanFileSystems(IDRDevice* device, std::vector<CDRRefPtr<IDRFileSystem>>& out)
{
    if (!device) return -1;
    // With fast scan off the list stays empty; the gap step then covers the range from its start
    // with raw ranges only.
    if (!(m_scanType & kScanTypeFastScan)) return 0;
    // A single volume is scanned as itself; only a whole disk is split into its partitions.
    if (m_fileSystem->GetFileSystemType() != kFileSystemWholeDisk) {
        out.push_back(m_fileSystem);
        return 0;
    }
    const int count = device->GetPartitionCount();
    for (int i = 0; i < count; ++i) {
        IDRInformation* partition = device->GetPartitionByIndex(i);
        tagPartition_Information record{};
        if (!partition || !CDRPartition(partition).GetPartitionInformation(&record)) continue;
        // The disk's own record, listed first, is no partition of it.
        if (record.fileSystemType == kFileSystemWholeDisk) continue;
        const unsigned long long start = record.startOffset;
        unsigned long long end = 0;
        // A start plus size that overflows is a damaged record and is skipped.
        if (__builtin_add_overflow(start, record.size, &end)) continue;
        // The partition must lie wholly in [m_scanStart, m_scanEnd]. For example, start 1048576
        // and size 104857600 at 512 bytes per sector give sectors 2048 to 206848.
        const bool inside = start >= m_scanStart && start < m_scanEnd && end > m_scanStart && end <= m_scanEnd;
        if (!inside || !IsSectorSize(record.bytesPerSector)) continue;
        const unsigned long long bytesPerSector = record.bytesPerSector;
        CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystem(static_cast<unsigned long long>(record.fileSystemType), device, partition,
                             start / bytesPerSector, end / bytesPerSector, record.bootSector, nullptr, 0));
        if (fileSystem) out.push_back(std::move(fileSystem));
    }
    return 0;
}

unsigned long long CDRDeepScan::ScannedVolumesEnd(const std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems) const
{
    // Only a boot sector states where its volume ends: the scan's range may
    // come from a row that counts an APFS volume's sectors from its
    // superblock, inside the container, and an APFS volume counts so too.
    unsigned long long end = 0;
    for (const CDRRefPtr<IDRFileSystem>& fileSystem : fileSystems) {
        const int type = fileSystem->GetFileSystemType();
        if (type != kFileSystemFat32 && type != kFileSystemExfat && type != kFileSystemNtfs) continue;
        const unsigned long long bytesPerSector = static_cast<unsigned long long>(fileSystem->GetBytesPerSector());
        unsigned long long lastSector = 0;
        if (__builtin_add_overflow(fileSystem->GetStartSector(), fileSystem->GetCountSector(), &lastSector))
            lastSector = ~0ull;
        end = std::max(end, Bytes(lastSector, bytesPerSector));
    }
    return end;
}

void CDRDeepScan::PlanWholeScan(const std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems)
{
    if (!m_scanThread) return;
    // A walk reads a volume's folders, so its work grows with the bytes the
    // volume's files take; a volume of no known kind has nothing to walk.
    std::vector<uint64_t> walkBytes;
    for (const CDRRefPtr<IDRFileSystem>& fileSystem : fileSystems) {
        const int type = fileSystem->GetFileSystemType();
        // Raw kinds count their whole size as free, so their walk share is 0.
        const bool raw = type == kFileSystemUnknown || type == kFileSystemRawRange || type == kFileSystemWholeDisk;
        const unsigned long long bytes =
            Bytes(fileSystem->GetCountSector(), static_cast<unsigned long long>(fileSystem->GetBytesPerSector()));
        const unsigned long long freeBytes = raw ? bytes : fileSystem->GetFreeSpaceSize();
        // Used bytes are size minus free, clamped at 0 when the free space reported exceeds the
        // size. For example, a 100 GiB volume with 60 GiB free weighs 40 GiB.
        walkBytes.push_back(freeBytes < bytes ? bytes - freeBytes : 0);
    }
    const bool carve = (m_scanType & kScanTypeCarve) != 0;
    // The carve share is the byte length of the whole range, or 0 when no carving is asked for.
    m_scanThread->WholeScan().Plan(walkBytes, carve ? m_scanEnd - m_scanStart : 0);
}

int CDRDeepScan::StartFastScan(std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems)
{
    for (size_t volume = 0; volume < fileSystems.size(); ++volume) {
        const CDRRefPtr<IDRFileSystem>& fileSystem = fileSystems[volume];
        // The index passed here is the same index that PlanWholeScan gave this volume's walk
        // share.
        if (m_scanThread) m_scanThread->WholeScan().StartWalk(volume);
        const int type = fileSystem->GetFileSystemType();
        const unsigned long long boot = fileSystem->GetBootSector();
        CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrv(
            type, fileSystem.Get(), m_dataManager.Get(), m_task.Get(), boot, boot + fileSystem->GetCountSector()));
        if (!driver) continue;
        driver->SetFileSystemMode(kFileSystemDrvModeListed);
        driver->StartScan();
        driver->Rebuild();
        int category = driver->GetTestFileSystemTypeIndex();
        // An out-of-range category falls back to the normal-partition slot, so the cache is never
        // indexed outside its categories.
        if (category < 0 || category >= kTestFileSystemDrvIndexCount)
            category = TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition;
        const unsigned long long start =
            Bytes(fileSystem->GetStartSector(), static_cast<unsigned long long>(fileSystem->GetBytesPerSector()));
        // All three entries go in under the cache lock. The mutex is recursive, so
        // AddCacheMapVecFSDrv locking it again does not deadlock.
        std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
        AddCacheMapVecFSDrv(static_cast<unsigned long long>(type), start, category, driver.Get());
        Insert2OldBootOffset(start);
        Insert2OldBootNode(start, driver.Get());
    }
    return 0;
}

int CDRDeepScan::CheckFastScan2Deep(IDRDevice* device, std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers,
                                    std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems)
{
    if (!device || !m_fileSystem) return 0;
    // Volumes in device order by boot sector; the first of a boot sector stands for it.
    std::vector<unsigned long long> boots;
    // emplace keeps the first volume for a boot sector that appears twice.
    std::map<unsigned long long, IDRFileSystem*> byBoot;
    for (const CDRRefPtr<IDRFileSystem>& fileSystem : fileSystems) {
        boots.push_back(fileSystem->GetBootSector());
        byBoot.emplace(fileSystem->GetBootSector(), fileSystem.Get());
    }
    std::sort(boots.begin(), boots.end());
    tagPartition_Information gap = GapTemplate(*device);
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_fileSystem->GetBytesPerSector());
    // The cursor walks in the scanned file system's sectors, from the range start.
    unsigned long long cursor = m_scanStart / bytesPerSector;
    for (unsigned long long boot : boots) {
        // For example, with the cursor at 63, volumes at 2048 (count 204800) and 206848: sectors
        // 63..2048 become a 1985-sector raw range, and the cursor then jumps to 2048 + 204800 =
        // 206848, so no gap is made before the second volume.
        if (cursor < boot) {
            gap.startSector = cursor;
            gap.bootSector = cursor;
            gap.sectorCount = boot - cursor;
            gap.size = Bytes(boot - cursor, bytesPerSector);
            CDRInformation store;
            store.SetCustomInfo(&gap, sizeof(gap));
            CDRRefPtr<IDRFileSystem> range = CDRRefPtr<IDRFileSystem>::Adopt(
                CreateFileSystem(kFileSystemRawRange, device, &store, cursor, boot, cursor, nullptr, 0));
            if (range) {
                CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrv(
                    range->GetFileSystemType(), range.Get(), m_dataManager.Get(), m_task.Get(), cursor, boot));
                if (driver) drivers.push_back(std::move(driver));
                // The cursor moves only when the raw range was built; otherwise the volume's own
                // end sets it below.
                cursor = boot;
            }
        }
        IDRFileSystem* volume = byBoot[boot];
        CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
            CreateFileSystemDrv(volume->GetFileSystemType(), volume, m_dataManager.Get(), m_task.Get(), boot,
                                boot + volume->GetCountSector()));
        if (!driver) continue;
        drivers.push_back(std::move(driver));
        // The cursor continues from the volume's start sector plus its count, not from its boot
        // sector.
        cursor = volume->GetStartSector() + volume->GetCountSector();
    }
    return 0;
}

int CDRDeepScan::AddCacheMapVecFSDrv(unsigned long long type, unsigned long long offset, int category,
                                     IDRFileSystemDrv* driver)
{
    std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
    // This can be called with the lock already held by StartFastScan.
    return AddCacheDriver(m_driverCache, type, offset, category, driver);
}

void CDRDeepScan::TakeDriverFirstCache(DriverCache& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
    MergeDriverCache(m_driverCache, out);
}

IDRFileSystemDrv* CDRDeepScan::CheckFirstCacheDuplicate(unsigned long long type, unsigned long long offset,
                                                        IDRFileSystemDrv* driver)
{
    std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
    return CheckDuplicate(m_driverCache, type, offset, driver);
}

void CDRDeepScan::Insert2OldBootOffset(unsigned long long offset)
{
    // ~0ull is the saturated "no offset" value and is never recorded.
    if (offset == ~0ull) return;
    std::lock_guard<std::recursive_mutex> lock(m_bootOffsetLock);
    // The vector stays sorted and free of duplicates. m_lastBootOffset moves only when an offset
    // is new.
    auto at = std::lower_bound(m_bootOffsets.begin(), m_bootOffsets.end(), offset);
    if (at != m_bootOffsets.end() && *at == offset) return;
    m_bootOffsets.insert(at, offset);
    m_lastBootOffset = offset;
}

void CDRDeepScan::Insert2OldBootNode(unsigned long long offset, IDRFileSystemDrv* driver)
{
    if (offset == ~0ull) return;
    std::lock_guard<std::recursive_mutex> lock(m_bootNodeLock);
    CDRRefPtr<IDRFileSystemDrv>& held = m_bootNodes[offset];
    // The first driver entered for an offset is kept; later ones for the same offset are ignored.
    if (!held) held = CDRRefPtr<IDRFileSystemDrv>::Share(driver);
}

std::vector<unsigned long long> CDRDeepScan::GetBootOffsets()
{
    std::lock_guard<std::recursive_mutex> lock(m_bootOffsetLock);
    return m_bootOffsets;
}

IDRFileSystemDrv* CDRDeepScan::GetBootNodeDriver(unsigned long long offset)
{
    std::lock_guard<std::recursive_mutex> nodes(m_bootNodeLock);
    auto entry = m_bootNodes.find(offset);
    // Copying into a CDRRefPtr and detaching hands the caller a reference of its own while the map
    // keeps its own.
    if (entry != m_bootNodes.end() && entry->second) return CDRRefPtr<IDRFileSystemDrv>(entry->second).Detach();
    // An offset with no driver is dropped from the sorted list, so it is not asked for again. The
    // lock order is boot nodes, then offsets.
    std::lock_guard<std::recursive_mutex> offsets(m_bootOffsetLock);
    m_bootOffsets.erase(std::remove(m_bootOffsets.begin(), m_bootOffsets.end(), offset), m_bootOffsets.end());
    return nullptr;
}

void CDRDeepScan::RetireBootNodes(unsigned long long mark)
{
    std::lock_guard<std::recursive_mutex> lock(m_bootNodeLock);
    for (auto entry = m_bootNodes.begin(); entry != m_bootNodes.end();) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        if (entry->second) entry->second->GetPhysicalMaxMin(start, end);
        // Null entries go, and so do volumes whose physical end lies below the mark; entries
        // ending at or past it stay.
        if (!entry->second || end < mark) {
            entry = m_bootNodes.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::vector<CDRRefPtr<IDRFileSystemDrv>> CDRDeepScan::GetCachedDrivers(unsigned long long type)
{
    std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers;
    std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
    auto group = m_driverCache.find(type);
    if (group == m_driverCache.end()) return drivers;
    // Categories are taken in index order, and within each category the offsets come in the
    // group's recorded order.
    for (int category = 0; category < kTestFileSystemDrvIndexCount; ++category) {
        for (unsigned long long offset : group->second.offsets[category]) {
            const auto& list = group->second.byOffset[category][offset];
            drivers.insert(drivers.end(), list.begin(), list.end());
        }
    }
    return drivers;
}

void CDRDeepScan::ClearResource()
{
    {
        // Each lock is taken alone and released before the next, so clearing never holds two at
        // once.
        std::lock_guard<std::recursive_mutex> lock(m_driverCacheLock);
        m_driverCache.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_nodeCacheLock);
        m_keptNodes.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_bootNodeLock);
        m_bootNodes.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(m_bootOffsetLock);
    m_bootOffsets.clear();
}

}  // namespace NORV
