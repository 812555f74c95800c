/*
 * Runs a background task that matches groups of carved nodes with the file-system drivers the deep
 * scan finds. New groups wait in the grouping object's chains until they are locked and ready.
 * MergeFirstCaches then moves ready chains, in order, into a second node cache, moves the scan's
 * new drivers into a second driver cache, and flags new data. Each RunPass offers groups to cached
 * drivers by category, then to ready drivers, boot-offset drivers and the registry's test
 * functions. It drops the groups a driver consumed, rebuilds incomplete drivers with the locks
 * released, and retires drivers and groups that lie below the merge low-water mark. After
 * StopTask, Execute does one final merge and pass that treat every group as complete.
 */
#include "Scaner/CDRFilterParserThread.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "Device/IDRDevice.h"
#include "FileParser/IDRFileNode.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr unsigned long long kNone = ~0ull;
// The group boundary once carving has ended (all ones means none).
constexpr unsigned long long kPassedEverything = kNone - 1;
// The status meaning a driver has taken the group's nodes. Any test returning it makes the group
// leave the caches.
constexpr int kConsumed = FILE_NODE_LIST_FILTER_STAT_CONSUMED;
// The status meaning the group has not been offered to that driver yet. The tests treat it like 0
// (untried).
constexpr int kNotOffered = FILE_NODE_LIST_FILTER_STAT_UNKNOWN_DRV;
// The order in which a group is tried against the cached drivers: the
// drivers' own categories, the searches that succeeded, the defaults, the
// unknown-partition tests and last the end tests.
constexpr TEST_FILE_SYSTEM_DRV_INDEX kCascadeOrder[] = {
    TEST_FILE_SYSTEM_DRV_INDEX_Letter,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition,
    TEST_FILE_SYSTEM_DRV_INDEX_Boot,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterParaSuccess,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionParaSuccess,
    TEST_FILE_SYSTEM_DRV_INDEX_BootParaSuccess,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterDefault,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionDefault,
    TEST_FILE_SYSTEM_DRV_INDEX_BootDefault,
    TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault,
    TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterEnd,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionEnd,
    TEST_FILE_SYSTEM_DRV_INDEX_BootEnd,
};
// The categories a group is tested with against a driver of category
// Letter, NomalPartition or Boot: that one, its search, its default and its end test.
constexpr TEST_FILE_SYSTEM_DRV_INDEX kFamilies[3][4] = {
    {TEST_FILE_SYSTEM_DRV_INDEX_Letter, TEST_FILE_SYSTEM_DRV_INDEX_LetterParaSuccess,
     TEST_FILE_SYSTEM_DRV_INDEX_LetterDefault, TEST_FILE_SYSTEM_DRV_INDEX_LetterEnd},
    {TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionParaSuccess,
     TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionDefault, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionEnd},
    {TEST_FILE_SYSTEM_DRV_INDEX_Boot, TEST_FILE_SYSTEM_DRV_INDEX_BootParaSuccess,
     TEST_FILE_SYSTEM_DRV_INDEX_BootDefault, TEST_FILE_SYSTEM_DRV_INDEX_BootEnd},
};
// Mode bits of a test category, and the bits of the group's test word.
constexpr int kModeEndTest = 0x8;
constexpr int kModeUnknown = 0x10;
constexpr int kModeUnknownDefault = 0x200;
constexpr int kWordEndTest = 0x8;
constexpr int kWordUnknownNoDefault = 0x10;
constexpr int kWordUnknownDefault = 0x20;

// Wall-clock milliseconds are used only to time a pass. NextWaitMs handles the clock stepping
// back.
unsigned long long WallClockMs()
{
    using namespace std::chrono;
    return static_cast<unsigned long long>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

unsigned long long TypeOf(IDRFileSystemDrv& driver)
{
    // Adopt takes over the reference that GetFileSystem returns. A driver with no file system
    // reports the type kNone.
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver.GetFileSystem());
    return fileSystem ? static_cast<unsigned long long>(static_cast<long long>(fileSystem->GetFileSystemType()))
                      : kNone;
}

// Whether the driver's byte range [start, end) meets the group's nodes.
bool Meets(IDRFileSystemDrv& driver, IDRFileNodeList& group)
{
    unsigned long long start = 0;
    unsigned long long end = 0;
    driver.GetStartEnd(start, end);
    // The check is inclusive on both sides: a driver whose end equals the group's minimum offset
    // still meets it.
    return end >= group.GetMinOffset() && start <= group.GetMaxOffset();
}

// The volume a driver's file system describes, from its boot sector on; false
// when the sizes do not fit in 64 bits (a damaged boot sector).
bool VolumeBytes(IDRFileSystemDrv& driver, unsigned long long& start, unsigned long long& end)
{
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver.GetFileSystem());
    // A zero or negative sector size gives no volume.
    if (!fileSystem || fileSystem->GetBytesPerSector() <= 0) return false;
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(fileSystem->GetBytesPerSector());
    unsigned long long length = 0;
    return !__builtin_mul_overflow(fileSystem->GetBootSector(), bytesPerSector, &start) &&
           !__builtin_mul_overflow(fileSystem->GetCountSector(), bytesPerSector, &length) &&
           !__builtin_add_overflow(start, length, &end);
}

std::vector<CDRRefPtr<IDRFileSystemDrv>> DriversAt(GROUP_FILE_SYSTEM_DRV& drivers, int category,
                                                   unsigned long long offset)
{
    // Returns a copy, so the caller keeps these drivers alive while offers change the cache.
    auto list = drivers.byOffset[category].find(offset);
    if (list == drivers.byOffset[category].end()) return {};
    return list->second;
}

}  // namespace

// Taken in the order every thread keeps: node-list second cache, driver
// second cache, node list, driver.
struct CDRFilterParserThread::tagPassLocks {
    explicit tagPassLocks(CDRFilterParserThread& thread)
        : nodeList2nd(thread.m_nodeList2ndLock),
          driver2nd(thread.m_driver2ndLock),
          nodeList(thread.m_nodeListLock),
          driver(thread.m_driverLock)
    {
    }
    // Members are locked in declaration order and unlocked in reverse, which keeps the order
    // described above.
    Lock nodeList2nd;
    Lock driver2nd;
    Lock nodeList;
    Lock driver;
};

CDRFilterParserThread::CDRFilterParserThread(CDRDeepScan* scan) : m_scan(scan) {}

CDRFilterParserThread::~CDRFilterParserThread()
{
    // After BeforeDestroy, both node caches are emptied with every pass lock held.
    BeforeDestroy();
    tagPassLocks locks(*this);
    ClearNodeCache(m_nodeCache);
    ClearNodeCache(m_nodeCache2nd);
}

bool CDRFilterParserThread::StopTask()
{
    {
        // The flag is set under the wake mutex, so a waiter cannot miss the notify between
        // checking its predicate and going to sleep.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    return CDRTaskCtrl::StopTask();
}

unsigned CDRFilterParserThread::NextWaitMs(unsigned long long startMs, unsigned long long endMs)
{
    // A clock that went backwards counts as a short pass.
    if (endMs < startMs || endMs - startMs <= kWaitMs) return kWaitMs;
    return kLongWaitMs;
}

int CDRFilterParserThread::Execute()
{
    unsigned waitMs = kWaitMs;
    for (;;) {
        // A pass runs only after a merge has flagged new data. Otherwise the thread sleeps for up
        // to waitMs, or until StopTask wakes it.
        if (m_newData) {
            const unsigned long long start = WallClockMs();
            RunPass();
            waitMs = NextWaitMs(start, WallClockMs());
            m_newData = false;
            m_waitCount = 0;
        } else {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            // The predicate returns at once if stop was already set, so a stop issued between
            // passes is not slept through.
            m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_stop.load(); });
            ++m_waitCount;
        }
        // This is checked after a pass too, so a stop that comes during a long pass ends the loop
        // without another wait.
        if (m_stop) break;
    }
    // With m_finalPass set, the last pass lifts the position limits on rebuilds and drops, and
    // adopts drivers found late.
    m_finalPass = true;
    FinalMerge();
    RunPass();
    m_newData = false;
    m_waitCount = 0;
    return 0;
}

void CDRFilterParserThread::FinalMerge()
{
    if (!m_scan) return;
    // Carving is over: no node joins or ends any more, so every group is
    // complete as it stands, and carving has passed all of them.
    {
        // Under the grouping lock, each group's unready nodes are added to its ready count, so no
        // group still waits for nodes.
        Lock first(m_grouping.GetLock());
        for (auto& typed : m_grouping.GetChains()) {
            for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed.second) {
                if (!chain) continue;
                chain->unreadyCount = tagLIDRFILENODELIST::kUncounted;
                for (CDRRefPtr<IDRFileNodeList>& group : chain->groups) {
                    if (group) group->AddReadyNodeNum(group->GetUnReadyNodeNum());
                }
            }
        }
    }
    // kPassedEverything as the boundary lets LockGroupNum lock every group.
    MergeFirstCaches(*m_scan, kPassedEverything);
}

void CDRFilterParserThread::MergeFirstCaches(CDRDeepScan& scan, unsigned long long groupBoundary)
{
    {
        Lock nodeList2nd(m_nodeList2ndLock);
        Lock driver2nd(m_driver2ndLock);
        // The locks are taken in the shared order: node-list second cache, driver second cache,
        // then the grouping lock.
        Lock first(m_grouping.GetLock());
        DriverCache drivers;
        // The scan's new drivers go into a local cache first. They join the second driver cache
        // only after the node chains have moved.
        scan.TakeDriverFirstCache(drivers);
        GroupFileNodeList1stTo2ndCache(m_grouping.GetChains(), groupBoundary);
        GroupFileSystemDrv1stTo2ndCache(drivers);
    }
    // This only raises a flag and sends no notify, so Execute sees it when its current wait ends.
    m_newData = true;
    m_waitCount = 0;
}

bool CDRFilterParserThread::CheckDuplicate(unsigned long long type, unsigned long long offset, IDRFileSystemDrv* driver)
{
    Lock driver2nd(m_driver2ndLock);
    Lock drivers(m_driverLock);
    // Looks in the second cache first, then in the main cache. The returned reference is adopted
    // and released at once, because only whether one exists matters.
    if (CDRRefPtr<IDRFileSystemDrv>::Adopt(NORV::CheckDuplicate(m_driverCache2nd, type, offset, driver))) return true;
    return static_cast<bool>(
        CDRRefPtr<IDRFileSystemDrv>::Adopt(NORV::CheckDuplicate(m_driverCache, type, offset, driver)));
}

IDRFileNodeList* CDRFilterParserThread::GroupFileNode(IDRFileNode* node, unsigned long long lastBootOffset,
                                                      unsigned long long rangeStart)
{
    return m_grouping.InsertNode(node, lastBootOffset, rangeStart);
}

int CDRFilterParserThread::GroupFileNodeList1stTo2ndCache(NodeCache& first, unsigned long long boundary)
{
    // The lowest start among the chains moved in this call. It raises m_mergeLowWater, which
    // Retire uses.
    unsigned long long lowestMoved = kNone;
    for (auto& typed : first) {
        NodeChains& chains = typed.second;
        while (!chains.empty()) {
            std::unique_ptr<tagLIDRFILENODELIST>& chain = chains.front();
            if (!chain) {
                chains.pop_front();
                continue;
            }
            // Empty groups are dropped, and every other group is locked against the boundary. A
            // group counts as unready if it cannot be locked yet or still has unready nodes. A
            // chain already counted at 0 skips this.
            if (!chain->groups.empty() && chain->unreadyCount != 0) {
                auto& groups = chain->groups;
                groups.erase(std::remove_if(groups.begin(), groups.end(),
                                            [](CDRRefPtr<IDRFileNodeList>& group) {
                                                if (group && group->ListSize() > 0) return false;
                                                DropGroup(group);
                                                return true;
                                            }),
                             groups.end());
                int unready = 0;
                for (CDRRefPtr<IDRFileNodeList>& group : groups) {
                    if (!group->LockGroupNum(boundary) || group->GetUnReadyNodeNum() > 0) ++unready;
                }
                chain->unreadyCount = unready;
            }
            // A chain waits for all its groups, and the chains after it wait with it.
            if (chain->unreadyCount > 0) break;
            if (!chain->groups.empty()) {
                // m_highestChainStart only grows. Outside the final pass, rebuilds and drops apply
                // only to drivers keyed below it.
                m_highestChainStart = std::max(m_highestChainStart, chain->minPosition);
                lowestMoved = std::min(lowestMoved, chain->minPosition);
                // A chain whose groups were all dropped is discarded instead of moved.
                m_nodeCache2nd[typed.first].push_back(std::move(chain));
            }
            chains.pop_front();
        }
    }
    // The low-water mark only rises. For example, chains moved at 8192 and 4096 with a mark of 0
    // raise the mark to 4096.
    if (lowestMoved != kNone) m_mergeLowWater = std::max(m_mergeLowWater, lowestMoved);
    return 0;
}

int CDRFilterParserThread::GroupFileSystemDrv1stTo2ndCache(DriverCache& first)
{
    MergeDriverCache(first, m_driverCache2nd);
    return 0;
}

void CDRFilterParserThread::RunPass()
{
    // Rebuild targets are collected under the locks but rebuilt only after the locks are released.
    std::vector<CDRRefPtr<IDRFileSystemDrv>> rebuilds;
    {
        tagPassLocks locks(*this);
        // Order of the pass: waiting groups meet new drivers, then new groups meet known drivers,
        // then new drivers join the main cache, so the partition tests see every driver.
        TestGroups(m_nodeCache, [this](IDRFileNodeList& group) { return Cascade(group, m_driverCache2nd); });
        TestGroups(m_nodeCache2nd, [this](IDRFileNodeList& group) {
            // Groups that support partition tests skip the cascade here and go to PartitionTest
            // below.
            return group.IsSupportTest(kNone) ? 0 : Cascade(group, m_driverCache);
        });
        MergeDriverCache(m_driverCache2nd, m_driverCache);
        TestGroups(m_nodeCache2nd, [this](IDRFileNodeList& group) {
            if (!group.IsSupportTest(kNone)) return 0;
            const int result = PartitionTest(group);
            // A group left with no nodes by the test counts as consumed, so it leaves the cache.
            return result == kConsumed || group.ListSize() == 0 ? kConsumed : result;
        });
        OfferReadyDrivers();
        // Second-cache chains that remain join the main cache by type, so later passes test them
        // again as new drivers arrive.
        for (auto& typed : m_nodeCache2nd) {
            NodeChains& chains = m_nodeCache[typed.first];
            for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed.second) chains.push_back(std::move(chain));
        }
        m_nodeCache2nd.clear();
        if (m_finalPass) AdoptLateDrivers();
        rebuilds = CollectRebuilds();
    }
    // Rebuilding reads a whole volume: the scan's threads go on meanwhile.
    RunRebuilds(rebuilds);
    // The locks are taken again to drop finished drivers and retire old ones.
    tagPassLocks locks(*this);
    DropCompleteDrivers();
    Retire();
}

void CDRFilterParserThread::AdoptLateDrivers()
{
    // Volumes recognised in the last pass meet the groups no later pass will
    // offer them, and are rebuilt with the others. Each round can recognise
    // further volumes; a few rounds settle any real disk.
    constexpr int kMaxRounds = 4;
    // Ends early once the scan has no new drivers to give, or when there is no scan.
    for (int round = 0; round < kMaxRounds && m_scan; ++round) {
        m_scan->TakeDriverFirstCache(m_driverCache2nd);
        if (m_driverCache2nd.empty()) return;
        TestGroups(m_nodeCache, [this](IDRFileNodeList& group) { return Cascade(group, m_driverCache2nd); });
        MergeDriverCache(m_driverCache2nd, m_driverCache);
    }
}

void CDRFilterParserThread::TestGroups(NodeCache& cache, const GroupTest& test)
{
    // The tests may offer other groups of the cache to a driver: groups leave
    // the chains only after the walk.
    std::vector<CDRRefPtr<IDRFileNodeList>> groups;
    for (auto& typed : cache) {
        for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed.second) {
            if (chain) groups.insert(groups.end(), chain->groups.begin(), chain->groups.end());
        }
    }
    std::set<IDRFileNodeList*> dropped;
    for (CDRRefPtr<IDRFileNodeList>& group : groups) {
        if (!group) continue;
        // A group already consumed is dropped without running the test.
        if (group->IsFileSystemDrvExist(nullptr) == kConsumed || test(*group) == kConsumed) dropped.insert(group.Get());
    }
    if (dropped.empty()) return;
    for (auto& typed : cache) {
        for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed.second) {
            if (!chain) continue;
            auto& held = chain->groups;
            held.erase(std::remove_if(held.begin(), held.end(),
                                      [&](CDRRefPtr<IDRFileNodeList>& group) {
                                          if (!dropped.count(group.Get())) return false;
                                          DropGroup(group);
                                          return true;
                                      }),
                       held.end());
        }
    }
}

int CDRFilterParserThread::Cascade(IDRFileNodeList& group, DriverCache& cache)
{
    // Only groups that are locked and have no unready nodes are tried. A return of -1 means not
    // consumed.
    if (!group.IsGroupLockNum() || group.GetUnReadyNodeNum() != 0) return -1;
    // Drivers are looked up by the group's file-system type. If no driver has that type, no test
    // is run.
    auto typed = cache.find(group.GetFileSystemType());
    if (typed == cache.end()) return -1;
    for (int category : kCascadeOrder) {
        if (CascadeCategory(group, typed->second, category) == kConsumed) return kConsumed;
    }
    return -1;
}

int CDRFilterParserThread::CascadeCategory(IDRFileNodeList& group, GROUP_FILE_SYSTEM_DRV& drivers, int category)
{
    std::vector<unsigned long long> offsets;
    // With no partition offsets, every driver offset of the category at or below the group's
    // maximum offset is tried. Otherwise the group's own offsets are tried, up to the first kNone.
    if (group.GetPartitionOffset(0) == kNone) {
        for (unsigned long long offset : drivers.offsets[category]) {
            if (offset <= group.GetMaxOffset()) offsets.push_back(offset);
        }
    } else {
        const int count = group.ListSize();
        for (int i = 0; i < count; ++i) {
            const unsigned long long offset = group.GetPartitionOffset(i);
            if (offset == kNone) break;
            offsets.push_back(offset);
        }
    }
    const bool supportsTests = group.IsSupportTest(kNone);
    for (unsigned long long offset : offsets) {
        for (const CDRRefPtr<IDRFileSystemDrv>& driver : DriversAt(drivers, category, offset)) {
            const bool ready = driver->IsReady();
            // A driver that is not ready yet is still offered the group when the group supports a
            // test at that offset.
            if (!ready && (!supportsTests || !group.IsSupportTest(offset))) continue;
            if (!Meets(*driver, group)) continue;
            // The first driver that consumes the group ends the cascade.
            if (m_scan->InsertFileNodeList2System(driver.Get(), &group, category) == kConsumed) return kConsumed;
        }
    }
    return -1;
}

int CDRFilterParserThread::PartitionTest(IDRFileNodeList& group)
{
    if (group.IsFileSystemDrvExist(nullptr) == kConsumed) return kConsumed;
    const unsigned long long type = group.GetFileSystemType();
    // Iterated as a copy, so m_readyDrivers may change while the group is being offered.
    const std::vector<CDRRefPtr<IDRFileSystemDrv>> ready = m_readyDrivers;
    for (const CDRRefPtr<IDRFileSystemDrv>& driver : ready) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        // Ready drivers of the group's type are matched on the volume their boot sector gives, not
        // on GetStartEnd.
        if (TypeOf(*driver) != type || !VolumeBytes(*driver, start, end)) continue;
        if (end < group.GetMinOffset() || start > group.GetMaxOffset()) continue;
        if (m_scan->InsertFileNodeList2System(driver.Get(), &group, driver->GetTestFileSystemTypeIndex()) ==
            kConsumed) {
            return kConsumed;
        }
    }
    // Then come the boot-offset drivers, then the registry test for unknown partitions, first
    // without and then with defaults. Each runs only while the group still has nodes.
    if (TestWithBootDrivers(group) == kConsumed) return kConsumed;
    int result = -1;
    if (group.ListSize() > 0)
        result = CheckGroupFilterEx(nullptr, kNone, group, TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault);
    if (result != kConsumed && group.ListSize() > 0) {
        result = CheckGroupFilterEx(nullptr, kNone, group, TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault);
    }
    return result;
}

int CDRFilterParserThread::TestWithBootDrivers(IDRFileNodeList& group)
{
    std::vector<unsigned long long> offsets;
    if (group.GetPartitionOffset(0) == kNone) {
        // Boot offsets are walked from the highest down. An offset is kept only if it lies below
        // the group's start and the group supports a test there.
        const std::vector<unsigned long long> boots = m_scan->GetBootOffsets();
        for (auto offset = boots.rbegin(); offset != boots.rend(); ++offset) {
            if (*offset < group.GetMinOffset() && group.IsSupportTest(*offset)) offsets.push_back(*offset);
        }
    } else {
        const int count = group.ListSize();
        for (int i = 0; i < count; ++i) {
            const unsigned long long offset = group.GetPartitionOffset(i);
            if (offset == kNone) break;
            offsets.push_back(offset);
        }
    }
    for (unsigned long long offset : offsets) {
        CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(m_scan->GetBootNodeDriver(offset));
        if (!driver) continue;
        unsigned long long start = 0;
        unsigned long long end = 0;
        driver->GetStartEnd(start, end);
        // Skips drivers with no start, drivers that start past the group, and drivers that end at
        // or before the group's start. Here end is exclusive, unlike in Meets.
        if (start == kNone || start > group.GetMaxOffset() || end <= group.GetMinOffset()) continue;
        const int known = group.IsFileSystemDrvExist(driver.Get());
        // Only a driver not yet tried (0) or not yet offered the group is tested.
        if (known != 0 && known != kNotOffered) continue;
        const int category = driver->GetTestFileSystemTypeIndex();
        // Only the Letter, NomalPartition and Boot categories have a row in kFamilies, so other
        // categories are skipped.
        if (category < 0 || category > TEST_FILE_SYSTEM_DRV_INDEX_Boot) continue;
        for (int tested : kFamilies[category]) {
            if (CheckGroupFilterEx(driver.Get(), start, group, tested) == kConsumed) return kConsumed;
        }
    }
    return -1;
}

int CDRFilterParserThread::CheckGroupFilterEx(IDRFileSystemDrv* driver, unsigned long long offset,
                                              IDRFileNodeList& group, int category)
{
    const bool unknownCategory = category == TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault ||
                                 category == TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault;
    // A null driver is accepted only for the two unknown categories.
    if (!driver && !unknownCategory) return -1;
    const int mode = GetFileSystemDrvMode(category);
    const int word = group.IsUnKnownPartitionTest();
    int state = group.IsFileSystemDrvExist(driver);
    // For a null driver, an unknown category not yet recorded in the group's test word reads as
    // untried, so that test runs.
    if (!driver && state != kConsumed) {
        if (category == TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault && !(word & kWordUnknownNoDefault)) state = 0;
        if (category == TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault && !(word & kWordUnknownDefault)) state = 0;
    }
    // An end test already recorded in the word returns -1 below instead of running again.
    if ((mode & kModeEndTest) && (word & kWordEndTest) && state != kConsumed) state = -1;
    if (state != 0 && state != kNotOffered) return state;
    const unsigned long long type = group.GetFileSystemType();
    // A driver of the group's own type is offered the group directly first. If that does not
    // consume it, the registry test still runs.
    if (driver && TypeOf(*driver) == type) {
        const int offered = OfferTracked(*driver, group, category);
        if (offered == kConsumed) return kConsumed;
        state = 0;
    }
    int result = state;
    CDRRefPtr<IDRFileSystemDrvMgr> registry = CDRRefPtr<IDRFileSystemDrvMgr>::Adopt(GetFileSystemDrvMgr());
    // The type is narrowed back to int for the registry, which sign-widens it again.
    FileSystemDrvTestFunc test =
        registry ? registry->GetFileSystemDrvTestFunc(static_cast<int>(static_cast<long long>(type))) : nullptr;
    if (test) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(m_scan->GetDevice());
        CDRRefPtr<IDRFileSystemDrv> found = CDRRefPtr<IDRFileSystemDrv>::Adopt(
            test(&group, driver, device.Get(), m_scan->GetDataManager(), m_scan->GetTask(), mode));
        // The test returned the same driver it was given, so the group is offered to it again.
        if (found && found.Get() == driver) return OfferTracked(*driver, group, category);
        if (found) {
            bool done = false;
            // A different driver means a newly recognised volume. done says whether to return
            // without recording the test.
            result = TestNewDriver(std::move(found), offset, group, category, done);
            if (done) return result;
        }
    }
    // The category's mode is recorded in the group's test word, so the same test is skipped next
    // time. Bits 0x4, 0x2 and 0x1 of an end-test mode become 0x8, 0x4 and 0x2 in the word.
    int recorded = group.IsUnKnownPartitionTest();
    if (mode & kModeUnknown) recorded |= (mode & kModeUnknownDefault) ? kWordUnknownDefault : kWordUnknownNoDefault;
    if (mode & kModeEndTest) {
        if (mode & 0x4) recorded |= 0x8;
        if (mode & 0x2) recorded |= 0x4;
        if (mode & 0x1) recorded |= 0x2;
    }
    group.SetUnKnownPartitionTest(recorded);
    return result;
}

int CDRFilterParserThread::TestNewDriver(CDRRefPtr<IDRFileSystemDrv> found, unsigned long long offset,
                                         IDRFileNodeList& group, int category, bool& done)
{
    // The new driver keeps the category it was found with, and later offers use it.
    found->SetTestFileSystemTypeIndex(static_cast<TEST_FILE_SYSTEM_DRV_INDEX>(category));
    // With no offset given, the driver's own start becomes its key.
    if (offset == kNone) {
        unsigned long long end = 0;
        found->GetStartEnd(offset, end);
    }
    const unsigned long long type = group.GetFileSystemType();
    CDRRefPtr<IDRFileSystemDrv> known =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(m_scan->CheckFirstCacheDuplicate(type, offset, found.Get()));
    // Duplicates are looked for in this order: the scan's first cache, the second cache, then the
    // main cache.
    if (!known)
        known = CDRRefPtr<IDRFileSystemDrv>::Adopt(NORV::CheckDuplicate(m_driverCache2nd, type, offset, found.Get()));
    if (!known)
        known = CDRRefPtr<IDRFileSystemDrv>::Adopt(NORV::CheckDuplicate(m_driverCache, type, offset, found.Get()));
    // A volume known already keeps its driver; the new one is dropped.
    if (known) return OfferTracked(*known, group, category);
    const int offered = m_scan->InsertFileNodeList2System(found.Get(), &group, category);
    // A driver that is not ready, or an offer that returns -1, ends here without the driver being
    // recorded, and the caller returns at once.
    if (!found->IsReady() || offered == -1) {
        done = true;
        return offered;
    }
    // Otherwise the scan records the driver's file-system info and caches the driver by type,
    // offset and category.
    m_scan->InsertFileSystemInfo(found.Get());
    m_scan->AddCacheMapVecFSDrv(type, offset, category, found.Get());
    return offered;
}

int CDRFilterParserThread::OfferTracked(IDRFileSystemDrv& driver, IDRFileNodeList& group, int category)
{
    // A driver that becomes ready through this offer is queued for the partition tests. It is also
    // offered every main-cache group of its type that it overlaps.
    const bool wasReady = driver.IsReady();
    const int result = m_scan->InsertFileNodeList2System(&driver, &group, category);
    if (!wasReady && driver.IsReady()) {
        m_readyDrivers.push_back(CDRRefPtr<IDRFileSystemDrv>::Share(&driver));
        OfferToDriver(driver, m_nodeCache);
    }
    return result;
}

void CDRFilterParserThread::OfferToDriver(IDRFileSystemDrv& driver, NodeCache& cache)
{
    auto typed = cache.find(TypeOf(driver));
    if (typed == cache.end()) return;
    std::vector<CDRRefPtr<IDRFileNodeList>> groups;
    for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed->second) {
        if (chain) groups.insert(groups.end(), chain->groups.begin(), chain->groups.end());
    }
    const int category = driver.GetTestFileSystemTypeIndex();
    for (CDRRefPtr<IDRFileNodeList>& group : groups) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        driver.GetStartEnd(start, end);
        // The overlap check is half-open at the driver's end, so a group whose minimum offset
        // equals end is not offered.
        if (group && group->GetMinOffset() < end && group->GetMaxOffset() >= start) {
            m_scan->InsertFileNodeList2System(&driver, group.Get(), category);
        }
    }
}

void CDRFilterParserThread::OfferReadyDrivers()
{
    const std::vector<CDRRefPtr<IDRFileSystemDrv>> ready = m_readyDrivers;
    for (const CDRRefPtr<IDRFileSystemDrv>& driver : ready) OfferToDriver(*driver, m_nodeCache2nd);
    // Consumed groups leave the second cache with the next step that meets them.
    TestGroups(m_nodeCache2nd, [](IDRFileNodeList&) { return 0; });
    // Each ready driver is used for one pass only.
    m_readyDrivers.clear();
}

std::vector<CDRRefPtr<IDRFileSystemDrv>> CDRFilterParserThread::CollectRebuilds()
{
    std::vector<CDRRefPtr<IDRFileSystemDrv>> rebuilds;
    for (auto& typed : m_driverCache) {
        for (int category = 0; category < kTestFileSystemDrvIndexCount; ++category) {
            for (auto& entry : typed.second.byOffset[category]) {
                // Outside the final pass, only drivers keyed below the highest moved chain start
                // are rebuilt.
                if (!m_finalPass && entry.first >= m_highestChainStart) continue;
                for (const CDRRefPtr<IDRFileSystemDrv>& driver : entry.second) {
                    if (!driver->IsComplete()) rebuilds.push_back(driver);
                }
            }
        }
    }
    return rebuilds;
}

void CDRFilterParserThread::RunRebuilds(const std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers)
{
    for (const CDRRefPtr<IDRFileSystemDrv>& driver : drivers) {
        driver->Rebuild();
        unsigned long long start = 0;
        unsigned long long end = 0;
        driver->GetStartEnd(start, end);
        // EndRebuild is called only on the final pass, or when the driver ends below the highest
        // moved chain start.
        if (m_finalPass || end < m_highestChainStart) driver->EndRebuild();
    }
}

void CDRFilterParserThread::DropCompleteDrivers()
{
    for (auto& typed : m_driverCache) {
        GROUP_FILE_SYSTEM_DRV& drivers = typed.second;
        for (int category = 0; category < kTestFileSystemDrvIndexCount; ++category) {
            auto& byOffset = drivers.byOffset[category];
            for (auto entry = byOffset.begin(); entry != byOffset.end();) {
                // Complete drivers are removed only in the settled range. An offset left with no
                // drivers is also erased from the category's offset list.
                if (m_finalPass || entry->first < m_highestChainStart) {
                    auto& list = entry->second;
                    list.erase(
                        std::remove_if(list.begin(), list.end(),
                                       [](const CDRRefPtr<IDRFileSystemDrv>& driver) { return driver->IsComplete(); }),
                        list.end());
                }
                if (!entry->second.empty()) {
                    ++entry;
                    continue;
                }
                auto& offsets = drivers.offsets[category];
                offsets.erase(std::remove(offsets.begin(), offsets.end(), entry->first), offsets.end());
                entry = byOffset.erase(entry);
            }
        }
    }
}

void CDRFilterParserThread::Retire()
{
    // Holds the highest physical end among the drivers retired in this call, or stays kNone if
    // none is.
    m_retiredEnd = kNone;
    for (auto& typed : m_driverCache) {
        for (int category = 0; category < kTestFileSystemDrvIndexCount; ++category) {
            for (auto& entry : typed.second.byOffset[category]) {
                auto& list = entry.second;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [this](const CDRRefPtr<IDRFileSystemDrv>& driver) {
                                              unsigned long long start = 0;
                                              unsigned long long end = 0;
                                              driver->GetPhysicalMaxMin(start, end);
                                              // A driver is retired when its physical end lies
                                              // below the merge low-water mark, and a driver whose
                                              // end is 0 is kept. For example, with a mark of
                                              // 8192, an end of 4096 is retired and an end of 8192
                                              // is kept.
                                              if (end == 0 || end >= m_mergeLowWater) return false;
                                              m_retiredEnd = m_retiredEnd == kNone ? end : std::max(m_retiredEnd, end);
                                              return true;
                                          }),
                           list.end());
            }
        }
    }
    DropCompleteDrivers();
    // Boot nodes below the mark are retired by the scan as well.
    if (m_scan) m_scan->RetireBootNodes(m_mergeLowWater);
    // Groups are checked only if some driver was retired.
    if (m_retiredEnd != kNone) RetireGroups();
}

void CDRFilterParserThread::RetireGroups()
{
    for (auto typed = m_nodeCache.begin(); typed != m_nodeCache.end();) {
        NodeChains& chains = typed->second;
        for (std::unique_ptr<tagLIDRFILENODELIST>& chain : chains) {
            if (!chain) continue;
            auto& groups = chain->groups;
            groups.erase(std::remove_if(groups.begin(), groups.end(),
                                        [this](CDRRefPtr<IDRFileNodeList>& group) {
                                            // Null groups, and groups that CanTerminalList accepts
                                            // for the retired end, are dropped. Chains left empty
                                            // and types left with no chains are removed.
                                            if (group && !group->CanTerminalList(m_retiredEnd)) return false;
                                            DropGroup(group);
                                            return true;
                                        }),
                         groups.end());
        }
        chains.erase(std::remove_if(chains.begin(), chains.end(),
                                    [](const std::unique_ptr<tagLIDRFILENODELIST>& chain) {
                                        return !chain || chain->groups.empty();
                                    }),
                     chains.end());
        typed = chains.empty() ? m_nodeCache.erase(typed) : std::next(typed);
    }
}

CDRFilterParserThread* CreateFilterParserThread(CDRDeepScan* scan)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<CDRFilterParserThread*>(nullptr),
                               [&]() -> CDRFilterParserThread* {
                                   // A null scan makes no thread.
                                   if (!scan) return nullptr;
                                   CDRRefPtr<CDRFilterParserThread> thread =
                                       CDRRefPtr<CDRFilterParserThread>::Adopt(new CDRFilterParserThread(scan));
                                   // The task is started before Detach hands the creation
                                   // reference to the caller.
                                   thread->StartTask();
                                   return thread.Detach();
                               });
}

}  // namespace NORV
