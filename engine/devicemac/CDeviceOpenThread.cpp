#include "devicemac/CDeviceOpenThread.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRErrorRecord.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"
#include "blockio/BlockIo.h"
#include "devicemac/CDRMacDiskInfo.h"
#include "devicemac/norv_mac_common.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/MediumIdentity.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

// A mounted volume may be busy for a moment; disks and images are tried once.
constexpr int kVolumeOpenAttempts = 6;
constexpr unsigned kVolumeRetryPauseMs = 200;

// An image file is read with the default geometry.
constexpr long long kImageBytesPerSector = kDefaultBytesPerSector;
constexpr long long kImageBytesPerCylinder = 1LL * kDefaultHeads * kDefaultSectorsPerTrack * kImageBytesPerSector;

std::atomic<ApfsVolumeStartHook> g_apfsVolumeStartHook{nullptr};

// Closes the task's descriptor unless a file handle took it over. Plain close:
// the engine's file_close would clear a failure the task has just recorded.
struct DescriptorCloser {
    long long& descriptor;
    ~DescriptorCloser()
    {
        if (descriptor >= 0) ::close(static_cast<int>(descriptor));
    }
};

// What each way of opening accepts. A pipe is never one: its open would wait
// for a writer, and it holds no sectors.
unsigned AcceptedKinds(eOpenMode mode)
{
    const unsigned sectors = blockio::kAcceptFile | blockio::kAcceptBlockDevice;
    return mode == kOpenVolume ? sectors | blockio::kAcceptFolder : sectors;
}

// A disk's sector size as its description reports it, the default when it reports none.
long long BytesPerSector(const CDRMacDiskInfo& disk)
{
    return disk.m_iMediaBlockSize > 0 ? disk.m_iMediaBlockSize : kDefaultBytesPerSector;
}

// An APFS slice's volume begins at its volume superblock, and the slice is
// known by that volume's own UUID and name, which lie behind the container's
// object map; when the container cannot tell, the slice keeps its own start
// and description.
long long DescribeApfsVolume(IDRDevice* device, CDRMacDiskInfo& slice, int sliceIndex, long long sliceStartBytes,
                             CDRInformation& partition)
{
    ApfsVolumeStartHook hook = g_apfsVolumeStartHook.load();
    tagApfsVolumeStart volume;
    if (!hook || !hook(device, sliceStartBytes, sliceIndex, slice.m_uuidVolume, volume) ||
        volume.superblockOffsetBytes < 1)
        return sliceStartBytes;
    partition.AddNode(kPartitionInfoVolumeGuid, volume.volumeUuid, sizeof(volume.volumeUuid));
    partition.AddNode(kPartitionInfoVolumeId, CDRMacDiskInfo::GUID2String(volume.volumeUuid));
    if (!volume.volumeName.empty()) partition.AddNode(kPartitionInfoVolumeName, volume.volumeName);
    return volume.superblockOffsetBytes;
}

// The engine's own figure of a slice's free space, from the file system
// opened over it; a slice whose file system does not open is given none.
void AddFreeSpace(IDRDevice* device, int fileSystem, const CDRMacDiskInfo& slice, long long bootSector,
                  CDRInformation& partition)
{
    if (fileSystem != kFileSystemFat32 && fileSystem != kFileSystemExfat && fileSystem != kFileSystemNtfs &&
        fileSystem != kFileSystemApfs) {
        return;
    }
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(BytesPerSector(slice));
    const unsigned long long startSector = static_cast<unsigned long long>(slice.m_iMediaBaseOffset) / bytesPerSector;
    const unsigned long long sizeBytes = static_cast<unsigned long long>(slice.m_iMediaSize);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
        static_cast<unsigned long long>(fileSystem), device, nullptr, startSector,
        startSector + sizeBytes / bytesPerSector, static_cast<unsigned long long>(bootSector), nullptr, 0));
    IDRInformation* opened = fs ? fs->GetPartitionInfo() : nullptr;
    long long freeBytes = -1;
    if (!opened ||
        opened->ReadInfoByType(kPartitionInfoFreeSpaceBytes, kBasicInfoInt64, &freeBytes, sizeof(freeBytes)) != 0) {
        return;
    }
    if (freeBytes >= 0 && static_cast<unsigned long long>(freeBytes) <= sizeBytes) {
        partition.AddNode(kPartitionInfoFreeSpaceBytes, freeBytes);
    }
}

}  // namespace

void SetApfsVolumeStartHook(ApfsVolumeStartHook hook) { g_apfsVolumeStartHook.store(hook); }

ApfsVolumeStartHook GetApfsVolumeStartHook() { return g_apfsVolumeStartHook.load(); }

CDeviceOpenThread::CDeviceOpenThread(IDRUnknown* device)
    : m_device(CDRRefPtr<CDRDevice>::Share(dynamic_cast<CDRDevice*>(device)))
{
    ResumeTask();
    TarskBased_Sleep(1);
}

int CDeviceOpenThread::Execute()
{
    SetState(kTaskRunning);
    if (!m_device) return Fail();
    m_strPath = m_device->GetDevicePathName();
    tagDevice_Information record{};
    record.openMode = static_cast<uint8_t>(m_device->GetOpenMode());

    switch (m_device->GetOpenMode()) {
    case kOpenImageFile: {
        long long descriptor = OpenDevicePath(nullptr);
        DescriptorCloser closer{descriptor};
        if (descriptor < 0 || !DescribeImage(descriptor, record)) return -1;
        break;
    }
    case kOpenVolume: {
        // Only proves that the volume opens: nothing is described or bound.
        long long descriptor = OpenDevicePath(nullptr);
        DescriptorCloser closer{descriptor};
        if (descriptor < 0) return -1;
        record.partitionCount = static_cast<uint32_t>(m_device->GetPartitionCount());
        m_device->GetDeviceInfo()->SetCustomInfo(&record, sizeof(record));
        break;
    }
    case kOpenWholeDisk: {
        // One snapshot of the machine's disks names the node and describes it:
        // the listing's own, since disks that came or went after it renumber
        // the others in any later one.
        std::shared_ptr<const diskarb::IDiskCatalog> catalog = m_device->TakeListingCatalog();
        if (!catalog) catalog = m_device->GetDiskCatalogs()();
        long long descriptor = OpenDevicePath(catalog.get());
        DescriptorCloser closer{descriptor};
        if ((descriptor < 0 && !m_openUnanswered) || !DescribeWholeDisk(descriptor, *catalog, record)) return -1;
        record.partitionCount = static_cast<uint32_t>(m_device->GetPartitionCount());
        m_device->GetDeviceInfo()->SetCustomInfo(&record, sizeof(record));
        break;
    }
    default: return Fail();
    }
    m_bComplete = true;
    SetState(kTaskFinished);
    return 0;
}

int CDeviceOpenThread::Fail()
{
    SetState(kTaskFailed);
    return -1;
}

bool CDeviceOpenThread::StopAsked()
{
    int state = GetState();
    if (state == kTaskStopRequested) {
        Fail();
        return true;
    }
    return state == kTaskForcedExit || state == kTaskFailed || state == kTaskFinished;
}

long long CDeviceOpenThread::OpenDevicePath(const diskarb::IDiskCatalog* catalog)
{
    const int attempts = m_device->GetOpenMode() == kOpenVolume ? kVolumeOpenAttempts : 1;
    for (int attempt = 1;; ++attempt) {
        if (StopAsked()) return -1;
        const unsigned kinds = AcceptedKinds(m_device->GetOpenMode());
        const blockio::OpenedNode opened =
            catalog ? catalog->OpenForListing(m_strPath, kinds) : blockio::OpenForReading(m_strPath, kinds);
        // The listing goes on without waiting for it: the disk is listed as
        // one that did not answer, and its open may come back later.
        if (catalog && opened.fd < 0 && opened.error == ETIMEDOUT) {
            m_openUnanswered = true;
            const std::string node = catalog->NodeOf(m_strPath);
            const std::string line =
                (node.empty() ? m_strPath : node) + " did not answer its open: listed as a disk that did not answer";
            GetTarskLogger()->Write(kLogLevelError, line.c_str());
            return -1;
        }
        bool refused = false;
        const long long descriptor = TakeOpenedNode(m_strPath, opened, catalog != nullptr, refused);
        if (descriptor >= 0) return descriptor;
        if (refused) {  // trying again cannot help
            Fail();
            return -1;
        }
        if (attempt == attempts) {
            Fail();
            return -1;
        }
        TarskBased_Sleep(kVolumeRetryPauseMs);
    }
}

bool CDeviceOpenThread::DescribeImage(long long& descriptor, tagDevice_Information& record)
{
    // An image without a whole sector holds nothing to read.
    const std::optional<uint64_t> deviceBytes = blockio::DeviceSize(static_cast<int>(descriptor));
    const long long sizeBytes =
        deviceBytes && *deviceBytes <= static_cast<uint64_t>(LLONG_MAX) ? static_cast<long long>(*deviceBytes) : 0;
    if (sizeBytes < kImageBytesPerSector) {
        RecordError(TarskBased::kErrGeneral, "disk image " + m_strPath + " holds no whole sector", __LINE__);
        Fail();
        return false;
    }

    IDRInformation* store = m_device->GetDeviceInfo();
    store->AddNode(kDeviceInfoIdentifier, m_strPath.data(), static_cast<int>(m_strPath.size()));
    store->AddNode(kDeviceInfoCylinders, 1LL);
    store->AddNode(kDeviceInfoHeads, static_cast<long long>(kDefaultHeads));
    store->AddNode(kDeviceInfoSectorsPerTrack, static_cast<long long>(kDefaultSectorsPerTrack));
    store->AddNode(kDeviceInfoBytesPerSector, static_cast<long long>(kImageBytesPerSector));
    store->AddNode(kDeviceInfoSizeBytes, sizeBytes);

    record.heads = kDefaultHeads;
    record.sectorsPerTrack = kDefaultSectorsPerTrack;
    record.bytesPerSector = kImageBytesPerSector;
    record.partitionCount = 1;
    record.size = sizeBytes;
    record.cylinders = 1;
    store->SetCustomInfo(&record, sizeof(record));

    auto partition = std::make_unique<CDRInformation>();
    partition->AddNode(kPartitionInfoHeads, static_cast<long long>(kDefaultHeads));
    partition->AddNode(kPartitionInfoSectorsPerTrack, static_cast<long long>(kDefaultSectorsPerTrack));
    partition->AddNode(kPartitionInfoBytesPerSector, static_cast<long long>(kImageBytesPerSector));
    partition->AddNode(kPartitionInfoVolumeId, m_strPath);
    partition->AddNode(kPartitionInfoStartOffset, 0LL);
    partition->AddNode(kPartitionInfoSizeBytes, sizeBytes);
    partition->AddNode(kPartitionInfoSectorCount, sizeBytes / kImageBytesPerSector);
    partition->AddNode(kPartitionInfoPartitionNumber, 0LL);
    partition->AddNode(kPartitionInfoFileSystemType, static_cast<long long>(kFileSystemUnknown));
    m_device->AddPartitionInfo(partition.release());

    NORV_DEVICE_INFORMATION geometry;
    geometry.size = static_cast<unsigned long long>(sizeBytes);
    geometry.cylinders = static_cast<unsigned long long>(sizeBytes / kImageBytesPerCylinder);
    BindFileHandle(descriptor, geometry, 0);
    return true;
}

bool CDeviceOpenThread::DescribeWholeDisk(long long& descriptor, const diskarb::IDiskCatalog& catalog,
                                          tagDevice_Information& record)
{
    if (StopAsked()) return false;
    const int diskNumber = GetDiskNumFromDeviceName(m_strPath);
    IDRInformation* store = m_device->GetDeviceInfo();
    store->AddNode(kDeviceInfoDiskNumber, static_cast<long long>(diskNumber));
    record.diskNumber = diskNumber;

    const std::string name = "/dev/disk" + std::to_string(diskNumber);
    CDRMacDiskInfo disk(name.c_str(), 0, true, &catalog);
    if (!disk.IsValid()) {
        RecordError(TarskBased::kErrNotFound, "no description of " + name, __LINE__);
        Fail();
        return false;
    }
    auto whole = std::make_unique<CDRInformation>();
    NORV_DEVICE_INFORMATION geometry;
    GetDeviceInfoMac(store, &disk, geometry, record);
    // Disk numbers follow the catalog's order, which devices coming and going
    // shift: the device number, or an image's file, names the disk itself.
    store->AddNode(kDeviceInfoNode, disk.m_iBsdMajar != 0 ? "dev " + std::to_string(disk.m_iBsdMajar) + ":" +
                                                                std::to_string(disk.m_iBsdMinor)
                                                          : disk.m_strMediaPath);
    store->AddNode(kDeviceInfoNodeName, disk.m_strMediaPath);
    if (disk.m_bUnanswered || m_openUnanswered) store->AddNode(kDeviceInfoListedUnanswered, 1ll);
    GetPartitionInfoMac(whole.get(), &disk, diskNumber, -1, 0);
    BindFileHandle(descriptor, geometry, disk.m_iMediaBaseOffset);
    m_device->AddPartitionInfo(whole.release());
    AddSlices(disk, diskNumber);
    return true;
}

void CDeviceOpenThread::AddSlices(CDRMacDiskInfo& disk, int diskNumber)
{
    for (int i = 0; i < disk.GetChildMacDiskInfoNum(); ++i) {
        CDRMacDiskInfo& slice = *disk.GetChildDiskInfo(i);
        auto partition = std::make_unique<CDRInformation>();
        // The device's own ids keep the whole disk's values: of the slice's
        // description only its sector size is needed here.
        GetPartitionInfoMac(partition.get(), &slice, diskNumber, 0, 0);
        long long startBytes = slice.m_iMediaBaseOffset;
        const int fileSystem = GetFileSystemTypeMac(&slice);
        if (fileSystem == kFileSystemApfs) {
            startBytes = DescribeApfsVolume(m_device.Get(), slice, i, startBytes, *partition);
        }
        const long long bootSector = startBytes / BytesPerSector(slice);
        partition->AddNode(kPartitionInfoBootSector, bootSector);
        AddFreeSpace(m_device.Get(), fileSystem, slice, bootSector, *partition);
        m_device->AddPartitionInfo(partition.release());
    }
}

void CDeviceOpenThread::BindFileHandle(long long& descriptor, NORV_DEVICE_INFORMATION& geometry,
                                       long long baseOffsetBytes)
{
    if (descriptor >= 0 && descriptor <= INT_MAX) {
        const std::optional<std::string> identity = diskarb::MediumIdentity(static_cast<int>(descriptor));
        if (identity) m_device->GetDeviceInfo()->AddNode(kDeviceInfoIdentity, *identity);
    }
    CDRRefPtr<IDRFileHandle> handle =
        CDRRefPtr<IDRFileHandle>::Adopt(CreateDeviceFileHandle(m_strPath.c_str(), m_device->GetDiskCatalogs()));
    if (!handle) return;
    // Without a descriptor (its open did not answer) the handle opens the
    // disk itself once a reader holds it.
    if (descriptor >= 0) {
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(descriptor));
        if (!holder) return;
        descriptor = -1;  // the holder closes it
        handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
    }
    handle->SetSize(static_cast<long long>(geometry.size));
    handle->SetBaseOffsete(baseOffsetBytes);
    m_device->SetFileHandle(handle.Get());
}

IDRTaskCtrl* OpenDevice(IDRDevice* device, IDRUnknown*, DRCancelCallback)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr),
                               [&]() -> IDRTaskCtrl* { return new CDeviceOpenThread(device); });
}

}  // namespace NORV
