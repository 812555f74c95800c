/*
 * Drives CDRFilterParserThread against a deep scan over a 4 MiB zero-filled memory disk. The disk
 * uses a file-system type registered only here, and that type's test function records every mode
 * it is called with and returns the driver a test chooses. tagFilterBed builds the device, raw
 * disk, data manager, task, scan and filter thread in that order. It then registers the type and
 * points g_testFunction at its own record. Tests feed carved nodes through Carve or through
 * hand-made chains, then call the filter's cache-merging entry points. They Stop the thread and
 * count how often fake drivers were offered nodes, rebuilt and ended.
 */
#include "Scaner/CDRFilterParserThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FakeCarvedNode.h"
#include "FakeFileSystemDrv.h"
#include "MemoryDevice.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "Scaner/IDRScanner.h"

using namespace NORV;

namespace {

// All bits set. It is passed as the end bound to GroupFileNode and as both bounds to
// CreateFileNodeList.
constexpr unsigned long long kNone = ~0ull;
// 4 << 20 bytes is 4 MiB, which is 8192 sectors of 512 bytes for the raw disk and the drivers'
// default range.
constexpr unsigned long long kDiskBytes = 4ull << 20;
// A file-system type of these tests only, with a test function they install.
constexpr int kTestType = 0x7E57;
// Mode that tagFilterBed::Driver gives every fake driver. It is a plain number, so it is cast to
// eFileSystemDrvMode at the call.
constexpr int kTakingMode = 0x4;

// Task control whose Execute returns 0 at once; it is only passed as the IDRTaskCtrl of the scan
// and of the fake drivers.
class CProgressTask : public CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

// What the installed test function saw and answers.
struct tagTestFunction {
    // Taken both by TestFunction on the filter's thread and by Modes on the test thread.
    std::mutex lock;
    // One entry per call of TestFunction, in call order; the tests compare the whole sequence.
    std::vector<int> modes;
    // Driver handed out on every call. While it is empty, TestFunction answers null.
    CDRRefPtr<IDRFileSystemDrv> answer;
    // Asked to stop from inside the pass, at the second test.
    CDRFilterParserThread* stopAtSecond = nullptr;

    // Returns a copy made under the lock, so the test can read the modes while the filter's thread
    // may still append to them.
    std::vector<int> Modes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return modes;
    }
};
// Global because the registered function is a plain function pointer with no context argument. A
// bed sets it last in its constructor and clears it in its destructor after the thread has
// stopped.
tagTestFunction* g_testFunction = nullptr;

// Registered as the test function of kTestType. It records the mode and returns a reference to
// answer. When stopAtSecond is set, it calls StopTask on the second call while still holding the
// lock, so the stop lands inside the running pass.
IDRFileSystemDrv* TestFunction(IDRFileNodeList*, IDRFileSystemDrv*, IDRDevice*, IDRDataManager*, IDRTaskCtrl*, int mode)
{
    // With no bed alive, every call answers null and nothing is recorded.
    if (!g_testFunction) return nullptr;
    std::lock_guard<std::mutex> hold(g_testFunction->lock);
    g_testFunction->modes.push_back(mode);
    // The size equals 2 on exactly one call, so the stop is asked for once even if more tests
    // follow.
    if (g_testFunction->stopAtSecond && g_testFunction->modes.size() == 2) g_testFunction->stopAtSecond->StopTask();
    return CDRRefPtr<IDRFileSystemDrv>(g_testFunction->answer).Detach();
}

// Creation function registered for the type. It returns null for every input; the tests build
// drivers themselves through MakeFakeDriver.
IDRFileSystemDrv* CreateNothing(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*, unsigned long long, unsigned long long)
{
    return nullptr;
}

// A scan over a raw disk of the test type, not running, and its filter thread.
struct tagFilterBed {
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(kDiskBytes));
    CDRRefPtr<IDRFileSystem> disk;
    CDRRefPtr<IDRDataManager> data;
    CDRRefPtr<CProgressTask> task = CDRRefPtr<CProgressTask>::Adopt(new CProgressTask());
    CDRRefPtr<CDRDeepScan> scan;
    CDRRefPtr<CDRFilterParserThread> filter;
    tagTestFunction testFunction;

    // Order matters: the disk and data manager need the device, the scan needs the disk, data and
    // task, and the filter needs the scan. Registration and the global pointer come last, once
    // everything TestFunction could meet exists.
    tagFilterBed()
    {
        // Raw file system of kTestType from sector 0 spanning kDiskBytes / 512 = 8192 sectors.
        disk = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemRaw(kTestType, device.Get(), nullptr, 0, kDiskBytes / 512, 0, nullptr, 0));
        data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        IDRTaskCtrl* control = task.Get();
        // The scan is never started; the tests only use its driver cache and the filter built on
        // it.
        scan = CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(disk.Get(), data.Get(), control, kScanTypeFull));
        filter = CDRRefPtr<CDRFilterParserThread>::Adopt(CreateFilterParserThread(scan.Get()));
        CDRRefPtr<IDRFileSystemDrvMgr> registry = CDRRefPtr<IDRFileSystemDrvMgr>::Adopt(GetFileSystemDrvMgr());
        registry->RegisterFileSystem(kTestType, &CreateNothing, &TestFunction);
        g_testFunction = &testFunction;
    }
    // Stops first, so a pass still running on the filter's thread calls TestFunction while this
    // bed's record is alive; only then is the global cleared.
    ~tagFilterBed()
    {
        Stop();
        g_testFunction = nullptr;
    }
    // Polls every 10 ms until the thread reports finished or failed. There is no time limit, so a
    // thread that never reaches either state keeps the test waiting.
    void Stop()
    {
        filter->StopTask();
        while (filter->GetState() != kTaskFinished && filter->GetState() != kTaskFailed) filter->Wait(10);
    }
    // A driver over `volume`, the whole disk when none is given.
    CDRRefPtr<CFakeFileSystemDrv> Driver(unsigned long long start, unsigned long long end,
                                         IDRFileSystem* volume = nullptr)
    {
        CDRRefPtr<CFakeFileSystemDrv> driver = MakeFakeDriver(volume ? volume : disk.Get(), data.Get(), task.Get());
        driver->SetRange(start, end);
        driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(kTakingMode));
        return driver;
    }
    // A node of the test type that has ended, grouped as the parser thread does.
    CDRRefPtr<CFakeCarvedNode> Carve(unsigned long long position)
    {
        tagFakeNodeShape shape;
        shape.position = position;
        shape.fileSystemType = kTestType;
        shape.minDistance = 4096;
        CDRRefPtr<CFakeCarvedNode> node = MakeFakeNode(shape);
        CDRRefPtr<IDRFileNodeList> group =
            CDRRefPtr<IDRFileNodeList>::Adopt(filter->GroupFileNode(node.Get(), 0, kNone));
        // GroupFileNode may return no group, and then nothing is marked ready.
        if (group) group->AddReadyNodeNum(1);
        return node;
    }
};

// The wait is 1000 ms unless a pass took more than 1000 ms, when it becomes 5000 ms. Traced: 5900
// − 5000 = 900 gives 1000, 1000 gives 1000, 1001 gives 5000, 55000 is still 5000, and an end
// before the start gives 1000.
TEST(CDRFilterParserThreadTest, WaitsLongerOnlyAfterAPassOfMoreThanASecond)
{
    struct tagCase {
        const char* why;
        unsigned long long start;
        unsigned long long end;
        unsigned expected;
    };
    const tagCase cases[] = {
        {"900 ms", 5000, 5900, 1000},
        {"exactly a second", 5000, 6000, 1000},
        {"a millisecond more", 5000, 6001, 5000},
        {"a long pass is capped", 5000, 60000, 5000},
        {"the clock went backwards", 5000, 4000, 1000},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CDRFilterParserThread::NextWaitMs(c.start, c.end), c.expected);
    }
}

// A chain of groups of one node each; `ready` says which nodes' parsers ended.
std::unique_ptr<tagLIDRFILENODELIST> Chain(std::vector<CDRRefPtr<CFakeCarvedNode>>& keep,
                                           const std::vector<unsigned long long>& positions,
                                           const std::vector<bool>& ready)
{
    // Each position becomes its own group holding one node. The chain's bounds widen through
    // std::min and std::max from whatever tagLIDRFILENODELIST starts with.
    auto chain = std::make_unique<tagLIDRFILENODELIST>();
    for (size_t i = 0; i < positions.size(); ++i) {
        tagFakeNodeShape shape;
        shape.position = positions[i];
        shape.fileSystemType = kTestType;
        // keep holds every node, so the nodes outlive the groups that point at them.
        keep.push_back(MakeFakeNode(shape));
        CDRRefPtr<IDRFileNodeList> group = CDRRefPtr<IDRFileNodeList>::Adopt(CreateFileNodeList(kNone, kNone));
        group->InsertNode(nullptr, keep.back().Get(), false);
        // Marks the node's parser as ended, as Carve does through AddReadyNodeNum.
        if (ready[i]) group->AddReadyNodeNum(1);
        chain->groups.push_back(group);
        chain->minPosition = std::min(chain->minPosition, positions[i]);
        chain->maxPosition = std::max(chain->maxPosition, positions[i]);
    }
    return chain;
}

// Two chains are moved at carving position 1 MiB. The first chain has groups at 4096 (ready) and
// 8192 (not ready), and the second chain at 65536 is ready. Neither moves until the 8192 group is
// marked. A later chain at 2 MiB lies past 1 MiB and stays.
TEST(CDRFilterParserThreadTest, AChainWaitsForAllItsGroupsAndLaterChainsWaitWithIt)
{
    tagFilterBed bed;
    std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
    NodeCache first;
    first[kTestType].push_back(Chain(nodes, {4096, 8192}, {true, false}));
    first[kTestType].push_back(Chain(nodes, {65536}, {true}));
    // The second argument is how far carving has got; chains beyond it are not moved.
    bed.filter->GroupFileNodeList1stTo2ndCache(first, 1ull << 20);
    ASSERT_EQ(first[kTestType].size(), 2u) << "the second group is not ready: both chains stay";
    EXPECT_EQ(first[kTestType][1]->groups.size(), 1u);
    first[kTestType][0]->groups[1]->AddReadyNodeNum(1);
    bed.filter->GroupFileNodeList1stTo2ndCache(first, 1ull << 20);
    EXPECT_TRUE(first[kTestType].empty()) << "both chains move once every group is ready";

    // 2 << 20 is 2 MiB, past the 1 MiB position given below.
    first[kTestType].push_back(Chain(nodes, {2ull << 20}, {true}));
    bed.filter->GroupFileNodeList1stTo2ndCache(first, 1ull << 20);
    EXPECT_EQ(first[kTestType].size(), 1u) << "carving has not passed the group yet";
    // Frees the chain still in the cache while nodes, which its groups point at, is still alive.
    ClearNodeCache(first);
}

// A driver cached for the whole disk, then an immediate stop with nothing merged: the final pass
// must still rebuild and end it exactly once.
TEST(CDRFilterParserThreadTest, AStopWithoutNewDataStillFinishesEveryDriver)
{
    tagFilterBed bed;
    CDRRefPtr<CFakeFileSystemDrv> driver = bed.Driver(0, kDiskBytes);
    bed.scan->AddCacheMapVecFSDrv(kTestType, 0, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition, driver.Get());
    bed.Stop();
    EXPECT_EQ(driver->Rebuilds(), 1);
    EXPECT_EQ(driver->EndRebuilds(), 1);
}

TEST(CDRFilterParserThreadTest, AGroupTestedIntoANewVolumeHasItFiledAndRebuilt)
{
    // Runs once with the stop after the pass and once with TestFunction asking for the stop during
    // the second test.
    for (const bool stopInsideThePass : {false, true}) {
        SCOPED_TRACE(stopInsideThePass ? "the stop arrives in the middle of a pass" : "the stop follows the pass");
        tagFilterBed bed;
        CDRRefPtr<CFakeFileSystemDrv> found = bed.Driver(0, kDiskBytes);
        found->SetAnswer(1);  // keeps the nodes: the group stays for later tests
        bed.testFunction.answer = found;
        if (stopInsideThePass) bed.testFunction.stopAtSecond = bed.filter.Get();
        std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
        // 69632 − 65536 = 4096, equal to the minDistance Carve sets.
        for (unsigned long long position : {65536ull, 69632ull}) nodes.push_back(bed.Carve(position));
        // Item count before the merge, so the check below counts only records this pass added.
        const long long filed = bed.data->GetItemCount();
        bed.filter->MergeFirstCaches(*bed.scan, 1ull << 20);
        // Waits at most 300 × 10 ms = 3 s for two calls of TestFunction. Carrying on after the
        // limit leaves the expectations below to report the failure.
        for (int i = 0; i < 300 && bed.testFunction.Modes().size() < 2; ++i) bed.filter->Wait(10);
        bed.Stop();
        // The two unknown-category modes, in the order the filter is expected to try them.
        const std::vector<int> unknownModes = {GetFileSystemDrvMode(TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault),
                                               GetFileSystemDrvMode(TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault)};
        EXPECT_EQ(bed.testFunction.Modes(), unknownModes) << "both unknown tests, once each";
        EXPECT_GT(bed.data->GetItemCount(), filed) << "the new volume's root record is filed";
        EXPECT_EQ(found->Offered(), 2) << "each node once: the second test finds the volume known";
        EXPECT_EQ(found->Rebuilds(), 1) << "the new volume is rebuilt by the final pass only";
        EXPECT_EQ(found->EndRebuilds(), 1);
    }
}

// A lost-volume test's new driver for a volume the scan knows is dropped for
// the known one: the same volume again, or a volume placed where a known one
// of its type starts with another guess at its size (a wiped table's NTFS
// volume from its MFT and from its mirror, an exFAT volume from its boot
// sector and from its folders).
TEST(CDRFilterParserThreadTest, ANewDriverOfAKnownVolumeIsDroppedForTheKnownOne)
{
    // Each case caches a known driver at start under a category, and TestFunction returns a second
    // driver over the whole disk.
    struct tagCase {
        const char* why;
        unsigned long long knownSectors;  // of the known volume's file system
        unsigned long long start;
        int category;
    };
    // The first case knows the same volume, 8192 sectors from 0. The second knows kDiskBytes /
    // 1024 = 4096 sectors starting at 4096, while the new driver spans all 8192 sectors.
    const tagCase cases[] = {
        {"the same volume", kDiskBytes / 512, 0, TEST_FILE_SYSTEM_DRV_INDEX_Letter},
        {"a larger guess where the known volume starts", kDiskBytes / 1024, 4096, TEST_FILE_SYSTEM_DRV_INDEX_Boot},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        tagFilterBed bed;
        CDRRefPtr<IDRFileSystem> volume = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemRaw(kTestType, bed.device.Get(), nullptr, 0, c.knownSectors, 0, nullptr, 0));
        CDRRefPtr<CFakeFileSystemDrv> known = bed.Driver(c.start, kDiskBytes, volume.Get());
        known->SetReady(false);  // not offered by the cascade: only the test meets it
        // Cached under the case's category at the case's start, where the new driver's volume is
        // compared with it.
        bed.scan->AddCacheMapVecFSDrv(kTestType, c.start, c.category, known.Get());
        CDRRefPtr<CFakeFileSystemDrv> found = bed.Driver(c.start, kDiskBytes);
        bed.testFunction.answer = found;
        std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
        nodes.push_back(bed.Carve(65536));
        bed.filter->MergeFirstCaches(*bed.scan, 1ull << 20);
        bed.Stop();
        EXPECT_FALSE(bed.testFunction.Modes().empty());
        EXPECT_GE(known->Offered(), 1) << "the group goes to the known driver";
        EXPECT_EQ(found->Offered(), 0);
        EXPECT_EQ(bed.data->GetItemCount(), 0) << "no second volume record";
    }
}

// HoldRebuild keeps the final rebuild blocked so the test can make calls while it runs. StopTask
// starts that final pass, and WaitRebuildStarted waits up to 10000 for it to begin.
TEST(CDRFilterParserThreadTest, CarvingGoesOnWhileAVolumeIsRebuilt)
{
    tagFilterBed bed;
    CDRRefPtr<CFakeFileSystemDrv> driver = bed.Driver(0, kDiskBytes);
    driver->HoldRebuild();
    bed.scan->AddCacheMapVecFSDrv(kTestType, 0, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition, driver.Get());
    bed.filter->StopTask();
    ASSERT_TRUE(driver->WaitRebuildStarted(10000));
    // What the parser and scan threads ask of the filter while it rebuilds.
    auto carving = std::async(std::launch::async, [&] {
        CDRRefPtr<CFakeFileSystemDrv> other = bed.Driver(0, kDiskBytes);
        bed.filter->CheckDuplicate(kTestType, 0, other.Get());
        std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
        nodes.push_back(bed.Carve(65536));
        bed.filter->MergeFirstCaches(*bed.scan, 1ull << 20);
        return true;
    });
    // Ten seconds with the rebuild still held; if the calls have not returned by then, they are
    // waiting on something the rebuild holds.
    const bool progressed = carving.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released before the check, so the async thread and the filter can finish even when the
    // expectation fails.
    driver->ReleaseRebuild();
    EXPECT_TRUE(progressed) << "a rebuild must not hold the locks carving needs";
    // Waits for the async task either way, since it uses bed, which must outlive it.
    carving.wait();
    bed.Stop();
    EXPECT_EQ(driver->EndRebuilds(), 1);
}

}  // namespace
