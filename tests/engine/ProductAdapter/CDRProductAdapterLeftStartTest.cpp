// A scan start (of a listed partition, or of one the partition search
// found) left while it builds the scanned volume on a disk that hangs (the
// page gave up on it after the bound and the user started again) takes
// nothing of the later start's once the disk answers: neither the later
// start's task and views nor the left page's trees. The start is one call
// of the source, as the engine room makes it. A read through the device's
// file handle is a call of its own and parks by itself when it is left;
// the build here is held before its first read instead, as by a reader that
// makes no call of its own, so that only the start's call is left and the
// start itself must park once the build returns.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "AdapterTestBed.h"
#include "Common/CDRDeviceCall.h"
#include "DiskImageTools.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "ImageDiskScan.h"
#include "ScopedNoAnswerBound.h"
#include "TestFolder.h"
#include "TestGate.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Short, so the held start is left at once; far past kWithin until then,
// so that a start slow to reach its volume on a busy machine is not left
// before it.
constexpr std::chrono::milliseconds kNoAnswerBound{200};
constexpr std::chrono::milliseconds kUntilHeld{600000};
// The scan start's scenes: a listed partition, and one the search found.
constexpr uint8_t kSceneListedPartition = 0;
constexpr uint8_t kSceneFoundPartition = 3;
// Far past the bound: a wait this long waited on the disk.
constexpr std::chrono::seconds kWithin{20};

// The first volume build once armed waits at the gate before it reads, then
// builds as the engine does.
struct tagHeldVolume {
    std::atomic<bool> armed{false};
    std::shared_ptr<CTestGate> gate;  // set before it is armed
    std::atomic<bool> reading{false};
    FileSystemCreateFunc engine = nullptr;
};
tagHeldVolume g_held;

IDRFileSystem* HeldCreate(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                          unsigned long long startSector, unsigned long long endSector, unsigned long long bootSector,
                          void* bootImage, int bootLength)
{
    if (g_held.armed.exchange(false)) {
        const std::shared_ptr<CTestGate> gate = g_held.gate;
        g_held.reading = true;
        gate->Pass();
    }
    return g_held.engine(type, device, partition, startSector, endSector, bootSector, bootImage, bootLength);
}

// Puts the held build in the engine's place for FAT32 while it lives.
class CHeldFat32 {
public:
    CHeldFat32() : m_registry(CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr()))
    {
        g_held.engine = m_registry->GetFileSystemCreateFunc(kFileSystemFat32);
        m_registry->RegisterFileSystem(kFileSystemFat32, &HeldCreate);
    }
    ~CHeldFat32() { m_registry->RegisterFileSystem(kFileSystemFat32, g_held.engine); }
    CHeldFat32(const CHeldFat32&) = delete;
    CHeldFat32& operator=(const CHeldFat32&) = delete;

private:
    CDRRefPtr<IDRFileSystemMgr> m_registry;
};

struct tagOpenOnExit {
    std::shared_ptr<CTestGate> gate;
    ~tagOpenOnExit() { gate->Open(); }
};

// How many threads of the process are parked for good (CDRDeviceCall).
int ParkedThreads()
{
    int parked = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* task = ::readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        parked += std::getline(comm, name) && name == "dev-parked" ? 1 : 0;
    }
    ::closedir(tasks);
    return parked;
}

// Waits for what it is given, at most kWithin.
template <typename Done>
bool WaitFor(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kWithin;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The scan start of the scene over the adapter's first disk, begun; null
// when it was refused.
CDRRefPtr<IDRTaskCtrl> StartScene(CDRProductAdapter& adapter, tagRecordingViews& views, uint8_t scene)
{
    if (scene != kSceneFoundPartition) return StartVolumeScan(adapter, views);
    const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    if (!device) return nullptr;
    CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(adapter, device.Get(), views, 0, scene);
    if (scan) scan->StartTask();
    return scan;
}

// The partition search over the adapter's first disk, ended; false when it
// found nothing.
bool SearchPartitions(CDRProductAdapter& adapter)
{
    const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    if (!device) return false;
    const CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    const auto within = std::chrono::duration_cast<std::chrono::milliseconds>(kWithin).count();
    if (!search || !search->Wait(static_cast<unsigned>(within))) return false;
    device->LockScanPartition();
    const int found = device->GetScanPartitionCount();
    device->UnlockScanPartition();
    return found > 0;
}

void ExpectLeftStartTakesNothing(uint8_t scene)
{
    CTestFolder folder;
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, 512, 1));
    ASSERT_TRUE(MakeDiskAroundVolume(disk, volume, "c"));
    const CDRRefPtr<CDRProductAdapter> adapter = MakeImageAdapter(folder, {disk});
    ASSERT_TRUE(adapter);
    if (scene == kSceneFoundPartition) ASSERT_TRUE(SearchPartitions(*adapter)) << "the search found no volume";
    const CScopedNoAnswerBound bound(kUntilHeld);
    const CHeldFat32 held;
    g_held.gate = std::make_shared<CTestGate>();
    g_held.reading = false;
    g_held.armed = true;
    // The views of the page the user left; they outlive the case, as the
    // start left behind may hold them.
    auto leftViews = std::make_shared<tagRecordingViews>();
    auto wentOn = std::make_shared<std::atomic<bool>>(false);
    const int parkedBefore = ParkedThreads();
    std::future<bool> answered = std::async(std::launch::async, [adapter, leftViews, wentOn, scene] {
        return CDRDeviceCall::RunAnswering([adapter, leftViews, wentOn, scene] {
            const CDRDeviceCall call(std::make_shared<std::atomic<bool>>(false));
            StartScene(*adapter, *leftViews, scene);
            wentOn->store(true);
        });
    });
    // However the case ends, the disk answers before the start is waited for.
    const tagOpenOnExit answers{g_held.gate};
    ASSERT_TRUE(WaitFor([] { return g_held.reading.load(); })) << "the start never read its volume";
    CDRDeviceCall::SetNoAnswerBound(kNoAnswerBound);
    ASSERT_EQ(answered.wait_for(kWithin), std::future_status::ready) << "the held start was never left";
    EXPECT_FALSE(answered.get()) << "the held start was not left";

    tagRecordingViews views;
    const tagFreeViewsOnExit freeViews{*adapter, views};
    const CDRRefPtr<IDRTaskCtrl> scan = StartScene(*adapter, views, scene);
    ASSERT_TRUE(scan) << "the later start was refused";
    ASSERT_TRUE(WaitForRebuild(*adapter));

    g_held.gate->Open();
    ASSERT_TRUE(WaitFor([&] { return ParkedThreads() > parkedBefore || wentOn->load(); }))
        << "the left start neither parked nor went on once its disk answered";
    EXPECT_FALSE(wentOn->load()) << "the left start went on past its volume";
    const CDRRefPtr<IDRTaskCtrl> stored = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->GetTask(kTaskScan));
    EXPECT_EQ(stored.Get(), scan.Get()) << "the later start's task was replaced";
    EXPECT_TRUE(leftViews->pathTree.TopItems().empty()) << "the left page's trees were filled";
}

TEST(CDRProductAdapterLeftStart, AStartLeftWhileItReadsItsVolumeTakesNothingOfALaterStart)
{
    // clang-format off
    const struct {
        const char* name;
        uint8_t scene;
    } kStarts[] = {
        {"a partition of the disk's table", kSceneListedPartition},
        {"a partition the search found", kSceneFoundPartition},
    };
    // clang-format on
    for (const auto& start : kStarts) {
        SCOPED_TRACE(start.name);
        ExpectLeftStartTakesNothing(start.scene);
    }
}

}  // namespace
