// One scan and one recovery driven through the scan driver the way the
// workflow and results pages drive it: drive list for the scan mode, drive
// choice (after a partition search in the lost-partition mode), scan start,
// polling until the trees are rebuilt, everything ticked, recovery into a
// folder, polling until the recovery has ended. Shared by the end-to-end
// tests and the scan benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "SlotOverride.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

// Files listed under one item of a result tree.
struct tagTreeCount {
    std::string text;
    uint64_t files = 0;
};

// One recovered file's outcome as the recovery recorded it.
struct tagRecoverOutcome {
    std::string name;
    int32_t result = 0;
    uint64_t size = 0;
};

class CFacadeRun {
public:
    // A task that has not ended after limitSeconds counts as failed (0: no
    // limit). The plain facade functions reach the driver's adapter while
    // the run lasts, as they reach the process-wide driver's.
    CFacadeRun(CDataRecoveryScanDriver& driver, unsigned int limitSeconds);
    ~CFacadeRun();
    CFacadeRun(const CFacadeRun&) = delete;
    CFacadeRun& operator=(const CFacadeRun&) = delete;

    // Lists the drives of the mode; the rows are in Drives().
    bool ListDrives(E_CHOOSE_BUTTON_INDEX mode);
    CRecordingListCtrl& Drives() { return m_drives; }
    // Rows of the lost-partition search, once SearchPartitions has run.
    CRecordingListCtrl& FoundPartitions() { return m_found; }
    // The row whose text is `text`, -1 without one.
    static int RowOf(const CRecordingListCtrl& list, const std::string& text);
    // Device index of a drive row; -1 without a record.
    static int DeviceOfRow(CRecordingListCtrl& list, int row);

    // Lost-partition mode: searches the whole disk of drive row `row`; false
    // when the search does not end in time.
    bool SearchPartitions(int row);
    // Chooses a row (of the found partitions in the lost-partition mode),
    // starts the scan and waits until its trees are rebuilt; false when the
    // start was refused.
    bool Scan(int row);

    tagRecordingViews& Views() { return m_views; }
    // The items `depth` levels below the top of a tree (0: the top-level
    // items) with the files listed under each.
    std::vector<tagTreeCount> CountFiles(E_TREE_TYPE type, int depth = 0);
    // Lists a folder of a tree into the result list; its rows' names, or
    // nothing when the listing does not end in time.
    std::vector<std::string> ListFolder(void* item, E_TREE_TYPE type);
    // Ticks every folder of a tree and every file it lists.
    void TickAll(E_TREE_TYPE type);
    // Number of ticked files of a tree; their bytes in `bytes`.
    unsigned int TickedFiles(E_TREE_TYPE type, unsigned long long& bytes);

    // Whether the recovery task is installed at all.
    static bool CanRecover();
    // Recovers the ticked items of a tree into folder (made by the caller,
    // ending with "/"); false when the recovery does not end in time.
    bool Recover(const std::string& folder, E_TREE_TYPE type, std::vector<tagRecoverOutcome>& outcomes,
                 uint32_t capacity);
    // What the recovery's destination check says of folder against the
    // scanned drive (`same` of IsSavePathSameAsScanDrive): 1 on it, 0 not,
    // kSavePathSourceGone while the scanned drive is gone or does not answer.
    int DestinationCheck(const std::string& folder, E_TREE_TYPE type);

private:
    CRecordingTreeCtrl& Tree(E_TREE_TYPE type);
    // Polls as the pages do until the task no longer reads as running.
    bool WaitFor(E_THREAD_TYPE kind);

    CDataRecoveryScanDriver& m_driver;
    tagRecordingViews m_views;
    CRecordingListCtrl m_drives;
    CRecordingListCtrl m_found;
    unsigned int m_limitSeconds;
    bool m_lostPartitionMode = false;
    // The facade's lookup, pointed at the run's adapter while it lasts.
    std::unique_ptr<CSlotOverride<NORV::DRFacadeAdapterLookup>> m_lookup;
};
