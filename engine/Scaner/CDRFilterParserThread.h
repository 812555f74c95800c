// The filter thread of a carving phase: turns groups of carved file-system
// structures into lost volumes. The scan hands it its first caches (node
// groups and candidate drivers) in batches; each pass offers the groups to
// the cached drivers of their type, asks the driver registry's test function
// to recognise new volumes, rebuilds the folder trees of the volumes carving
// has passed, and drops what the carved range has left behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Common/CDRTaskCtrl.h"
#include "Scaner/CDRFileNodeGrouping.h"
#include "Scaner/DRDeepScanHooks.h"
#include "Scaner/DRScanCaches.h"

namespace NORV {

class CDRDeepScan;

class CDRFilterParserThread : public CDRTaskCtrl, public IDRDeepScanFilter {
public:
    static constexpr unsigned kWaitMs = 1000;
    static constexpr unsigned kLongWaitMs = 5000;

    // Held until StartTask; `scan` outlives the thread.
    explicit CDRFilterParserThread(CDRDeepScan* scan);
    ~CDRFilterParserThread() override;

    void* GetDataPtr(const char*) override { return nullptr; }
    // Ends the wait at once; one final pass follows.
    bool StopTask() override;

    IDRTaskCtrl* GetTask() override { return this; }
    void MergeFirstCaches(CDRDeepScan& scan, unsigned long long groupBoundary) override;
    bool HasWaitedSinceLastPass() override { return m_waitCount > 0; }
    bool CheckDuplicate(unsigned long long type, unsigned long long offset, IDRFileSystemDrv* driver) override;

    // The scan's grouping of a carved structure node: the node's group, one reference; null.
    IDRFileNodeList* GroupFileNode(IDRFileNode* node, unsigned long long lastBootOffset, unsigned long long rangeStart);

    // The hand-over; the caller holds the node-list and driver second-cache locks.
    int GroupFileNodeList1stTo2ndCache(NodeCache& first, unsigned long long boundary);
    int GroupFileSystemDrv1stTo2ndCache(DriverCache& first);

    // The wait after a pass that ran from `startMs` to `endMs` (wall clock).
    static unsigned NextWaitMs(unsigned long long startMs, unsigned long long endMs);

protected:
    int Execute() override;

private:
    using GroupTest = std::function<int(IDRFileNodeList&)>;
    // The four locks of a pass, in their order.
    struct tagPassLocks;

    void RunPass();
    void FinalMerge();
    void AdoptLateDrivers();
    void TestGroups(NodeCache& cache, const GroupTest& test);
    int Cascade(IDRFileNodeList& group, DriverCache& cache);
    int CascadeCategory(IDRFileNodeList& group, GROUP_FILE_SYSTEM_DRV& drivers, int category);
    int PartitionTest(IDRFileNodeList& group);
    int TestWithBootDrivers(IDRFileNodeList& group);
    int CheckGroupFilterEx(IDRFileSystemDrv* driver, unsigned long long offset, IDRFileNodeList& group, int category);
    int TestNewDriver(CDRRefPtr<IDRFileSystemDrv> found, unsigned long long offset, IDRFileNodeList& group,
                      int category, bool& done);
    int OfferTracked(IDRFileSystemDrv& driver, IDRFileNodeList& group, int category);
    void OfferToDriver(IDRFileSystemDrv& driver, NodeCache& cache);
    void OfferReadyDrivers();
    std::vector<CDRRefPtr<IDRFileSystemDrv>> CollectRebuilds();
    void RunRebuilds(const std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers);
    void DropCompleteDrivers();
    void Retire();
    void RetireGroups();

    CDRDeepScan* const m_scan;
    std::atomic<int> m_waitCount{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_newData{false};
    // Set by the thread itself before the last pass: a stop that arrives in
    // the middle of a pass must not make that pass end volumes the last pass
    // rebuilds and ends again.
    bool m_finalPass = false;
    std::recursive_mutex m_nodeList2ndLock;
    std::recursive_mutex m_nodeListLock;
    std::recursive_mutex m_driverLock;
    std::recursive_mutex m_driver2ndLock;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    unsigned long long m_highestChainStart = 0;
    unsigned long long m_mergeLowWater = 0;
    unsigned long long m_retiredEnd = ~0ull;
    NodeCache m_nodeCache;
    NodeCache m_nodeCache2nd;
    DriverCache m_driverCache2nd;
    DriverCache m_driverCache;
    std::vector<CDRRefPtr<IDRFileSystemDrv>> m_readyDrivers;
    // The scan's node-list first cache.
    CDRFileNodeGrouping m_grouping;
};

// A running filter thread for the scan, one reference; null with the failure recorded.
CDRFilterParserThread* CreateFilterParserThread(CDRDeepScan* scan);

}  // namespace NORV
