/*
 * Drives one scan and one recovery through the scan driver's page calls, keeping the drive list,
 * found-partition list and result views that the driver fills. The constructor points the facade's
 * adapter lookup at the driver's adapter when that adapter differs from the one the facade already
 * reaches. The destructor frees the view records, clears the lists, then drops that override and
 * clears g_runAdapter. Each long task is started and then polled by WaitFor until the driver stops
 * reporting it as running. Calls go ListDrives, then SearchPartitions in the lost-partition mode,
 * then Scan, before any tree is counted, ticked, listed or recovered.
 */
#include "FacadeRun.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "productadaptermac/DRScanDriverTables.h"

using namespace NORV;

namespace {

// WaitFor sleeps this long between two reads of a task's state.
constexpr auto kPollStep = std::chrono::milliseconds(10);

// The adapter the plain facade functions reach while a run over a driver
// other than the process-wide one lasts.
IDRProductAdapter* g_runAdapter = nullptr;

// Lookup handed to the slot override: it returns g_runAdapter, so facade functions reach the run's
// adapter while the override is held.
IDRProductAdapter* RunAdapter() { return g_runAdapter; }

uint64_t OwnFiles(CRecordingTreeCtrl& tree, CRecordingTreeCtrl::Item* item)
{
    uint64_t word = 0;
    // The item's own file count is CheckWordCount applied to the tree parameter word read for this
    // tree type; an item whose parameter cannot be read counts 0.
    return GetTreePara(tree.GetItemData(item), tree.GetTreeType(), word) ? CheckWordCount(word) : 0;
}

}  // namespace

CFacadeRun::CFacadeRun(CDataRecoveryScanDriver& driver, unsigned int limitSeconds)
    : m_driver(driver), m_limitSeconds(limitSeconds)
{
    // The lookup is replaced only when the driver's adapter differs from the facade's; otherwise
    // m_lookup stays empty and the destructor leaves g_runAdapter alone.
    if (GetFacadeAdapter() != driver.GetAdapter()) {
        g_runAdapter = driver.GetAdapter();
        m_lookup = std::make_unique<CSlotOverride<DRFacadeAdapterLookup>>(&GetFacadeAdapterLookup,
                                                                          &SetFacadeAdapterLookup, &RunAdapter);
    }
}

CFacadeRun::~CFacadeRun()
{
    // View records are freed only when the adapter is a CDRProductAdapter; with any other adapter
    // m_views keeps its records.
    if (auto* adapter = dynamic_cast<CDRProductAdapter*>(m_driver.GetAdapter())) FreeViewRecords(*adapter, m_views);
    m_driver.DeleteAllListItems(&m_found, 0, kListTypeFiles);
    m_driver.DeleteAllListItems(&m_drives, 0, kListTypeFiles);
    // Leaving the scan page forgets the chosen device.
    m_driver.UpdateFunctionStep(2, 1, &m_drives, &m_found, nullptr, nullptr, nullptr);
    // The step change is handed both lists, so m_found is cleared once more after it.
    m_driver.DeleteAllListItems(&m_found, 0, kListTypeFiles);
    if (m_lookup) {
        // The override is dropped before g_runAdapter is cleared, so the installed lookup never
        // returns null.
        m_lookup.reset();
        g_runAdapter = nullptr;
    }
}

bool CFacadeRun::WaitFor(E_THREAD_TYPE kind)
{
    // The deadline is set even with no limit, but with m_limitSeconds 0 the check below is skipped
    // and the loop waits as long as the task runs; with 30, the call fails once 30 s pass and the
    // task still reads as running.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(m_limitSeconds);
    tagProgessInfo progress{};
    while (m_driver.GetTaskState(kind) != kThreadStateNotRunning) {
        if (m_limitSeconds != 0 && std::chrono::steady_clock::now() > end) return false;
        // During a scan, progress is read on every poll as the pages read it, and the values are
        // discarded.
        if (kind == kThreadScan) m_driver.GetProgressInfo(progress);
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

bool CFacadeRun::ListDrives(E_CHOOSE_BUTTON_INDEX mode)
{
    // This flag decides whether Scan later takes its row from the found partitions or from the
    // drives.
    m_lostPartitionMode = mode == kChooseLostPartition;
    m_driver.OnChooseButton(mode);
    // The filter accepts every drive, and only a return of 0 from GetDrives counts as success.
    return m_driver.GetDrives(
               &m_drives, [](void*) { return true; }, nullptr) == 0;
}

int CFacadeRun::RowOf(const CRecordingListCtrl& list, const std::string& text)
{
    const std::vector<std::string> rows = list.Column(0);
    // A linear search of column 0: when texts repeat, the first matching row wins.
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == text) return static_cast<int>(row);
    return -1;
}

int CFacadeRun::DeviceOfRow(CRecordingListCtrl& list, int row)
{
    const auto* data = static_cast<const tagLIST_ROW_DATA*>(list.GetItemData(row));
    // A row without item data gives -1; otherwise the device comes from the record's third field
    // through DriveKeyDevice.
    return data ? DriveKeyDevice(data->third) : -1;
}

bool CFacadeRun::SearchPartitions(int row)
{
    m_drives.SetSelectedItem(row);
    tagTreeListInfo views = m_views.Info();
    // The search gets a copy of the view pointers with the drive list and the found-partition list
    // filled in; the selected row decides which disk is searched.
    views.pList = &m_drives;
    views.pPartitionList = &m_found;
    m_driver.StartFindPartition(&views);
    return WaitFor(kThreadFindPartition);
}

bool CFacadeRun::Scan(int row)
{
    CRecordingListCtrl& rows = m_lostPartitionMode ? m_found : m_drives;
    rows.SetSelectedItem(row);
    // The step change from 1 to 2 must answer 1; any other answer fails the call before StartScan
    // is reached.
    if (m_driver.UpdateFunctionStep(1, 2, &m_drives, &m_found, nullptr, nullptr, nullptr) != 1) return false;
    // A start the engine refused scanned nothing: no trees stand for it.
    if (!m_driver.StartScan(m_views.Info(), 0)) return false;
    // The scan reads as running until its trees are rebuilt.
    return WaitFor(kThreadScan);
}

CRecordingTreeCtrl& CFacadeRun::Tree(E_TREE_TYPE type)
{
    if (type == kTreeFileType) return m_views.fileTypeTree;
    if (type == kTreeDeleted) return m_views.deletedTree;
    // Any type other than kTreeFileType and kTreeDeleted falls to the path tree.
    return m_views.pathTree;
}

std::vector<tagTreeCount> CFacadeRun::CountFiles(E_TREE_TYPE type, int depth)
{
    CRecordingTreeCtrl& tree = Tree(type);
    std::vector<CRecordingTreeCtrl::Item*> level = tree.TopItems();
    // Descends one level per pass, gathering every child of the current level; with tops A
    // (children a1, a2) and B (child b1), depth 1 yields a1, a2, b1, and depth 0 keeps A and B.
    for (int i = 0; i < depth; ++i) {
        std::vector<CRecordingTreeCtrl::Item*> next;
        for (CRecordingTreeCtrl::Item* item : level)
            next.insert(next.end(), item->children.begin(), item->children.end());
        level.swap(next);
    }
    std::vector<tagTreeCount> counts;
    for (CRecordingTreeCtrl::Item* item : level) {
        tagTreeCount count{item->text, OwnFiles(tree, item)};
        // Each count adds the own files of every item in the subtree to the item's own, so nested
        // folders sum into their ancestor.
        for (CRecordingTreeCtrl::Item* below : tree.Subtree(item)) count.files += OwnFiles(tree, below);
        counts.push_back(count);
    }
    return counts;
}

void CFacadeRun::TickAll(E_TREE_TYPE type)
{
    // A click on each top item's box, as on the results page.
    for (CRecordingTreeCtrl::Item* top : Tree(type).TopItems())
        if (Tree(type).GetCheck(top) != kItemChecked) ClickTreeCheck(top, type, 0, 0, m_views.Info());
}

std::vector<std::string> CFacadeRun::ListFolder(void* item, E_TREE_TYPE type)
{
    // A start that answers nonzero and a listing that does not end in time both give an empty
    // vector.
    if (m_driver.StartShowTreeChild(item, type, m_views.Info(), 0) != 0 || !WaitFor(kThreadListing)) return {};
    return m_views.list.Column(0);
}

unsigned int CFacadeRun::TickedFiles(E_TREE_TYPE type, unsigned long long& bytes)
{
    unsigned long long largest = 0, maximum = 0;
    unsigned int count = 0;
    bytes = 0;
    // GetSelectedTotalSize also fills largest and maximum, but only the count and the byte total
    // are handed back.
    GetSelectedTotalSize(largest, bytes, maximum, count, m_views.Info(), type, 0, 0);
    return count;
}

// A null creator for kTaskRecover means no recovery task kind is installed.
bool CFacadeRun::CanRecover() { return GetTaskKindCreate(kTaskRecover) != nullptr; }

int CFacadeRun::DestinationCheck(const std::string& folder, E_TREE_TYPE type)
{
    // The tree type travels in the flags shifted left by two bits, so type 2 becomes 8.
    tagCALLFUNCTIONPARA flags{static_cast<uint32_t>(type) << 2};
    tagTreeListInfo views = m_views.Info();
    // The driver takes a writable char pointer, so the folder is copied into a local string first.
    std::string path = folder;
    // same starts at 1, so a check that never writes it reports the folder as on the scanned
    // drive.
    int same = 1;
    long long kind = -1;
    m_driver.IsSavePathSameAsScanDrive(&path[0], &flags, &views, same, kind);
    return same;
}

bool CFacadeRun::Recover(const std::string& folder, E_TREE_TYPE type, std::vector<tagRecoverOutcome>& outcomes,
                         uint32_t capacity)
{
    // Slots start null, so any the recovery does not fill are skipped below.
    std::vector<tagRecoverEntry*> entries(capacity, nullptr);
    tagRecoverProgessInfo progress;
    progress.entries = entries.data();
    progress.capacity = capacity;
    tagCALLFUNCTIONPARA flags{static_cast<uint32_t>(type) << 2};
    tagTreeListInfo views = m_views.Info();
    std::string path = folder;
    m_driver.StartRecover(&path[0], &flags, &progress, &views);
    const bool ended = WaitFor(kThreadRecover);
    // nextIndex can pass capacity when more files were recorded than there are slots, so at most
    // capacity slots are read; with 12 recorded and capacity 10, the outcomes hold 10.
    const uint32_t stored = std::min(progress.nextIndex.load(), capacity);
    outcomes.clear();
    for (uint32_t i = 0; i < stored; ++i)
        if (const tagRecoverEntry* entry = entries[i]) outcomes.push_back({entry->name, entry->result, entry->size});
    // Every slot is released with delete[] on an unsigned char pointer, and for a null slot that
    // is a no-op.
    for (tagRecoverEntry* entry : entries) delete[] reinterpret_cast<unsigned char*>(entry);
    return ended;
}
