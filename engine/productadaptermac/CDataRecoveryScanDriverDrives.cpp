// The drive list, the choice of device and partition, the scan start, the
// partition search and the descriptions of drive rows.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/CDRDeviceCall.h"
#include "Common/CDRPartition.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/CDRDeviceInUse.h"
#include "Device/DRListedMedium.h"
#include "ProductAdapter/CDRAdapterDeviceManager.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskTime.h"
#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"
#include "diskarb/AnswerBound.h"
#include "diskarb/BoundedStat.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRScanDriverTables.h"

using namespace NORV;

namespace {

// A folder a user names (her Desktop) may lie on a mount whose daemon
// stopped: it is described on a thread of its own and waited for the
// seconds a look is given, and one that does not answer lies on no drive.
std::optional<tagDestinationVolume> DescribedWithin(const std::string& path)
{
    const blockio::BoundedCall look(std::string(), "disk-look");
    return look.Find<tagDestinationVolume>(
        [path] {
            const blockio::CallUnderWay underWay;
            tagDestinationVolume folder;
            if (!DescribeDestination(path.c_str(), folder)) return std::optional<tagDestinationVolume>();
            return std::optional<tagDestinationVolume>(folder);
        },
        diskarb::AnswerBound());
}

constexpr int kMaxPartitionsListed = 100;
constexpr unsigned int kDeviceTaskPollMs = 10;
// A refresh lists every disk of the machine again: a drive asked for
// meanwhile waits this long for it before it counts as gone.
constexpr unsigned int kListingWaitMs = 10000;
constexpr E_ITEM_TYPE kItemTypeDrive = static_cast<E_ITEM_TYPE>(1);
constexpr long long kFsWholeDisk = 255;
constexpr long long kFsDisk2048 = 2048;
constexpr size_t kNameBytes = 80;

std::string Text(const char (&field)[kNameBytes]) { return std::string(field, strnlen(field, kNameBytes)); }

// The partition record of a store; false when it cannot be read. A store
// without a free-space figure reads kFreeSpaceUnknown, not 0 (a full volume).
bool ReadPartition(IDRInformation* partition, tagPartition_Information& record)
{
    record = tagPartition_Information{};
    if (!partition || !CDRPartition(partition).GetPartitionInformation(&record)) return false;
    long long freeBytes = 0;
    if (partition->ReadInfoByType(kPartitionInfoFreeSpaceBytes, kBasicInfoInt64, &freeBytes, sizeof(freeBytes)) != 0) {
        record.freeSpace = kFreeSpaceUnknown;
    }
    return true;
}

// A partition the search found; false when there is none at index, readable
// false when its record cannot be read.
bool ReadFoundPartition(IDRDevice& device, int index, tagPartition_Information& record, bool& readable)
{
    // The search may still add partitions on its own thread.
    device.LockScanPartition();
    IDRInformation* partition = device.GetScanPartitionByIndex(index);
    readable = partition && ReadPartition(partition, record);
    device.UnlockScanPartition();
    return partition != nullptr;
}

// The drive key kept in the third field of a drive row's record; false without a record.
bool RowDriveKey(IListCtrl* list, int row, uint64_t& key)
{
    const auto* data = list ? static_cast<const tagLIST_ROW_DATA*>(list->GetItemData(row)) : nullptr;
    if (!data) return false;
    key = data->third;
    return true;
}

// The partition's start in bytes, kept in the first field of a listed drive row's record.
uint64_t RowStartBytes(const void* rowData) { return static_cast<const tagLIST_ROW_DATA*>(rowData)->first; }

// The partition of a listed row on the row's disk: the row's index while the
// partition there starts where the row's did, else the one that does; -1
// when none does (the disk's table changed since the listing).
int PartitionAtStart(IDRDevice& device, int index, uint64_t startBytes)
{
    tagPartition_Information record;
    if (ReadPartition(device.GetPartitionByIndex(index), record) && record.startOffset == startBytes) return index;
    const int count = device.GetPartitionCount();
    for (int p = 0; p < kMaxPartitionsListed && p < count; ++p)
        if (ReadPartition(device.GetPartitionByIndex(p), record) && record.startOffset == startBytes) return p;
    return -1;
}

// The readable partitions of a device, in the order of their starts.
std::vector<std::pair<int, tagPartition_Information>> PartitionsByStart(IDRDevice& device)
{
    std::vector<std::pair<int, tagPartition_Information>> partitions;
    const int count = device.GetPartitionCount();
    for (int p = 0; p < kMaxPartitionsListed && p < count; ++p) {
        IDRInformation* partition = device.GetPartitionByIndex(p);
        if (!partition) break;
        tagPartition_Information record;
        if (ReadPartition(partition, record)) partitions.emplace_back(p, record);
    }
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const auto& a, const auto& b) { return a.second.startOffset < b.second.startOffset; });
    return partitions;
}

// Whether another partition of the device is shown by the same name:
// records are filed under that name alone.
bool NameShared(IDRDevice& device, int index, const tagPartition_Information& record)
{
    const std::string name = DriveLabel(record.fileSystemType, Text(record.volumeName), Text(record.mediaName));
    const int count = device.GetPartitionCount();
    for (int p = 0; p < kMaxPartitionsListed && p < count; ++p) {
        tagPartition_Information other;
        if (p != index && ReadPartition(device.GetPartitionByIndex(p), other) &&
            DriveLabel(other.fileSystemType, Text(other.volumeName), Text(other.mediaName)) == name)
            return true;
    }
    return false;
}

unsigned long long DeviceSizeBytes(IDRInformation* info)
{
    unsigned long long size = 0;
    if (info) info->ReadInfoByType(kDeviceInfoSizeBytes, kBasicInfoUInt64, &size, sizeof(size));
    return size;
}

void InsertDriveRow(IDRProductAdapter& adapter, IListCtrl* list, const tagPartition_Information& record,
                    std::string label, uint64_t key)
{
    tagLISTNOINFOPARAM para;
    para.value[0] = record.startOffset;
    para.value[2] = key;
    adapter.InsertListItem(kItemTypeDrive, static_cast<long long>(record.size), &label[0], list, &para);
}

}  // namespace

CDRRefPtr<CDRAdapterDeviceManager> CDataRecoveryScanDriver::StartDeviceTask()
{
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(nullptr, 0, kTaskDevice));
    auto* devices = dynamic_cast<CDRAdapterDeviceManager*>(task.Get());
    return devices ? CDRRefPtr<CDRAdapterDeviceManager>::Share(devices) : nullptr;
}

CDRRefPtr<CDRAdapterDeviceManager> CDataRecoveryScanDriver::DeviceTask()
{
    if (!m_adapter) return nullptr;
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(kTaskDevice));
    auto* devices = dynamic_cast<CDRAdapterDeviceManager*>(task.Get());
    return devices ? CDRRefPtr<CDRAdapterDeviceManager>::Share(devices) : nullptr;
}

bool CDataRecoveryScanDriver::IsDriveListingPending()
{
    CDRRefPtr<CDRAdapterDeviceManager> task = DeviceTask();
    return task && !task->ListingVisible();
}

void CDataRecoveryScanDriver::WaitForDeviceTask(CDRAdapterDeviceManager& task, bool (*goOn)(void*), void* context)
{
    // A listing that failed ends the task's thread without the finished
    // flag: the ended thread ends the wait as well. A caller that stops
    // waiting leaves the listing to end by itself: cancelled, the task's
    // thread would end and no later listing would offer a drive.
    do {
        if (goOn && !goOn(context)) return;
        TarskBased_Sleep(kDeviceTaskPollMs);
    } while (!task.IsReady() && !task.Wait(0));
}

int CDataRecoveryScanDriver::GetDrives(IListCtrl* list, bool (*goOn)(void*), void* context)
{
    if (!m_adapter) return -1;
    CDRRefPtr<CDRAdapterDeviceManager> task = StartDeviceTask();
    if (!task) return -1;
    WaitForDeviceTask(*task, goOn, context);
    if (!list) return 0;
    // The task meets devices in the order their opens end: rows keep one
    // order, disks by identity and partitions by start.
    std::vector<CDRRefPtr<IDRDevice>> devices;
    const int count = task->GetDeviceNum();
    for (int d = 0; d < count; ++d) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(task->GetDevice(d));
        if (device) devices.push_back(std::move(device));
    }
    std::stable_sort(devices.begin(), devices.end(), [](const CDRRefPtr<IDRDevice>& a, const CDRRefPtr<IDRDevice>& b) {
        return CDRDriveSlots::ComesBefore(a.Get(), b.Get());
    });
    for (const CDRRefPtr<IDRDevice>& device : devices) ListDevicePartitions(list, device.Get());
    return 0;
}

void CDataRecoveryScanDriver::ListDevicePartitions(IListCtrl* list, IDRDevice* device)
{
    const int slot = m_slots.SlotOf(device);
    if (slot < 0) return;
    const int mode = m_scanMode.load();
    for (const auto& [p, record] : PartitionsByStart(*device)) {
        if (!DriveListAdmits(mode, record.fileSystemType)) continue;
        const std::string label = DriveLabel(record.fileSystemType, Text(record.volumeName), Text(record.mediaName));
        InsertDriveRow(*m_adapter, list, record, label, MakeDriveKey(p, slot));
    }
}

CDRRefPtr<IDRDevice> CDataRecoveryScanDriver::DeviceOfSlot(int slot)
{
    CDRRefPtr<CDRAdapterDeviceManager> task = DeviceTask();
    if (!task) return nullptr;
    // A refresh under way offers no device: a drive asked for meanwhile waits for it.
    task->WaitForListing(kListingWaitMs);
    const int count = task->GetDeviceNum();
    for (int d = 0; d < count; ++d) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(task->GetDevice(d));
        if (device && m_slots.Names(slot, device.Get())) return device;
    }
    return nullptr;
}

CDRRefPtr<IDRDevice> CDataRecoveryScanDriver::DeviceOfKey(uint64_t key, bool found)
{
    // The partitions a search found belong to the device it read, which a
    // refresh since has replaced in the listing by a fresh one of the same disk.
    const int slot = DriveKeyDevice(key);
    if (found && m_device && m_slots.Names(slot, m_device.Get())) return m_device;
    return DeviceOfSlot(slot);
}

int CDataRecoveryScanDriver::GetScanPartitions(IListCtrl* list)
{
    if (!m_device || !m_adapter || !list) return -1;
    const int slot = m_slots.SlotOf(m_device.Get());
    if (slot < 0) return -1;
    for (const auto& [p, record] : PartitionsByStart(*m_device)) {
        if (record.fileSystemType != kFsWholeDisk && record.fileSystemType != kFsDisk2048) continue;
        InsertDriveRow(*m_adapter, list, record, Text(record.volumeName), MakeDriveKey(p, slot));
    }
    return 0;
}

void CDataRecoveryScanDriver::ForgetDevice()
{
    m_device = nullptr;
    m_partitionIndex = -1;
}

bool CDataRecoveryScanDriver::ChooseDrive(IListCtrl* list, bool found)
{
    // A row that names no drive reads nothing: no earlier choice stands in for it.
    const int row = list->GetSelectedItem();
    uint64_t key = 0;
    if (!RowDriveKey(list, row, key)) {
        ForgetDevice();
        return false;
    }
    if (DriveKeyIsLogical(key)) {
        m_device = CDRRefPtr<IDRDevice>::Adopt(GetDeviceFromIndex(0xFFFF, true));
        m_partitionIndex = 0;
        return static_cast<bool>(m_device);
    }
    m_device = DeviceOfKey(key, found);
    m_partitionIndex = DriveKeyPartition(key);
    if (m_device && !found)
        m_partitionIndex = PartitionAtStart(*m_device, m_partitionIndex, RowStartBytes(list->GetItemData(row)));
    if (m_partitionIndex < 0) ForgetDevice();
    return static_cast<bool>(m_device);
}

int CDataRecoveryScanDriver::UpdateFunctionStep(unsigned char step, unsigned char sub, IListCtrl* list,
                                                IListCtrl* second, ITreeCtrl*, ITreeCtrl*, ITreeCtrl*)
{
    const bool lostPartitionMode = m_scanMode.load() == kChooseLostPartition;
    if (step == 0 && sub == 1 && list) return 0;
    if (step == 1 && sub == 2 && list) {
        IListCtrl* rows = lostPartitionMode ? second : list;
        return rows && ChooseDrive(rows, lostPartitionMode) ? 1 : 0;
    }
    if (step == 2 && sub == 1 && list) {
        if (lostPartitionMode) GetScanPartitions(second);
        ForgetDevice();
        if (m_adapter) m_adapter->ClearScan();
        return 1;
    }
    if (step != 0 && sub == 0) {
        m_runSources.Settle(CDRRunSources::eRun::kScan);
        if (m_adapter) m_adapter->ReleaseTask(kTaskScan);
        ForgetDevice();
    }
    return 1;
}

int CDataRecoveryScanDriver::SetScanPara(unsigned int value, unsigned char*& block, int& length)
{
    std::vector<unsigned char> bytes;
    if (!ScanModeBlock(m_scanMode.load(), value, bytes)) return 0;
    block = new unsigned char[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    length = static_cast<int>(bytes.size());
    return 0;
}

bool CDataRecoveryScanDriver::StartScan(tagTreeListInfo views, unsigned int value)
{
    // Held for the whole start: a start left on a disk that hangs may come
    // back after the page listed the drives again and let its device go.
    const CDRRefPtr<IDRDevice> device = m_device;
    if (!device || !m_adapter) return false;
    unsigned char* modeBlock = nullptr;
    int modeLength = 0;
    SetScanPara(value, modeBlock, modeLength);
    std::vector<unsigned char> para(static_cast<size_t>(kStartScanParaMinBytes) + static_cast<size_t>(modeLength));
    if (modeBlock) std::memcpy(para.data() + kStartScanParaMinBytes, modeBlock, static_cast<size_t>(modeLength));
    delete[] modeBlock;

    // The adapter reads the header during the call.
    tagSTARTSCANPARA header;
    header.pDevice = device.Get();
    header.views = views;
    header.sceneMode = static_cast<uint8_t>(m_scanMode.load());
    header.partitionIndex = static_cast<uint32_t>(m_partitionIndex);
    std::memcpy(para.data(), &header, sizeof(header));
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(para.data(), static_cast<int>(para.size()), kTaskScan));
    // Left while it looked at a disk that hangs (a bounded look comes back
    // after its caller moved on), the start begins no run the page no
    // longer waits for.
    CDRDeviceCall::ParkIfLeft();
    if (!task) {
        // Refused because a look at the disk was given up: the disk did not
        // answer, and is listed again as after a listing made while it hung.
        NoteListedUnansweredIfSilent(device.Get());
        return false;
    }
    m_runSources.Begin(CDRRunSources::eRun::kScan, CurrentFileHandle());
    task->StartTask();
    return true;
}

bool CDataRecoveryScanDriver::StartFindPartition(tagTreeListInfo* views)
{
    if (!m_adapter || !views || !views->pList || !views->pPartitionList) return false;
    // A search that cannot find its disk leaves no device of an earlier choice behind.
    ForgetDevice();
    const int row = views->pList->GetSelectedItem();
    uint64_t key = 0;
    if (row < 0 || !RowDriveKey(views->pList, row, key)) return false;
    const int deviceIndex = DriveKeyDevice(key);
    const CDRRefPtr<IDRDevice> device = DeviceOfSlot(deviceIndex);
    m_device = device;
    // A disk still listed that no longer opens as itself is gone: refused, as
    // a scan's start is, rather than searched to no partition.
    const bool held = device && CDRDeviceInUse(device.Get()).IsHeld();
    // Left while it opened a disk that hangs, the start touches nothing more:
    // a later start owns what it would set.
    CDRDeviceCall::ParkIfLeft();
    if (!held) {
        // Refused because its look at the disk was given up, the disk did
        // not answer: listed again, as for a scan's start.
        NoteListedUnansweredIfSilent(device.Get());
        return false;
    }

    tagSCANPARTITIONPARA para;
    para.pDevice = m_device.Get();
    para.pPartitionList = views->pPartitionList;
    para.deviceIndex = deviceIndex;
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&para, sizeof(para), kTaskScanPartition));
    if (!task) return false;
    m_runSources.Begin(CDRRunSources::eRun::kPartitionSearch, CurrentFileHandle());
    task->StartTask();
    return true;
}

void CDataRecoveryScanDriver::GetDiskPartitionInfo(void* rowData, tagDiskPartitionInfo* info, bool found)
{
    if (!info || !rowData || !m_adapter) return;
    const uint64_t key = static_cast<const tagLIST_ROW_DATA*>(rowData)->third;
    CDRRefPtr<IDRDevice> device = DeviceOfKey(key, found);
    if (!device || !device->GetDeviceInfo() || DriveKeyPartition(key) == -1) return;
    const int index =
        found ? DriveKeyPartition(key) : PartitionAtStart(*device, DriveKeyPartition(key), RowStartBytes(rowData));
    if (index == -1) return;

    tagPartition_Information record;
    bool readable = false;
    if (found) {
        if (!ReadFoundPartition(*device, index, record, readable)) return;
    } else {
        IDRInformation* partition = device->GetPartitionByIndex(index);
        if (!partition) return;
        readable = ReadPartition(partition, record);
    }
    info->diskSize = info->size = DeviceSizeBytes(device->GetDeviceInfo());
    info->deviceIndex = DriveKeyDevice(key);
    info->partitionIndex = index;
    info->kind = 0;
    if (!readable) return;
    info->kind = DiskPartitionKind(record.fileSystemType, record.volumeIndex);
    info->size = record.size;
    info->freeSpace = record.freeSpace;
    info->startSector = record.startSector;
    std::memcpy(info->name, record.volumeName, kNameBytes - 1);
    std::memcpy(info->identifier, record.volumeId, kNameBytes - 1);
    if (info->name[0] == '\0' && info->identifier[0] != '\0') std::memcpy(info->name, info->identifier, kNameBytes);
}

int CDataRecoveryScanDriver::GetFoundPartitionFileSystem(void* rowData)
{
    if (!rowData || !m_adapter) return -1;
    const uint64_t key = static_cast<const tagLIST_ROW_DATA*>(rowData)->third;
    CDRRefPtr<IDRDevice> device = DeviceOfKey(key, true);
    if (!device || DriveKeyPartition(key) == -1) return -1;
    tagPartition_Information record;
    bool readable = false;
    if (!ReadFoundPartition(*device, DriveKeyPartition(key), record, readable) || !readable) return -1;
    return static_cast<int>(record.fileSystemType);
}

int CDataRecoveryScanDriver::GetDiskInfo(IListCtrl* list, int row, E_CHOOSE_BUTTON_INDEX,
                                         tagSCAN_DISK_INFORMATION* info)
{
    uint64_t key = 0;
    if (!list || !info || !m_adapter || !RowDriveKey(list, row, key)) return -1;
    CDRRefPtr<IDRDevice> device = DeviceOfSlot(DriveKeyDevice(key));
    if (!device || !device->GetDeviceInfo() || DriveKeyPartition(key) == -1) return -1;
    info->diskSize = DeviceSizeBytes(device->GetDeviceInfo());
    info->deviceIndex = DriveKeyDevice(key);
    tagPartition_Information record;
    const int index = PartitionAtStart(*device, DriveKeyPartition(key), RowStartBytes(list->GetItemData(row)));
    if (index < 0 || !ReadPartition(device->GetPartitionByIndex(index), record)) return 0;
    info->fileSystemType = static_cast<int32_t>(record.fileSystemType);
    info->diskSize = record.size;
    std::memcpy(info->identifier, record.volumeId, kNameBytes - 1);
    return 0;
}

CDRRefPtr<IDRDevice> CDataRecoveryScanDriver::DeviceOfRow(IListCtrl* list, int row, uint64_t& key)
{
    if (!m_adapter || !RowDriveKey(list, row, key)) return nullptr;
    return DeviceOfSlot(DriveKeyDevice(key));
}

bool CDataRecoveryScanDriver::RecordDriveOfKey(uint64_t key, uint64_t startBytes, CDRRefPtr<IDRDevice>& device,
                                               tagScanRecordDrive& drive)
{
    device = m_adapter && !DriveKeyIsLogical(key) ? DeviceOfSlot(DriveKeyDevice(key)) : nullptr;
    if (!device || DriveKeyPartition(key) == -1) return false;
    const int index = PartitionAtStart(*device, DriveKeyPartition(key), startBytes);
    IDRInformation* partition = index < 0 ? nullptr : device->GetPartitionByIndex(index);
    tagPartition_Information record;
    if (!ReadPartition(partition, record) || !ScanRecordPartitionOf(partition, drive.partition)) return false;
    drive.device = device.Get();
    drive.nameShared = NameShared(*device, index, record);
    return true;
}

bool CDataRecoveryScanDriver::RecordDriveOfRow(IListCtrl* list, int row, CDRRefPtr<IDRDevice>& device,
                                               tagScanRecordDrive& drive)
{
    uint64_t key = 0;
    return RowDriveKey(list, row, key) && RecordDriveOfKey(key, RowStartBytes(list->GetItemData(row)), device, drive);
}

bool CDataRecoveryScanDriver::ChooseRecordDrive(IListCtrl* list, int row)
{
    m_recordRow = tagRecordRow{};
    uint64_t key = 0;
    if (row < 0 || !RowDriveKey(list, row, key)) return false;
    m_recordRow = tagRecordRow{key, RowStartBytes(list->GetItemData(row)), true};
    return true;
}

long long CDataRecoveryScanDriver::DeviceInfoValue(IListCtrl* list, int row, int id)
{
    uint64_t key = 0;
    CDRRefPtr<IDRDevice> device = DeviceOfRow(list, row, key);
    IDRInformation* info = device ? device->GetDeviceInfo() : nullptr;
    long long value = 0;
    if (info && info->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value)) != 0) value = 0;
    return value;
}

int CDataRecoveryScanDriver::GetDeviceMediaType(IListCtrl* list, int row)
{
    return static_cast<int>(DeviceInfoValue(list, row, kDeviceInfoMediaType));
}

int CDataRecoveryScanDriver::IsDeviceRemovable(IListCtrl* list, int row)
{
    return static_cast<int>(DeviceInfoValue(list, row, kDeviceInfoRemovable));
}

int CDataRecoveryScanDriver::GetDriveRowOfPath(IListCtrl* list, const char* path)
{
    if (!list || !path || !*path || !m_adapter) return -1;
    const std::optional<tagDestinationVolume> described = DescribedWithin(path);
    if (!described || described->storage.kind != diskarb::eStorageKind::kTraced) return -1;
    const tagDestinationVolume& folder = *described;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        uint64_t key = 0;
        CDRRefPtr<IDRDevice> device = DeviceOfRow(list, row, key);
        if (!device || DriveKeyIsLogical(key) || DriveKeyPartition(key) == -1) continue;
        const int index = PartitionAtStart(*device, DriveKeyPartition(key), RowStartBytes(list->GetItemData(row)));
        tagPartition_Information record;
        if (index < 0 || !ReadPartition(device->GetPartitionByIndex(index), record) || record.size == 0 ||
            record.fileSystemType == kFsWholeDisk || record.fileSystemType == kFsDisk2048)
            continue;
        // A listed drive keeps no descriptor: it is opened again for the trace.
        const CDRDeviceInUse inUse(device.Get());
        const CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
        if (diskarb::SharesStorage(TraceHandleRange(handle.Get(), record.startOffset, record.size), folder.storage))
            return row;
    }
    return -1;
}

CDRRefPtr<IDRFileHandle> CDataRecoveryScanDriver::CurrentFileHandle()
{
    return m_device ? CDRRefPtr<IDRFileHandle>::Adopt(m_device->GetFileHandle()) : nullptr;
}

void CDataRecoveryScanDriver::SetOfflineDriveCallBack(unsigned int (*callback)())
{
    if (!callback) return;
    CDRRefPtr<IDRFileHandle> handle = CurrentFileHandle();
    if (handle) handle->SetOfflineDriveCallBack(callback);
}

int CDataRecoveryScanDriver::GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info)
{
    CDRRefPtr<IDRFileHandle> handle = info ? CurrentFileHandle() : nullptr;
    if (!handle) return -1;
    tagFILE_HANDLE_READ_INFO read{};
    handle->GetReadInfo(&read);
    m_runSources.Note(handle.Get(), read);
    static_assert(sizeof(read) == sizeof(*info), "copied field for field");
    std::memcpy(info, &read, sizeof(read));
    return 0;
}

int CDataRecoveryScanDriver::SetDeviceOfflineRetry(int retries, unsigned long long waitMilliseconds)
{
    CDRRefPtr<IDRFileHandle> handle = CurrentFileHandle();
    if (!handle) return 0;
    handle->SetDeviceOfflineRetry(retries, waitMilliseconds);
    return 1;
}
