/*
 * Drives CDRAdapterDeviceManager, a task that lists devices on its own thread, against
 * CScriptedDeviceManager, whose listing, refresh results, failures and pauses the test sets before
 * the task exists. The task starts its first listing (Initialize) as soon as it is made and
 * reports ready when it ends. After that, each StartTask asks for a Refresh, which the scripted
 * manager reports through the installed monitor callback. CGate lets a test hold Initialize or
 * Refresh mid-way to look at the task's list, and WaitUntil polls the task's state from the test
 * thread. The tests check what is visible during a refresh, how requests made during a refresh
 * combine, how stop, failure and release end the task, and how AddDevice and DelDevice keep
 * references.
 */
#include "ProductAdapter/CDRAdapterDeviceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdapterTestBed.h"
#include "Common/CDRReference.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "DiskImageTools.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TestClock.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

// Bound on every wait for the task's thread, kept generous so a loaded machine does not fail the
// tests.
constexpr auto kPatience = std::chrono::seconds(20);

// A gate a fake step waits at until the test opens it.
class CGate {
public:
    // Both setters change a flag under the lock and wake every waiter, so the fake step and the
    // test can each wait for the other.
    void Open()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void MarkReached()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reached = true;
        m_changed.notify_all();
    }
    // Waits without a time limit: a fake step held here stays until the test opens the gate or the
    // process ends.
    void WaitOpen()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_open; });
    }
    // Returns false if the step was not reached within kPatience, letting the test fail instead of
    // hanging.
    bool WaitReached()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kPatience, [&] { return m_reached; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_reached = false;
};

// A device manager whose listing the test steers. Like the engine's, it
// tells a new monitor callback of every listed device, and a refresh tells
// it only of devices not listed before; a refresh sees the disks plugged in
// when it begins, not those plugged in while it runs.
class CScriptedDeviceManager final : public IDRDeviceManager, public CDRReference {
public:
    // Devices already known to the manager; a newly installed callback is told of each.
    std::vector<CDRRefPtr<IDRDevice>> listed;
    // Devices the next Refresh will add; Refresh takes all of them at its start.
    std::vector<CDRRefPtr<IDRDevice>> foundByRefresh;
    int initializeResult = 0;
    // When set, Initialize keeps polling the cancel callback and then fails; initializeResult is
    // ignored in that case.
    bool initializeUntilCancelled = false;
    CGate* initializeGate = nullptr;
    CGate* refreshGate = nullptr;
    std::atomic<int> refreshes{0};

    void* GetInterface(const char* name) override
    {
        return FindInterface(name, static_cast<CDRReference*>(this), this);
    }
    // The gate is checked before the cancel loop, so a test can hold the first listing and then
    // release it into either path. The loop polls every millisecond while cancel returns true and
    // ends with -1 once it returns false.
    int Initialize(IDRUnknown* caller, DRCancelCallback cancel) override
    {
        if (initializeGate) {
            initializeGate->MarkReached();
            initializeGate->WaitOpen();
        }
        while (initializeUntilCancelled && cancel(caller, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (initializeUntilCancelled) return -1;
        return initializeResult;
    }
    // Replays every listed device into the new callback under the lock, so a callback sees the
    // current list even if installed after it was built.
    int InstallDeviceMonitorCallbck(IDRDeviceMonitorCallback* callback) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_callback = callback;
        if (callback)
            for (const CDRRefPtr<IDRDevice>& device : listed) callback->AddDevice(device.Get());
        return 0;
    }
    int CreateDeviceByImage(const char*, IDRDevice*&) override { return -1; }
    IDRScanner* GetScanner(IDRDevice*) override { return nullptr; }
    int Refresh(IDRUnknown*, DRCancelCallback) override
    {
        // Counted first, so a refresh held at its gate is already counted.
        ++refreshes;
        std::vector<CDRRefPtr<IDRDevice>> found;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The swap takes the pending devices before the gate, so a device plugged in while
            // this refresh waits stays pending for the next one. The lock is not held across the
            // gate, so PlugIn does not block on a held refresh.
            found.swap(foundByRefresh);
        }
        if (refreshGate) {
            refreshGate->MarkReached();
            refreshGate->WaitOpen();
        }
        std::lock_guard<std::mutex> hold(m_lock);
        // Each new device is both added to the list and reported through the callback, so a later
        // reinstall also replays it.
        for (const CDRRefPtr<IDRDevice>& device : found) {
            listed.push_back(device);
            if (m_callback) m_callback->AddDevice(device.Get());
        }
        return 0;
    }
    // A disk plugged in while the task runs: the next refresh to begin finds it.
    void PlugIn(const CDRRefPtr<IDRDevice>& device)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        foundByRefresh.push_back(device);
    }
    IDRDevice* GetLogicDevice(int) override { return nullptr; }

private:
    std::mutex m_lock;
    IDRDeviceMonitorCallback* m_callback = nullptr;
};

CDRRefPtr<IDRDevice> NamedDevice(const std::string& name)
{
    // CreateDevice's result is adopted, so the returned pointer holds the only reference the test
    // keeps.
    return CDRRefPtr<IDRDevice>::Adopt(CreateDevice(name.c_str(), kOpenImageFile));
}

struct tagTaskUnderTest {
    // Kept raw so tests can steer the manager after the task has taken it; valid only while the
    // task is alive.
    CScriptedDeviceManager* manager;  // owned by the task
    CDRRefPtr<CDRAdapterDeviceManager> task;
};

// The script runs before the task is constructed, because construction starts the first listing on
// the task's thread and Initialize may read these fields at once.
tagTaskUnderTest MakeTask(const std::function<void(CScriptedDeviceManager&)>& script = {})
{
    auto* manager = new CScriptedDeviceManager();
    if (script) script(*manager);
    return {manager, CDRRefPtr<CDRAdapterDeviceManager>::Adopt(new CDRAdapterDeviceManager(manager))};
}

std::vector<IDRDevice*> Listed(CDRAdapterDeviceManager& task)
{
    std::vector<IDRDevice*> devices;
    for (int i = 0; i < task.GetDeviceNum(); ++i) {
        // GetDevice hands back a reference the caller adopts; it is dropped at the end of each
        // iteration, and the raw pointer stays valid only because the test still holds each
        // device.
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(task.GetDevice(i));
        devices.push_back(device.Get());
    }
    return devices;
}

// Assumes the task recorded an exception; called only once the task has failed.
std::string ThreadMessage(CDRAdapterDeviceManager& task) { return task.GetThreadException()->GetExceptionMsg(); }

}  // namespace

TEST(AdapterDeviceTask, FirstListingFillsTheListAndTheTaskThenWaits)
{
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img"), b = NamedDevice("b.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) { m.listed = {a, b}; });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    EXPECT_EQ(Listed(*t.task), (std::vector<IDRDevice*>{a.Get(), b.Get()}));
    EXPECT_EQ(t.task->GetDevice(2), nullptr);
    EXPECT_EQ(t.task->GetDevice(-1), nullptr);
    EXPECT_EQ(t.task->GetState(), kTaskRunning);
    // The first listing uses Initialize only; no Refresh runs until a StartTask asks for one.
    EXPECT_EQ(t.manager->refreshes.load(), 0);
}

TEST(AdapterDeviceTask, RefreshKeepsTheKnownDevicesAndAddsTheNewOnes)
{
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img"), b = NamedDevice("b.img"), c = NamedDevice("c.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) {
        m.listed = {a, b};
        m.foundByRefresh = {c};
    });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    t.task->StartTask();
    ASSERT_TRUE(WaitUntil([&] { return t.task->GetDeviceNum() == 3; }));
    EXPECT_EQ(Listed(*t.task), (std::vector<IDRDevice*>{a.Get(), b.Get(), c.Get()}));
    EXPECT_EQ(t.manager->refreshes.load(), 1);
}

TEST(AdapterDeviceTask, ListIsHiddenWhileARefreshRuns)
{
    CGate gate;
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) {
        m.listed = {a};
        m.refreshGate = &gate;
    });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    t.task->StartTask();
    ASSERT_TRUE(gate.WaitReached());
    // While the refresh is held at its gate, the task shows an empty list and no device at index
    // 0.
    EXPECT_EQ(t.task->GetDeviceNum(), 0);
    EXPECT_EQ(t.task->GetDevice(0), nullptr);
    // Two requests made while the refresh runs lead to one more refresh, not two, so the count
    // ends at 2.
    t.task->StartTask();
    t.task->StartTask();
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return t.task->GetDeviceNum() == 1; }));
    // Leaves time for any extra refresh to start before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(t.manager->refreshes.load(), 2) << "requests during a refresh ask for one more, together";
}

// As the drive page asks: a listing asked while a refresh runs waits for
// one that begins after the ask, and so holds a disk plugged in meanwhile.
TEST(AdapterDeviceTask, AListingAskedDuringARefreshHoldsADiskPluggedInSinceItBegan)
{
    CGate gate;
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img"), plugged = NamedDevice("plugged.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) {
        m.listed = {a};
        m.refreshGate = &gate;
    });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    t.task->StartTask();
    ASSERT_TRUE(gate.WaitReached());
    // Plugged in after the held refresh took its pending devices, so only a refresh begun after
    // the next StartTask can find it.
    t.manager->PlugIn(plugged);
    t.task->StartTask();
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    EXPECT_EQ(Listed(*t.task), (std::vector<IDRDevice*>{a.Get(), plugged.Get()}));
}

// As the drive page reads: once the task says ready the list is whole, at
// whatever moment of a refresh's end the reader looks.
TEST(AdapterDeviceTask, AListingReadOnceReadyIsNeverEmpty)
{
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) { m.listed = {a}; });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    for (int listing = 0; listing < 20000; ++listing) {
        // Each listing has its own patience: a loaded machine slows them all.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        t.task->StartTask();
        // Spins: the moment right after the task turns ready is the one looked at.
        while (!t.task->IsReady()) ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "listing " << listing;
        ASSERT_EQ(t.task->GetDeviceNum(), 1) << "listing " << listing;
    }
}

TEST(AdapterDeviceTask, StartDuringTheFirstListingAsksForNoRefresh)
{
    CGate gate;
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) { m.initializeGate = &gate; });
    ASSERT_TRUE(gate.WaitReached());
    // A start during the first listing asks for no refresh, which the count of 0 at the end
    // confirms.
    t.task->StartTask();
    EXPECT_EQ(t.task->GetDeviceNum(), 0) << "hidden while the first listing runs";
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(t.manager->refreshes.load(), 0);
}

TEST(AdapterDeviceTask, FailedOrCancelledFirstListingEndsTheTaskAsFailed)
{
    struct Case {
        const char* why;
        bool untilCancelled;
        int result;
        const char* message;
    };
    const Case kCases[] = {
        {"stopped during the listing", true, 0, "User cancel task"},
        {"the manager fails", false, -1, "DeviceManager initialize failed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRDevice> a = NamedDevice("a.img");
        tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) {
            m.listed = {a};
            m.initializeUntilCancelled = c.untilCancelled;
            m.initializeResult = c.result;
        });
        // Stopping makes the task's cancel callback return false, which ends the scripted
        // Initialize loop with -1 and gives the cancel message.
        if (c.untilCancelled) t.task->StopTask();
        ASSERT_TRUE(t.task->Wait(kTarskInfinite));
        EXPECT_EQ(t.task->GetState(), kTaskFailed);
        EXPECT_EQ(ThreadMessage(*t.task), c.message);
        EXPECT_EQ(t.task->GetDeviceNum(), 0);
    }
}

TEST(AdapterDeviceTask, StopAfterTheListingDoesNotEndTheLoop)
{
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img");
    tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) { m.listed = {a}; });
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    // Once the first listing is done, a stop only changes the state: the next StartTask still
    // refreshes, and Wait(0) shows the thread has not ended.
    t.task->StopTask();
    EXPECT_EQ(t.task->GetState(), kTaskStopRequested);
    t.task->StartTask();
    ASSERT_TRUE(WaitUntil([&] { return t.manager->refreshes.load() == 1 && t.task->GetDeviceNum() == 1; }));
    EXPECT_FALSE(t.task->Wait(0)) << "only a forced exit ends the task";
}

TEST(AdapterDeviceTask, IdleTaskUsesNoProcessor)
{
    tagTaskUnderTest t = MakeTask();
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    // Process CPU time over 400 ms of idling must stay under 0.1 s, so the waiting task blocks
    // instead of spinning.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.1) << "the loop sleeps between requests";
}

TEST(AdapterDeviceTask, ReleaseEndsTheTaskWhereverItWaits)
{
    struct Case {
        const char* why;
        bool duringListing;
    };
    const Case kCases[] = {{"waiting for requests", false}, {"during the first listing", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTaskUnderTest t = MakeTask([&](CScriptedDeviceManager& m) { m.initializeUntilCancelled = c.duringListing; });
        if (!c.duringListing) {
            ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
        }
        const auto start = std::chrono::steady_clock::now();
        // Dropping the test's last reference must end the thread within 5 s, whether it waits for
        // requests or sits in the cancel loop of the first listing.
        t.task = nullptr;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(AdapterDeviceTask, AdapterGoingAwayCancelsTheFirstListing)
{
    auto* manager = new CScriptedDeviceManager();
    manager->initializeUntilCancelled = true;
    // The adapter is given the manager; its device task is taken with an extra reference that the
    // test keeps past the adapter.
    CDRRefPtr<CDRProductAdapter> adapter = CDRRefPtr<CDRProductAdapter>::Adopt(new CDRProductAdapter(manager));
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->GetTask(kTaskDevice));
    ASSERT_TRUE(task);
    const auto start = std::chrono::steady_clock::now();
    // Releasing the adapter must cancel the first listing even though the task is still
    // referenced, so Wait(0) then reports it ended.
    adapter = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(task->Wait(0)) << "ended although the test still holds it";
}

TEST(AdapterDeviceTask, MonitorCallbackAddsAndRemovesDevices)
{
    CDRRefPtr<IDRDevice> a = NamedDevice("a.img"), b = NamedDevice("b.img"), stranger = NamedDevice("x.img");
    tagTaskUnderTest t = MakeTask();
    ASSERT_TRUE(WaitUntil([&] { return t.task->IsReady(); }));
    // Baseline reference count, so each entry's reference can be counted apart from the test's
    // own.
    const int aReferences = dynamic_cast<IDRReference*>(a.Get())->GetCount();
    // Null is ignored, and a device added twice gets two entries and two references.
    t.task->AddDevice(nullptr);
    t.task->AddDevice(a.Get());
    t.task->AddDevice(b.Get());
    t.task->AddDevice(a.Get());
    EXPECT_EQ(dynamic_cast<IDRReference*>(a.Get())->GetCount(), aReferences + 2) << "one reference per entry";
    // Removing a device that is not listed, or null, changes nothing.
    t.task->DelDevice(stranger.Get());
    t.task->DelDevice(nullptr);
    EXPECT_EQ(Listed(*t.task), (std::vector<IDRDevice*>{a.Get(), b.Get(), a.Get()}));
    // Only the first matching entry is removed, and one reference goes with it.
    t.task->DelDevice(a.Get());
    EXPECT_EQ(Listed(*t.task), (std::vector<IDRDevice*>{b.Get(), a.Get()})) << "the first entry goes";
    EXPECT_EQ(dynamic_cast<IDRReference*>(a.Get())->GetCount(), aReferences + 1);
    // Clearing releases every remaining reference, bringing the count back to the baseline.
    EXPECT_EQ(t.task->ClearDevices(), 0);
    EXPECT_EQ(t.task->GetDeviceNum(), 0);
    EXPECT_EQ(dynamic_cast<IDRReference*>(a.Get())->GetCount(), aReferences);
}

TEST(AdapterDeviceTask, NamedQuestionsAnswerNothing)
{
    tagTaskUnderTest t = MakeTask();
    for (const char* name : {"IDRTaskCtrlInterface", "IDRUnknownInterface", "IDRReferenceInterface", "x"})
        EXPECT_EQ(t.task->GetInterface(name), nullptr) << name;
    EXPECT_EQ(t.task->WriteParameter("x", "y", 1), 1);
    EXPECT_EQ(t.task->ReadParameter("x", nullptr), nullptr);
    EXPECT_EQ(t.task->GetDataPtr("x"), nullptr);
    // Given no task, the static initialize callback answers false.
    EXPECT_FALSE(CDRAdapterDeviceManager::DeviceInitializeCallback(nullptr, 0)) << "not a device task";
}

TEST(AdapterDeviceTask, NoManagerNoTask)
{
    try {
        // Construction without a manager throws CBaseException with the bad-pointer code instead
        // of making a task.
        CDRAdapterDeviceManager task(nullptr);
        ADD_FAILURE() << "made without a manager";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.GetCode(), TarskBased::kErrBadPointer);
    }
}

TEST(AdapterDeviceTask, ListsTheImagesOfTheEnvironmentAndRefreshes)
{
    CTestFolder folder;
    const std::string first = folder.File("first.img"), second = folder.File("second.img");
    ASSERT_TRUE(MakeFileSystemImage(first, "fat32", 40 * 1024 * 1024, "FIRST"));
    ASSERT_TRUE(MakeSparseFile(second, 8 * 1024 * 1024));
    // System() reads the image list from the environment when called. The variable is set only
    // around that call and then put back or removed, so other tests see the environment as it was.
    const char* saved = std::getenv("TOLVAREC_DISK_IMAGES");
    const std::string previous = saved ? saved : "";
    setenv("TOLVAREC_DISK_IMAGES", (first + ":" + second).c_str(), 1);
    diskarb::CatalogRoots roots = diskarb::CatalogRoots::System();
    if (saved)
        setenv("TOLVAREC_DISK_IMAGES", previous.c_str(), 1);
    else
        unsetenv("TOLVAREC_DISK_IMAGES");
    // Only the images: the machine's own disks stay out of the test.
    roots.sysfs = folder.File("sys");
    roots.dev = folder.File("dev");
    roots.udevData = folder.File("udev");
    roots.mountInfo = folder.File("mountinfo");
    const auto source = [roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); };

    CDRRefPtr<CDRProductAdapter> adapter =
        CDRRefPtr<CDRProductAdapter>::Adopt(new CDRProductAdapter(new CDRDeviceManager(source)));
    // The second pass starts the task again, which refreshes; the count must stay at 2, so a
    // refresh does not list the images twice.
    for (int listing = 0; listing < 2; ++listing) {
        SCOPED_TRACE(listing == 0 ? "first listing" : "after a refresh");
        CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->StartTask(nullptr, 0, kTaskDevice));
        ASSERT_TRUE(task);
        ASSERT_TRUE(WaitUntil([&] { return adapter->GetDeviceTask().GetDeviceNum() == 2; }));
        for (int i = 0; i < 2; ++i) {
            CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter->GetDeviceFromIndex(i, false));
            EXPECT_TRUE(device) << i;
        }
        EXPECT_EQ(adapter->GetDeviceFromIndex(2, false), nullptr);
    }
}
