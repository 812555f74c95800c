// Task control and observation, and the starts of listing, search, recovery
// and renaming: each builds its task's parameter record and returns at once.
#include <cstring>
#include <optional>
#include <string>

#include "Core/EndSignal.h"
#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRenameText.h"
#include "TarskBased/TarskBasedThread.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRScanDriverTables.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

using namespace NORV;

namespace {

constexpr uint32_t kCategoryBits = 0xFFu;
constexpr uint32_t kSearchByName = 1u << 8;
// This bit is cleared from the caller's flags before they go into the search record.
constexpr uint32_t kEngineOwnBit = 1u << 20;

// A packed date (time word, then year) as the search records hold it.
tagDRVTIME_ DrvTimeOf(uint64_t packed)
{
    // The packed value's first sizeof(time) bytes are copied into the time record as they lie in
    // memory.
    tagDRVTIME_ time{};
    std::memcpy(&time, &packed, sizeof(time));
    return time;
}

// Texts of the search records are arrays inside them, cut at a character.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    // N - 1 leaves room for the terminator: an 8-byte field holds at most 7 bytes of text.
    const std::string cut = CutUtf8(text, N - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

// A forced exit does not count as ended here; ReadTaskState handles it apart.
bool TaskEnded(int state) { return state == kTaskFinished || state == kTaskFailed; }

// The run that reads a source of its own, for the kinds that do.
std::optional<CDRRunSources::eRun> RunOf(E_THREAD_TYPE kind)
{
    // Only a scan and a partition search have a run; every other kind gets nullopt, so the run
    // bookkeeping in GetTaskState and GetRunSourceLoss skips them.
    if (kind == kThreadScan) return CDRRunSources::eRun::kScan;
    if (kind == kThreadFindPartition) return CDRRunSources::eRun::kPartitionSearch;
    return std::nullopt;
}

}  // namespace

int CDataRecoveryScanDriver::SetTaskState(E_THREAD_STATE state, E_THREAD_TYPE kind)
{
    if (!m_adapter) return -1;
    // Id 0 means this kind has no task to control, which counts as success with nothing done.
    const int id = TaskIdOfThreadType(kind, m_listingTask);
    if (id == 0) return 0;
    // The reference GetTask returns is adopted, so it is released when task leaves scope.
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(static_cast<NORV_TASK_ID>(id)));
    if (!task) return -1;
    const int current = task->GetState();
    switch (state) {
    // Resume and pause are sent whatever the current state; stop and exit are sent only to tasks
    // not yet finished or failed.
    case kThreadStateRunning:
    case kThreadStateResume: task->ResumeTask(); break;
    case kThreadStateStop:
        if (!TaskEnded(current)) task->StopTask();
        break;
    case kThreadStateForceExit:
    case kThreadStateExit:
        if (!TaskEnded(current)) task->ForceExitTask();
        break;
    case kThreadStatePause: task->PauseTask(); break;
    default: break;
    }
    return 0;
}

int CDataRecoveryScanDriver::GetTaskState(E_THREAD_TYPE kind) const
{
    const int state = ReadTaskState(kind);
    // A run seen ended keeps whether it lost its source from then on.
    const std::optional<CDRRunSources::eRun> run = RunOf(kind);
    // Settle is called each time a run kind reads as not running, not only the first time.
    if (state == kThreadStateNotRunning && run) m_runSources.Settle(*run);
    return state;
}

bool CDataRecoveryScanDriver::WaitTaskEnd(E_THREAD_TYPE kind, std::chrono::steady_clock::time_point until)
{
    // The count is read before the look: an end between the two moves it on.
    for (;;) {
        // If the task ends after the count is read but before the state is looked at, the count
        // has already moved past seen, so WaitPast returns at once and the loop looks again.
        // Reading the count after the look could miss that end and wait until the deadline. False
        // means the deadline passed with no further end.
        const uint64_t seen = BaseCore::CEndSignal::Count();
        if (GetTaskState(kind) == kThreadStateNotRunning) return true;
        if (!BaseCore::CEndSignal::WaitPast(seen, until)) return false;
    }
}

uint64_t CDataRecoveryScanDriver::GetRunSourceLoss(E_THREAD_TYPE kind)
{
    const std::optional<CDRRunSources::eRun> run = RunOf(kind);
    // Kinds without a run always report the code for eSourceLoss::None.
    return SourceLossCode(run ? m_runSources.Loss(*run) : eSourceLoss::None);
}

int CDataRecoveryScanDriver::ReadTaskState(E_THREAD_TYPE kind) const
{
    // No adapter, or no task id for the kind, reads as 0.
    if (!m_adapter) return 0;
    const int id = TaskIdOfThreadType(kind, m_listingTask);
    if (id == 0) return 0;
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(static_cast<NORV_TASK_ID>(id)));
    // With the task gone, only a scan can still read as running, and only while a rebuild task
    // exists that has not ended.
    if (!task) return kind == kThreadScan ? LeftScanRebuilding() : 0;
    const int state = task->GetState();
    // A run that reads a source of its own has ended once its thread has
    // returned: until then a last read may still find its disk gone, and the
    // run's end, with its loss, is read only after that read returned.
    if (RunOf(kind) && TaskEnded(state) && !task->Wait(0)) return 1;
    if (kind == kThreadScan && TaskEnded(state)) {
        // A scan reads as running until its result trees are rebuilt.
        CDRRefPtr<IDRTaskCtrl> rebuild = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(kTaskRebuild));
        // When there is no rebuild task, the scan's own ended state falls through to the checks
        // below.
        if (rebuild) return TaskEnded(rebuild->GetState()) ? 0 : 1;
    }
    // A forced exit stays the engine state after the body returned; callers
    // wait for 0 once they asked for the exit.
    if (state == kTaskForcedExit && task->Wait(0)) return 0;
    return ReportedTaskState(state);
}

int CDataRecoveryScanDriver::LeftScanRebuilding() const
{
    CDRRefPtr<IDRTaskCtrl> rebuild = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(kTaskRebuild));
    return rebuild && !TaskEnded(rebuild->GetState()) ? 1 : 0;
}

void CDataRecoveryScanDriver::LeaveTask(E_THREAD_TYPE kind)
{
    if (!m_adapter) return;
    const int id = TaskIdOfThreadType(kind, m_listingTask);
    if (id != 0) m_adapter->LeaveTask(static_cast<NORV_TASK_ID>(id));
}

bool CDataRecoveryScanDriver::GetTaskThread(E_THREAD_TYPE kind, pthread_t& thread)
{
    if (!m_adapter) return false;
    const int id = TaskIdOfThreadType(kind, m_listingTask);
    if (id == 0) return false;
    const CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(static_cast<NORV_TASK_ID>(id)));
    // Only a task that is a CTarskBasedThread has a handle; a default-valued handle counts as no
    // thread, and the out parameter is then left untouched.
    const auto* run = dynamic_cast<const TarskBased::CTarskBasedThread*>(task.Get());
    if (!run || run->GetThreadHandle() == pthread_t{}) return false;
    thread = run->GetThreadHandle();
    return true;
}

void CDataRecoveryScanDriver::DeleteAllListItems(IListCtrl* list, int unused, E_LIST_TYPE type)
{
    NORV::DeleteAllListItems(list, unused, type);
}

void CDataRecoveryScanDriver::DeleteAllTreeItem(ITreeCtrl* tree)
{
    if (!tree) return;
    void* root = tree->GetRootItem();
    // Children are deleted before the root itself.
    if (m_adapter && root) {
        m_adapter->DeleteAllChildItem(root, tree);
        m_adapter->DeleteTreeItem(root, tree, true, nullptr);
    }
    // The totals are reset even when there is no adapter or root, so the tree's counters read zero
    // afterwards.
    tree->SetAllFileSize(0);
    tree->SetFileItems(0);
    tree->SetFolderItems(0);
}

int CDataRecoveryScanDriver::DeleteTreeItem(void* item, ITreeCtrl* tree, int deleteItem)
{
    return m_adapter ? m_adapter->DeleteTreeItem(item, tree, deleteItem != 0, nullptr) : -1;
}

int CDataRecoveryScanDriver::TakeListingTask(IDRTaskCtrl* task, int id)
{
    if (!task) return -1;
    // The task's reference is adopted and released at once; only its id is kept, and
    // TaskIdOfThreadType receives that id in the control methods above. A null task returns -1 and
    // keeps the earlier id.
    CDRRefPtr<IDRTaskCtrl>::Adopt(task);
    m_listingTask = id;
    return 0;
}

int CDataRecoveryScanDriver::StartShowTreeChild(void* item, E_TREE_TYPE type, tagTreeListInfo views, int rowLayout)
{
    if (!m_adapter) return -1;
    tagSHOWTREECHILDPARA para;
    para.pItem = item;
    para.treeType = type;
    para.views = views;
    para.rowLayout = rowLayout;
    return TakeListingTask(m_adapter->StartTask(&para, sizeof(para), kTaskShowTree), kTaskShowTree);
}

std::string CDataRecoveryScanDriver::StartItemName(void* item, const char* path, ITreeCtrl* tree)
{
    // A given path wins. Otherwise the top item, which has no parent, gives an empty name, and any
    // other item is named from the record of the file id at the start of its item data.
    if (path) return path;
    // The top record is the scanned drive: its volume below it bears its name again.
    if (!item || !tree || !tree->GetParentItem(item)) return std::string();
    // A path-tree item's record starts with its file id.
    const auto* data = item && tree ? static_cast<const int64_t*>(tree->GetItemData(item)) : nullptr;
    if (!data || !m_adapter) return std::string();
    CDRRefPtr<IDRFileInfo> record =
        CDRRefPtr<IDRFileInfo>::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(*data)));
    return RecordNameUtf8(record.Get());
}

int CDataRecoveryScanDriver::StartFindFile(const tagFINDFILES_PARA_EX& para, void* item, const char* path,
                                           ITreeCtrl* tree, IListCtrl* list, int rowLayout)
{
    if (!m_adapter) return -1;
    tagFindFileShowListPara record;
    tagFINDFILES_PARA_& criteria = record.criteria;
    // Each date first goes through CorrectSearchYear and is then unpacked into the time record.
    criteria.startDate = DrvTimeOf(CorrectSearchYear(para.startDate));
    criteria.endDate = DrvTimeOf(CorrectSearchYear(para.endDate));
    criteria.largestSize = para.largestSize;
    criteria.smallestSize = para.smallestSize;
    criteria.timeKind = static_cast<uint32_t>(para.dateKind);
    criteria.byName = para.nameOn;
    criteria.byLargestSize = para.largestOn;
    criteria.bySmallestSize = para.smallestOn;
    criteria.byStartDate = para.startOn;
    criteria.byEndDate = para.endOn;
    // The name is copied only when one is given.
    if (para.name) CopyText(criteria.name, para.name);
    record.pItem = item;
    CopyText(record.path, StartItemName(item, path, tree));
    record.pTree = tree;
    record.pList = list;
    record.rowLayout = rowLayout;
    return TakeListingTask(m_adapter->StartTask(&record, sizeof(record), kTaskFindFile), kTaskFindFile);
}

int CDataRecoveryScanDriver::StartFindFileNew(const tagFINDFILES_PARA_NEW& para, void* item, const char* path,
                                              ITreeCtrl* tree, IListCtrl* list, int rowLayout)
{
    if (!m_adapter) return -1;
    tagFindFileNewShowListPara record;
    tagFINDFILES_PARA_INNEW_& criteria = record.criteria;
    // The caller's flags reach the record with bit 20 cleared.
    criteria.flags = para.flags & ~kEngineOwnBit;
    criteria.largestSize = para.largestSize;
    criteria.smallestSize = para.smallestSize;
    if (para.name) CopyText(criteria.text, para.name);
    criteria.startDate = DrvTimeOf(CorrectSearchYear(para.startDate));
    criteria.endDate = DrvTimeOf(CorrectSearchYear(para.endDate));
    record.pItem = item;
    CopyText(record.path, StartItemName(item, path, tree));
    // A search without categories searches them all, unless it is a search by name alone.
    const bool byName = (criteria.flags & kSearchByName) != 0 && criteria.text[0] != '\0';
    // Example: flags 0x100 with text "abc" stays 0x100; flags 0x100 with empty text becomes 0x1FF;
    // flags 0x03 stays 0x03 because a category is already set.
    if (!byName && (criteria.flags & kCategoryBits) == 0) criteria.flags |= kCategoryBits;
    record.pTree = tree;
    record.pList = list;
    record.rowLayout = rowLayout;
    return TakeListingTask(m_adapter->StartTask(&record, sizeof(record), kTaskFindFileNew), kTaskFindFileNew);
}

bool CDataRecoveryScanDriver::StartRecover(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                                           tagTreeListInfo* views)
{
    if (!m_adapter) return false;
    // The selection word is read from the built record, so missing flags give a zero word here
    // too.
    tagSTARTRECOVERPARA record = RecoverRecord(folder, flags, progress, views);
    const tagCALLFUNCTIONPARA word = record.selection;
    unsigned long long largest = 0, total = 0, maximum = 0;
    unsigned int count = 0;
    // Without a totals hook, total, largest and count all stay zero in the record.
    if (const DRSelectionTotals totals = GetSelectionTotals())
        totals(largest, total, maximum, count, record.views, static_cast<E_TREE_TYPE>(word.TreeType()),
               word.FromList() ? 1 : 0, word.RowIdFirst() ? 1 : 0);
    return StartRecoverTask(record, total, largest, count);
}

bool CDataRecoveryScanDriver::StartRecoverFile(char* folder, tagCALLFUNCTIONPARA* flags,
                                               tagRecoverProgessInfo* progress, tagTreeListInfo* views,
                                               const tagSTD_FILEINFO& file)
{
    if (!m_adapter) return false;
    tagSTARTRECOVERPARA record = RecoverRecord(folder, flags, progress, views);
    // A single-file recovery takes the file's size as both total and largest, with a count of 1.
    record.singleFile = file.fileId;
    return StartRecoverTask(record, file.size, file.size, 1);
}

tagSTARTRECOVERPARA CDataRecoveryScanDriver::RecoverRecord(char* folder, tagCALLFUNCTIONPARA* flags,
                                                           tagRecoverProgessInfo* progress, tagTreeListInfo* views)
{
    tagSTARTRECOVERPARA record;
    // A null folder becomes an empty string and null flags a zero word; views are copied only when
    // given, and otherwise the record keeps its default.
    record.folder = folder ? folder : "";
    record.selection.word = flags ? flags->word : 0;
    if (views) record.views = *views;
    // Each recovery record carries the driver's current m_secondText.
    record.text2 = m_secondText;
    record.progress = progress;
    return record;
}

bool CDataRecoveryScanDriver::StartRecoverTask(tagSTARTRECOVERPARA& record, unsigned long long totalBytes,
                                               unsigned long long largestBytes, unsigned int fileCount)
{
    // Total bytes, the largest file twice, the file count.
    record.counters[0] = totalBytes;
    record.counters[1] = largestBytes;
    record.counters[2] = largestBytes;
    record.counters[3] = fileCount;
    const CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&record, sizeof(record), kTaskRecover));
    // Success only means that StartTask returned a task; its reference is released on return, and
    // the call does not wait for the recovery.
    return static_cast<bool>(task);
}

bool CDataRecoveryScanDriver::StartRenameFiles(ITreeCtrl*)
{
    if (!m_adapter) return false;
    // Renaming starts with no parameter record, and the tree argument is not used.
    const CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(nullptr, 0, kTaskRename));
    return static_cast<bool>(task);
}
