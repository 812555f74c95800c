/*
 * Implements the product adapter. It owns the device task, the current scanner and a table of task
 * slots, and it starts, stops, leaves and hands out tasks by their id. Starting a scan takes the
 * device's scanner, builds the file system of the chosen partition and gets the scan task from the
 * scanner services, then pairs it with a rebuild task in the next slot; only then does it record
 * the result views that later rows are filed into. Each slot holds one reference to its task, and
 * every task handed to a caller carries one more, which the caller releases. Icon calls are passed
 * to the icon caches, and a partition scan adds rows to the partition list through a callback.
 */
#include "ProductAdapter/CDRProductAdapter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "Common/CDRDeviceCall.h"
#include "Common/CDRPartition.h"
#include "Core/FileRightsScope.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "ProductAdapter/CDRRebuildData.h"
#include "ProductAdapter/CDRShowTree.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRDestinationChanges.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRenameRegistry.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "TarskBased/TarskBasedThread.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Slot indices in m_tasks; SlotOf maps the other task ids to slots 2 to 9.
constexpr int kSlotScan = 0;
constexpr int kSlotRebuild = 1;
constexpr int kSlotShowTree = 7;
constexpr unsigned int kWaitForever = 0xFFFFFFFFu;
// In this scene mode the partition index refers to the device's list of found partitions, not to
// its partition table.
constexpr uint8_t kSceneLostPartition = 3;

// A run's thread carries its kind's name, so that one left stuck on a disk
// is told in a process listing (a thread's name holds 15 characters).
void NameRunThread(int slot, IDRTaskCtrl& task)
{
    // Indexed by slot: the search and filter search in slots 4 and 5 share a name, as do slots 6
    // and 8. Every name fits in 15 characters.
    static const char* const kNames[] = {"run-scan", "run-rebuild", "run-recover", "run-rename", "run-find",
                                         "run-find", "run-task",    "run-listing", "run-task",   "run-partitions"};
    const auto* run = dynamic_cast<const TarskBased::CTarskBasedThread*>(&task);
    // Only tasks that are base-library threads with a non-default handle, and in a slot the table
    // covers, are named.
    if (!run || run->GetThreadHandle() == pthread_t{} || slot < 0 || slot >= static_cast<int>(std::size(kNames)))
        return;
    ::pthread_setname_np(run->GetThreadHandle(), kNames[slot]);
}

// The parser table registers each parser once per process.
void InitFileParserOnce()
{
    static std::once_flag once;
    // call_once also makes a second caller wait until the first registration has finished.
    std::call_once(once, [] { InitFileParser(); });
}

// The part a left recovery was copying into goes with it: its thread never
// comes back to remove it. On a thread of its own, as the destination may be
// what does not answer; a call under way, so it never holds the process's end.
void RemovePartLeftBehind(tagAdapterRecoverState& state)
{
    tagAdapterRecoverState::tagPartUnderWay part;
    {
        const std::lock_guard<std::mutex> hold(state.partLock);
        // The swap takes the part out of the state under its lock, so each recorded part goes to
        // at most one removal.
        std::swap(part, state.part);
    }
    if (part.folderFd < 0) return;
    // The lambda captures a copy of the part, because the detached thread outlives this call.
    std::thread([part] {
        const blockio::CallUnderWay call;
        const BaseCore::CFileRightsScope rights(part.rights);
        // The removal runs only while the rights scope holds the rights recorded with the part.
        if (rights.Held()) GetDestinationChanges().remove(part.folderFd, part.name.c_str(), 0);
    }).detach();
}

bool ScanPartitionsCallback(IDRUnknown* device, void* adapter, int found)
{
    if (found <= 0 || !adapter) return false;
    // The newest partition sits at index found - 1: a count of 3 asks for partition 2, and a count
    // of zero returns false.
    return static_cast<CDRProductAdapter*>(adapter)->GetScanPartitionInfo(dynamic_cast<IDRDevice*>(device), found - 1);
}

// A lost-partition scan names a partition that the device's search found;
// the search may still be adding to that list on its own thread.
IDRInformation* FoundPartition(IDRDevice& device, int index)
{
    // The lock keeps this lookup from racing the search thread while it adds partitions.
    device.LockScanPartition();
    IDRInformation* partition = device.GetScanPartitionByIndex(index);
    device.UnlockScanPartition();
    return partition;
}

// The entry a saved record names the scanned partition by; all zero, which
// no drive matches, when its record cannot be read.
tagScanRecordPartition ScannedPartition(IDRDevice& device, uint32_t index, bool found)
{
    tagScanRecordPartition entry;
    // An index above INT32_MAX would turn negative as an int, so the entry is left at its default.
    if (index > static_cast<uint32_t>(INT32_MAX)) return entry;
    const int at = static_cast<int>(index);
    ScanRecordPartitionOf(found ? FoundPartition(device, at) : device.GetPartitionByIndex(at), entry);
    return entry;
}

void SetSizeColumn(IListCtrl* list, int row, int column, unsigned long long bytes)
{
    char text[32] = {};
    GetFileSizeStr(bytes, text, ~0ull);
    list->SetItemText(row, column, text);
}

}  // namespace

CDRProductAdapter::CDRProductAdapter(IDRDeviceManager* manager)
    : m_deviceTask(CDRRefPtr<CDRAdapterDeviceManager>::Adopt(new CDRAdapterDeviceManager(manager)))
{
    InitDataRecovery();
}

CDRProductAdapter::~CDRProductAdapter()
{
    // The order matters: the tasks that call into the adapter end first, then the slots drop their
    // references and the scanner is released, and the device task is ended and waited for last.
    EndAdapterTasks();
    for (int slot = 0; slot < kTaskSlots; ++slot) ReleaseSlot(slot);
    m_rebuildFileTypeMgr = nullptr;
    ReleaseScanner();
    m_deviceTask->End();
    m_deviceTask->Wait(kWaitForever);
}

void CDRProductAdapter::EndAdapterTasks()
{
    // Tasks that call back into the adapter must be over before it goes; the
    // scan task belongs to the scanner and does not.
    if (m_tasks[kSlotRebuild]) m_tasks[kSlotRebuild]->ForceExitTask();
    // The loop starts at the rebuild slot, so the scan task in slot 0 is never waited for. Only
    // the rebuild task is forced to exit; each other task is waited for until it finishes.
    for (int slot = kSlotRebuild; slot < kTaskSlots; ++slot) {
        if (m_tasks[static_cast<size_t>(slot)]) m_tasks[static_cast<size_t>(slot)]->Wait(kWaitForever);
    }
}

void* CDRProductAdapter::GetInterface(const char* name)
{
    IDRProductAdapter* adapter = this;
    return FindInterface(name, static_cast<CDRReference*>(this), adapter, {{kIDRProductAdapterInterface, adapter}});
}

int CDRProductAdapter::AddRef() { return CDRReference::AddRef(); }

int CDRProductAdapter::Release() { return CDRReference::Release(); }

int CDRProductAdapter::GetCount() { return CDRReference::GetCount(); }

void CDRProductAdapter::Free() { CDRReference::Free(); }

int CDRProductAdapter::InitDataRecovery()
{
    m_icons.Reset();
    InitFileParserOnce();
    InitRenameFile();
    // Office files are renamed and previewed through zlib; loading it again
    // keeps the library already bound.
    InitCompressZLib(kZlibSoname);
    return 0;
}

// Gives -1 for ids with no slot; GetTask deals with the device task before it calls this.
int CDRProductAdapter::SlotOf(NORV_TASK_ID id)
{
    switch (static_cast<int>(id)) {
    case kTaskScan: return kSlotScan;
    case kTaskRebuild: return kSlotRebuild;
    case kTaskRecover: return 2;
    case kTaskRename: return 3;
    case kTaskFindFile: return 4;
    case kTaskFindFileNew: return 5;
    case 5: return 6;
    case kTaskShowTree: return kSlotShowTree;
    case 8: return 8;
    case kTaskScanPartition: return 9;
    default: return -1;
    }
}

IDRTaskCtrl* CDRProductAdapter::StoreTask(int slot, IDRTaskCtrl* task)
{
    // A null task returns null and leaves the slot as it is, so a failed create after ReleaseSlot
    // leaves the slot empty.
    if (!task) return nullptr;
    NameRunThread(slot, *task);
    // The slot adopts the creator's reference; Share adds one more, which Detach passes to the
    // caller.
    m_tasks[static_cast<size_t>(slot)] = CDRRefPtr<IDRTaskCtrl>::Adopt(task);
    return CDRRefPtr<IDRTaskCtrl>::Share(task).Detach();
}

void CDRProductAdapter::ReleaseSlot(int slot) { m_tasks[static_cast<size_t>(slot)] = nullptr; }

void CDRProductAdapter::ReleaseScanner()
{
    IDRScanner* scanner = m_pScanner;
    m_pScanner = nullptr;
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    // Without a release service the scanner pointer is dropped without being released; the device
    // hold is dropped in either case.
    if (scanner && services.release) services.release(scanner);
    m_deviceInUse.reset();
}

bool CDRProductAdapter::TakeScannerOf(IDRDevice* device)
{
    auto inUse = std::make_unique<CDRDeviceInUse>(device);
    // A scanner is asked for only when the device-in-use hold was taken.
    IDRScanner* scanner = inUse->IsHeld() ? GetDeviceManager()->GetScanner(device) : nullptr;
    // A start left while it opened a disk that hangs touches nothing more:
    // a later start owns what it would set.
    CDRDeviceCall::ParkIfLeft();
    m_deviceInUse = std::move(inUse);
    m_pScanner = scanner;
    if (m_pScanner) return true;
    // After a failure, ReleaseScanner also drops the device hold just stored.
    ReleaseScanner();
    return false;
}

IDRTaskCtrl* CDRProductAdapter::StartTask(void* para, int len, NORV_TASK_ID id)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr), [&]() -> IDRTaskCtrl* {
        switch (static_cast<int>(id)) {
        case kTaskScan: return StartScan(para, len);
        case kTaskScanPartition: return StartScanPartition(para, len);
        case kTaskShowTree:
            // A show-tree record that is too short returns null and leaves the previous task in
            // its slot.
            if (!para || len < kShowTreeChildParaMinBytes) return nullptr;
            ReleaseSlot(kSlotShowTree);
            return StoreTask(kSlotShowTree, new CDRShowTree(para, len, this, &ShowTreeChildCall));
        // The device task is restarted and handed out through GetTask with a reference of the
        // caller's own.
        case kTaskDevice: m_deviceTask->StartTask(); return GetTask(kTaskDevice);
        case kTaskRecover:
        case kTaskRename:
        case kTaskFindFile:
        case kTaskFindFileNew: return StartHookedKind(id, para, len);
        default: return nullptr;
        }
    });
}

IDRTaskCtrl* CDRProductAdapter::StartHookedKind(NORV_TASK_ID id, void* para, int len)
{
    int shortest = 0;
    if (id == kTaskRecover) shortest = kStartRecoverParaMinBytes;
    if (id == kTaskFindFile) shortest = kFindFileParaMinBytes;
    if (id == kTaskFindFileNew) shortest = kFindFileNewParaMinBytes;
    // Recover and both searches need a minimum record length; rename is given no minimum here and
    // its record goes to the create function as it is.
    if (shortest > 0 && (!para || len < shortest)) return nullptr;
    const DRTaskKindCreate create = GetTaskKindCreate(id);
    if (!create) return nullptr;
    const int slot = SlotOf(id);
    // The previous task of this kind is released even when the create then fails.
    ReleaseSlot(slot);
    return StoreTask(slot, create(this, para, len));
}

IDRTaskCtrl* CDRProductAdapter::StartScan(void* para, int len)
{
    // The rename counters are reset even when the start is then refused.
    m_needRenameCount = 0;
    m_renamedCount = 0;
    if (!para || len < kStartScanParaMinBytes) return nullptr;
    tagSTARTSCANPARA record;
    // Copying into a local record also gives its fields their proper alignment.
    std::memcpy(&record, para, sizeof(record));
    if (!record.pDevice) return nullptr;
    // The previous scanner, rebuild task and scan task are released before the new device is
    // taken.
    ReleaseScanner();
    ReleaseSlot(kSlotRebuild);
    ReleaseSlot(kSlotScan);

    if (!TakeScannerOf(record.pDevice)) return nullptr;
    InitDataMgr();
    // For example, scene mode 3 takes the partition from the device's found list; any other mode
    // takes it from the partition table.
    const bool found = record.sceneMode == kSceneLostPartition;
    const CDRRefPtr<IDRFileSystem> fileSystem =
        CDRRefPtr<IDRFileSystem>::Adopt(CreatePartitionFileSystem(record.pDevice, record.partitionIndex, found));
    // Left while it read the volume, the start never takes the page's views
    // nor stores its task over a later start's.
    CDRDeviceCall::ParkIfLeft();
    if (!fileSystem) {
        ReleaseScanner();
        return nullptr;
    }
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    IDRTaskCtrl* scanTask = services.scan ? services.scan(m_pScanner, 3, fileSystem.Get()) : nullptr;
    // When no scan task is made, the new scanner stays held and the views and scan state keep the
    // previous scan's values, because they are set only below.
    if (!scanTask) return nullptr;

    m_pList = record.views.pList;
    m_pPathTree = record.views.pPathTree;
    m_pFileTypeTree = record.views.pFileTypeTree;
    m_pDeletedTree = record.views.pDeletedTree;
    m_scanMode = record.sceneMode;
    m_resultRootId = 0;
    m_scannedPartition = ScannedPartition(*record.pDevice, record.partitionIndex, found);
    IDRTaskCtrl* forCaller = StoreTask(kSlotScan, scanTask);
    // The rebuild task receives the raw scan task, while slot 0 holds a reference to that task.
    m_tasks[kSlotRebuild] = CDRRefPtr<IDRTaskCtrl>::Adopt(new CDRRebuildData(this, scanTask));
    return forCaller;
}

IDRFileSystem* CDRProductAdapter::CreatePartitionFileSystem(IDRDevice* device, uint32_t partitionIndex, bool found)
{
    // An index above INT32_MAX returns null, as it would turn negative as an int.
    if (partitionIndex > static_cast<uint32_t>(INT32_MAX)) return nullptr;
    const int index = static_cast<int>(partitionIndex);
    IDRInformation* partition = found ? FoundPartition(*device, index) : device->GetPartitionByIndex(index);
    tagPartition_Information info{};
    if (!partition || !CDRPartition(partition).GetPartitionInformation(&info)) return nullptr;
    // A damaged partition record must not divide by zero or wrap its end.
    if (info.bytesPerSector == 0 || info.size > ~0ull - info.startOffset) return nullptr;
    // For example, a start offset of 1048576 bytes, a size of 2097152 bytes and 512-byte sectors
    // give a first sector of 2048 and an end sector of 6144.
    const unsigned long long firstSector = info.startOffset / info.bytesPerSector;
    const unsigned long long endSector = (info.startOffset + info.size) / info.bytesPerSector;
    return CreateFileSystem(static_cast<unsigned long long>(info.fileSystemType), device, partition, firstSector,
                            endSector, info.bootSector, nullptr, 0);
}

IDRTaskCtrl* CDRProductAdapter::StartScanPartition(void* para, int len)
{
    if (!para || len < kScanPartitionParaMinBytes) return nullptr;
    tagSCANPARTITIONPARA record;
    std::memcpy(&record, para, sizeof(record));
    if (!record.pDevice) return nullptr;
    // The list and device index are stored before the scan starts, because the callback reads
    // them; they are cleared again if no task is made.
    m_pPartitionList = record.pPartitionList;
    m_partitionDeviceIndex = record.deviceIndex;
    const int slot = SlotOf(kTaskScanPartition);
    ReleaseSlot(slot);
    IDRTaskCtrl* task = record.pDevice->ScanPartition(&ScanPartitionsCallback, this);
    if (!task) {
        m_pPartitionList = nullptr;
        m_partitionDeviceIndex = -1;
        return nullptr;
    }
    return StoreTask(slot, task);
}

IDRTaskCtrl* CDRProductAdapter::GetTask(NORV_TASK_ID id)
{
    if (id == kTaskDevice) {
        IDRTaskCtrl* task = m_deviceTask.Get();
        // Share adds the reference that Detach hands to the caller.
        return CDRRefPtr<IDRTaskCtrl>::Share(task).Detach();
    }
    const int slot = SlotOf(id);
    if (slot < 0) return nullptr;
    // Copying the slot adds the caller's reference; an empty slot gives null.
    return CDRRefPtr<IDRTaskCtrl>(m_tasks[static_cast<size_t>(slot)]).Detach();
}

void CDRProductAdapter::StopTask(NORV_TASK_ID id)
{
    // Adopt takes over the reference from GetTask, so it is released when this returns.
    const CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(GetTask(id));
    if (task) task->StopTask();
}

void CDRProductAdapter::LeaveTask(NORV_TASK_ID id)
{
    const int slot = SlotOf(id);
    if (slot < 0 || !m_tasks[static_cast<size_t>(slot)]) return;
    // Moving the task out empties the slot before the task is told to exit.
    CDRRefPtr<IDRTaskCtrl> task = std::move(m_tasks[static_cast<size_t>(slot)]);
    // Its own calls under way are left, never another run's.
    auto* thread = dynamic_cast<TarskBased::CTarskBasedThread*>(task.Get());
    // If the task's thread had calls left unanswered, the recovery part it was writing is removed
    // on a thread of its own.
    if (thread && CDRDeviceCall::LeaveUnanswered(thread->GetThreadHandle()) > 0) RemovePartLeftBehind(m_recoverState);
    task->ForceExitTask();
    // Its thread is parked for good once its call returns, inside the task:
    // the task must never be freed (its destructor would wait for the
    // thread), so its reference is kept for good.
    task.Detach();
    // A scan's rebuild goes on: it reads the scan as ended and files what
    // was found into the trees from the scan's records, which the parked
    // thread no longer writes.
}

void CDRProductAdapter::TimeOutTask(NORV_TASK_ID id)
{
    const CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(GetTask(id));
    // A timeout pauses the task; it does not stop it.
    if (task) task->PauseTask();
}

void CDRProductAdapter::ReleaseTask(NORV_TASK_ID) {}

IDRDeviceManager* CDRProductAdapter::GetDeviceManager() { return m_deviceTask->GetDeviceManager(); }

IDRScanner* CDRProductAdapter::GetCurScanner()
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (m_pScanner && services.addRef) services.addRef(m_pScanner);
    // Null when there is no addRef service, even if a scanner exists, so a caller never receives
    // the scanner without a reference of its own.
    return services.addRef ? m_pScanner : nullptr;
}

void CDRProductAdapter::InitDataMgr()
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!m_pScanner || !services.getDataInterface) return;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    if (!data) return;
    const CDRRefPtr<IDRFileTypeMgr> types = CDRRefPtr<IDRFileTypeMgr>::Adopt(data->GetFileTypeMgr());
    if (!types) return;
    // The scan's file-type manager is given the label as its description, along with the label's
    // byte length.
    const std::string label = GetNodeLabel(kLabelRawFormatScan);
    types->SetMgrDescribe(label.c_str(), static_cast<int>(label.size()));
}

IDRFileSystem* CDRProductAdapter::GetScanFileSystem()
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!m_pScanner || !services.getScanFileSystem) return nullptr;
    return services.getScanFileSystem(m_pScanner);
}

IDRInformation* CDRProductAdapter::GetScanPartitionInformation()
{
    const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem());
    // The file system's reference is released on return; the partition information is read from it
    // before that.
    return fileSystem ? fileSystem->GetPartitionInfo() : nullptr;
}

bool CDRProductAdapter::GetScanPartitionInfo(IDRDevice* device, int index)
{
    if (!device || !m_pPartitionList || index < 0) return false;
    IDRInformation* partition = device->GetScanPartitionByIndex(index);
    if (!partition) return false;
    tagPartition_Information info{};
    CDRPartition(partition).GetPartitionInformation(&info);
    int nameLength = 0;
    const char* name = partition->ReadInfoByType(kPartitionInfoVolumeName, nameLength);
    // A null name gives empty text, and a negative length counts as zero.
    std::string text = name ? std::string(name, static_cast<size_t>(std::max(nameLength, 0))) : std::string();

    // The row id puts the partition index in the high 32 bits and the low 16 bits of the device
    // index at the bottom: partition 2 on device 1 gives 0x0000000200000001.
    const uint64_t fileId = (static_cast<uint64_t>(index) << 32) |
                            (static_cast<uint64_t>(static_cast<uint32_t>(m_partitionDeviceIndex)) & 0xFFFFu);
    tagLISTITEM row;
    row.mask = kListItemMask;
    row.iItem = m_pPartitionList->GetItemCount();
    // The text points into the local string, which lasts through the InsertItem call.
    row.pszText = &text[0];
    row.iImage = m_iDriveIcon;
    // The row data is allocated here and handed to the list through lParam; it is not freed here.
    row.lParam = new tagLIST_ROW_DATA(MakeListRowData(false, static_cast<int64_t>(fileId), nullptr, 0));
    row.iRecordKind = -1;
    const int inserted = m_pPartitionList->InsertItem(&row);
    // The size column shows the partition's start offset and the type column shows its size, both
    // formatted as sizes.
    SetSizeColumn(m_pPartitionList, inserted, kListColumnSize, info.startOffset);
    SetSizeColumn(m_pPartitionList, inserted, kListColumnType, info.size);
    return true;
}

IDRDevice* CDRProductAdapter::GetDeviceFromIndex(int index, bool logical)
{
    // Physical indices go to the device task's list, which gives null while a listing runs;
    // logical indices go to the manager.
    if (!logical) return m_deviceTask->GetDevice(index);
    IDRDeviceManager* manager = GetDeviceManager();
    return manager ? manager->GetLogicDevice(index) : nullptr;
}

IDRFileInfo* CDRProductAdapter::GetFileInfo(unsigned long long id)
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!m_pScanner || !services.getDataInterface) return nullptr;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    return data ? data->GetFileInfo(static_cast<long long>(id)) : nullptr;
}

long long CDRProductAdapter::GetIconFileInfo(unsigned long long id)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
    return m_icons.ImageIndexOf(record.Get());
}

void CDRProductAdapter::ClearScan()
{
    // Every slot's reference is dropped before the scanner is released, as in the destructor; the
    // device task is left running.
    for (int slot = 0; slot < kTaskSlots; ++slot) ReleaseSlot(slot);
    m_rebuildFileTypeMgr = nullptr;
    ReleaseScanner();
    m_pFileTypeTree = nullptr;
    m_pDeletedTree = nullptr;
    m_pPathTree = nullptr;
    m_pList = nullptr;
    m_needRenameCount = 0;
    m_renamedCount = 0;
    m_cleared = true;
    m_scanMode = 0;
    m_resultRootId = 0;
    m_scannedPartition = tagScanRecordPartition{};
    // The recovery counters and unit totals go back to zero along with the rest of the scan state.
    for (unsigned long long& counter : m_recoverState.counters) counter = 0;
    m_recoverState.unitsLeft = 0;
    m_recoverState.unitsTotal = 0;
    m_recoverState.countsBytes = false;
}

tagTreeListInfo CDRProductAdapter::GetViews() const
{
    tagTreeListInfo views;
    views.pList = m_pList;
    views.pPathTree = m_pPathTree;
    views.pFileTypeTree = m_pFileTypeTree;
    views.pDeletedTree = m_pDeletedTree;
    return views;
}

ITreeCtrl* CDRProductAdapter::GetTree(int treeType) const
{
    switch (treeType) {
    case kTreePath: return m_pPathTree;
    case kTreeDeleted: return m_pDeletedTree;
    case kTreeFileType: return m_pFileTypeTree;
    default: return nullptr;
    }
}

void* CDRProductAdapter::GetIconFromIndex(int code, void*& qtIcon, char* name)
{
    return m_icons.GetIconFromIndex(code, qtIcon, name);
}

bool CDRProductAdapter::SetQIconFromIndex(int code, void* icon, char* name, bool replace)
{
    return m_icons.SetQIconFromIndex(code, icon, name, replace);
}

bool CDRProductAdapter::SetClearQtIconFunc(bool (*clear)(void*), bool force)
{
    return m_icons.SetClearQtIconFunc(clear, force);
}

void CDRProductAdapter::SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting)
{
    m_supportRename = static_cast<unsigned int>(setting);
}

unsigned long long CDRProductAdapter::GetNeedRenameFiles() { return m_needRenameCount.load(); }

unsigned long long CDRProductAdapter::GetRenameCompletedFiles() { return m_renamedCount.load(); }

// This call and the platform calls below it answer fixed values and ignore their arguments.
void CDRProductAdapter::SetFragmentConfig(CONFIG_FRAGMENT_REBUILD) {}

int CDRProductAdapter::CheckDriveOnOffLine(ITreeCtrl*) { return 1; }

int CDRProductAdapter::GetDeviceMediaType(IListCtrl*, int) { return 0; }

void CDRProductAdapter::SetOfflineDriveCallBack(unsigned int (*)()) {}

bool CDRProductAdapter::IsDeviceRemovable(IListCtrl*, int) { return false; }

int CDRProductAdapter::GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO*) { return -1; }

int CDRProductAdapter::SetDeviceOfflineRetry(int, unsigned long long) { return 0; }

void CDRProductAdapter::GetBitLockerInfo(int, tagDiskPartitionInfo*) {}

IDRProductAdapter* CreateProductAdapter()
{
    // Guarded turns an exception thrown while building the adapter into the null fallback.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRProductAdapter*>(nullptr),
                               [] { return static_cast<IDRProductAdapter*>(new CDRProductAdapter()); });
}

}  // namespace NORV
