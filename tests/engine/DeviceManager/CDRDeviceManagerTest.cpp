/*
 * Exercises CDRDeviceManager with gtest: listing the disks a catalog offers, refreshing that list,
 * telling a monitor callback of additions and removals, cancelling through a callback, opening
 * image files and building scanners through swappable scanner services. Most tests build a manager
 * over a CFakeDiskCatalog, or over catalog roots whose images come from an environment variable,
 * and call Initialize or Refresh. They then compare the listed device paths or info nodes with
 * what the catalog offered. Helpers adopt each reference GetDevice hands out, so reference counts
 * stay balanced. Cancel callbacks and scanner fakes keep their state in file-scope globals, which
 * each test resets before use.
 */
#include "DeviceManager/CDRDeviceManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/CDRDevice.h"
#include "Device/CDRDeviceInUse.h"
#include "Device/DRListedMedium.h"
#include "DeviceManager/DRScannerServices.h"
#include "DiskImageTools.h"
#include "FakeDiskCatalog.h"
#include "ImageDiskScan.h"
#include "NonImageFiles.h"
#include "OpenDescriptors.h"
#include "ScopedEnv.h"
#include "SlotOverride.h"
#include "TarskBased/TarskErrors.h"
#include "diskarb/DiskCatalog.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Reads the code the last failing call left in the shared Tarsk exception record. Tests clear that
// record before the call, so a code left by an earlier call is not mistaken for a new one.
int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

CDRRefPtr<CDRDeviceManager> MakeManager()
{
    // Adopt takes over the reference the factory returns without adding one; a later test sees
    // GetCount() == 1 on a manager made this way. The static_cast assumes the factory builds a
    // CDRDeviceManager.
    return CDRRefPtr<CDRDeviceManager>::Adopt(static_cast<CDRDeviceManager*>(CreateDeviceManager()));
}

// A manager that finds the disks the catalog lists.
CDRRefPtr<CDRDeviceManager> MakeManager(CFakeDiskCatalog& catalog)
{
    // The manager is built from the catalog's Source, so each Initialize or Refresh sees whatever
    // the catalog offers at that moment. Calling Offer between calls changes what the next call
    // finds.
    return CDRRefPtr<CDRDeviceManager>::Adopt(new CDRDeviceManager(catalog.Source()));
}

// Relies on every device passed in being a CDRDevice; the path it returns is what ListedPaths and
// the monitor compare.
std::string PathOf(IDRDevice* device) { return dynamic_cast<CDRDevice*>(device)->GetDevicePathName(); }

// The path of every listed device, in list order.
std::vector<std::string> ListedPaths(CDRDeviceManager* manager)
{
    std::vector<std::string> paths;
    for (int i = 0; i < manager->GetDeviceCount(); ++i) {
        // GetDevice hands out a reference and Adopt releases it at the end of each iteration. A
        // null slot records an empty string, so the vector keeps one entry per index.
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(manager->GetDevice(i));
        paths.push_back(device ? PathOf(device.Get()) : std::string());
    }
    return paths;
}

long long Occurrences(const std::vector<std::string>& paths, const std::string& path)
{
    // Counts exact matches, so a path listed twice gives 2 here.
    return std::count(paths.begin(), paths.end(), path);
}

void ExpectNoPathTwice(const std::vector<std::string>& paths)
{
    // Each path is counted against the whole list, so a duplicated path fails once per copy, with
    // the path in the message.
    for (const std::string& path : paths) EXPECT_EQ(Occurrences(paths, path), 1) << path;
}

// The facade's side: keeps every device it is told of.
class CRecordingMonitor : public IDRDeviceMonitorCallback {
public:
    // Share adds a reference, so recorded devices stay alive after the manager drops them, and
    // AddedPaths can still read their paths.
    void AddDevice(IDRDevice* device) override { m_added.push_back(CDRRefPtr<IDRDevice>::Share(device)); }
    // Only the number of deletions is kept; tests compare it with the number of disks removed.
    void DelDevice(IDRDevice*) override { ++m_deleted; }

    std::vector<std::string> AddedPaths() const
    {
        std::vector<std::string> paths;
        for (const CDRRefPtr<IDRDevice>& device : m_added) paths.push_back(PathOf(device.Get()));
        return paths;
    }
    // Public so tests can read the deletion count directly.
    int m_deleted = 0;

private:
    std::vector<CDRRefPtr<IDRDevice>> m_added;
};

// Cancel callbacks: answer "go on" for the first g_goOnCalls calls.
std::atomic<int> g_cancelCalls{0};
// Set by CancelAfter before the manager runs, then only read by the callback.
int g_goOnCalls = 0;
// Records the caller argument, so a test can check that the manager passes its caller through
// unchanged.
std::atomic<IDRUnknown*> g_cancelCaller{nullptr};

bool GoOnForAWhile(IDRUnknown* caller, int)
{
    g_cancelCaller = caller;
    // fetch_add returns the count before the increment. With g_goOnCalls = 2, calls 0 and 1 return
    // true (go on) and call 2 returns false (cancel).
    return g_cancelCalls.fetch_add(1) < g_goOnCalls;
}

DRCancelCallback CancelAfter(int goOnCalls)
{
    // All three globals are reset before the pointer is handed out, so each use starts counting
    // from zero. Because a plain function pointer is returned, only one cancel budget can be
    // active at a time.
    g_cancelCalls = 0;
    g_goOnCalls = goOnCalls;
    g_cancelCaller = nullptr;
    return &GoOnForAWhile;
}

// A machine whose catalog lists three small disks: one GPT, one MBR, one
// without a table (and so without any identifier).
class ImageMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four images are made, but SetUp offers only three; m_blank2 is held back so tests can
        // offer it later as a newly appearing disk.
        m_gpt = m_dir.File("gpt.img");
        m_mbr = m_dir.File("mbr.img");
        m_blank = m_dir.File("blank.img");
        m_blank2 = m_dir.File("blank2.img");
        ASSERT_TRUE(MakeSparseFile(m_gpt, 4 * kMiB));
        ASSERT_TRUE(PartitionImage(m_gpt, "label: gpt\nstart=2048, size=4096\n"));
        ASSERT_TRUE(MakeSparseFile(m_mbr, 4 * kMiB));
        ASSERT_TRUE(PartitionImage(m_mbr, "label: dos\nlabel-id: 0x0BADF00D\nstart=2048, size=4096, type=83\n"));
        ASSERT_TRUE(MakeSparseFile(m_blank, 4 * kMiB));
        ASSERT_TRUE(MakeSparseFile(m_blank2, 4 * kMiB));
        // Offer replaces the whole list, so later Offer calls must name every disk they want to
        // remain.
        m_catalog->Offer({m_gpt, m_mbr, m_blank});
    }

    std::vector<std::string> ImageDiskNames() const
    {
        // Returned in offer order; DiskNameOf gives the name the manager lists each image under.
        return {m_catalog->DiskNameOf(m_gpt), m_catalog->DiskNameOf(m_mbr), m_catalog->DiskNameOf(m_blank)};
    }
    CDRRefPtr<CDRDeviceManager> MakeMachineManager() { return MakeManager(*m_catalog); }

    void ExpectEachImageDiskOnce(CDRDeviceManager* manager)
    {
        const std::vector<std::string> paths = ListedPaths(manager);
        for (const std::string& name : ImageDiskNames()) {
            // An empty name means the catalog does not list that image. The assert stops before an
            // empty string is counted.
            ASSERT_FALSE(name.empty());
            EXPECT_EQ(Occurrences(paths, name), 1) << name;
        }
        // Also catches duplicates among disks that are not one of the three images.
        ExpectNoPathTwice(paths);
    }

    CTestFolder m_dir;
    std::shared_ptr<CFakeDiskCatalog> m_catalog = CFakeDiskCatalog::Make();
    std::string m_gpt, m_mbr, m_blank, m_blank2;
};

TEST_F(ImageMachine, InitializeListsEveryDiskOnce)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    // Initialize with no caller and no cancel callback must succeed on the three offered disks.
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    ExpectEachImageDiskOnce(manager.Get());
    for (int i = 0; i < manager->GetDeviceCount(); ++i) {
        CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(manager->GetDevice(i));
        tagDevice_Information record{};
        EXPECT_TRUE(device->GetDeviceInfoStruct(&record)) << "only devices whose open finished are listed";
        EXPECT_GE(device->GetPartitionCount(), 1);
    }
    EXPECT_EQ(manager->GetDeviceCount(), 3);
    // An index equal to the count, and -1, are both outside the list and give null rather than a
    // device.
    EXPECT_EQ(manager->GetDevice(manager->GetDeviceCount()), nullptr);
    EXPECT_EQ(manager->GetDevice(-1), nullptr);

    // A second Initialize on a filled list must not list any disk twice.
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    ExpectEachImageDiskOnce(manager.Get());
}

TEST_F(ImageMachine, RefreshAddsOnlyDisksNotListedYetAndTellsOfThem)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    const int listed = manager->GetDeviceCount();
    CRecordingMonitor monitor;
    // Installing the callback replays every listed device as AddDevice in list order, so the
    // monitor starts with listed entries.
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(&monitor), 0);
    EXPECT_EQ(monitor.AddedPaths(), ListedPaths(manager.Get())) << "told of every listed device, in order";

    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    // A refresh over the same three disks must call AddDevice for nothing.
    EXPECT_EQ(manager->GetDeviceCount(), listed) << "an unchanged machine adds nothing";
    EXPECT_EQ(static_cast<int>(monitor.AddedPaths().size()), listed);

    // A second disk without identifiers looks like the first to IsSameDevice.
    m_catalog->Offer({m_gpt, m_mbr, m_blank, m_blank2});
    // Read after the Offer, since only an offered image has a disk name.
    const std::string added = m_catalog->DiskNameOf(m_blank2);
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    // blank2 is all zeros like blank, but it must still be added as a distinct disk: three listed
    // plus one gives four.
    EXPECT_EQ(manager->GetDeviceCount(), listed + 1);
    EXPECT_EQ(Occurrences(ListedPaths(manager.Get()), added), 1);
    ASSERT_EQ(static_cast<int>(monitor.AddedPaths().size()), listed + 1);
    EXPECT_EQ(monitor.AddedPaths().back(), added);
    ExpectEachImageDiskOnce(manager.Get());
    // No disk left the catalog, so DelDevice must not have been called.
    EXPECT_EQ(monitor.m_deleted, 0);
}

// Disks whose open does not answer while the disks are listed (it waits in
// the kernel behind another program's last close) are listed without
// waiting, as disks that did not answer, none of them held open; listed
// again once their opens answer, they are disks like any other.
TEST_F(ImageMachine, DisksWhoseOpenDoesNotAnswerAreListedAsNotAnswering)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    // Both passes run on one manager. The second Initialize, with opens answering, must turn the
    // devices listed as unanswered into ordinary ones.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "opens held" : "opens answer");
        for (const std::string& image : {m_gpt, m_mbr, m_blank}) m_catalog->HoldOpens(image, held);
        ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
        ExpectEachImageDiskOnce(manager.Get());
        for (int i = 0; i < manager->GetDeviceCount(); ++i) {
            CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(manager->GetDevice(i));
            // WasListedUnanswered must match whether the opens were held in this pass.
            EXPECT_EQ(WasListedUnanswered(device.Get()), held) << PathOf(device.Get());
        }
        for (const std::string& image : {m_gpt, m_mbr, m_blank})
            EXPECT_EQ(DescriptorsOn(FileIdentityOf(image)), 0) << image;
    }
}

// A disk that appears before the listed ones shifts their numbers (as an
// attached loop device does): each disk is still listed once.
TEST_F(ImageMachine, RefreshAfterTheNumbersShiftListsEachDiskOnce)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    ASSERT_EQ(manager->GetDeviceCount(), 3);
    // The image each listed device opened, as its open task names the disk.
    auto listedImages = [&manager] {
        std::vector<std::string> images;
        for (int i = 0; i < manager->GetDeviceCount(); ++i) {
            CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(manager->GetDevice(i));
            int length = 0;
            // kDeviceInfoNode names the image the device's open used; the returned text is read
            // with its length rather than up to a terminator.
            const char* node = device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoNode, length);
            images.push_back(node ? std::string(node, static_cast<size_t>(length)) : std::string());
        }
        // Sorted because renumbering may change list order; only the set of images is compared.
        std::sort(images.begin(), images.end());
        return images;
    };
    std::vector<std::string> all = {m_gpt, m_mbr, m_blank, m_blank2};
    std::sort(all.begin(), all.end());
    // blank2 is offered first, so the names of the three listed disks shift by one in this
    // snapshot.
    m_catalog->Offer({m_blank2, m_gpt, m_mbr, m_blank});
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    EXPECT_EQ(listedImages(), all) << "the new disk is added, in the place of none";
    m_catalog->Offer({m_gpt, m_mbr, m_blank});
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    // blank2 leaves the expected set, matching the catalog that no longer offers it.
    all.erase(std::find(all.begin(), all.end(), m_blank2));
    EXPECT_EQ(listedImages(), all) << "the numbers shift back: the disk gone leaves, nothing is added";
}

TEST_F(ImageMachine, RemovedCallbackIsToldNothing)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    CRecordingMonitor monitor;
    // Clearing the callback when none is installed still returns 0.
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(nullptr), 0);
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(&monitor), 0);
    const size_t told = monitor.AddedPaths().size();
    // After removal, the refresh that adds blank2 must not reach the monitor.
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(nullptr), 0);
    m_catalog->Offer({m_gpt, m_mbr, m_blank, m_blank2});
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    EXPECT_EQ(monitor.AddedPaths().size(), told);
}

TEST_F(ImageMachine, CancelFromTheFirstCallbackListsNothing)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    // This device exists only to be passed as the caller; the test checks that the callback
    // receives this exact pointer.
    CDRRefPtr<IDRDevice> caller = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("caller", kOpenImageFile));
    GetTarskException()->Clear();
    // CancelAfter(0) makes the very first callback return false. Initialize then returns -1,
    // records kErrGeneral with the message "User cancel task", and lists no device.
    EXPECT_EQ(manager->Initialize(caller.Get(), CancelAfter(0)), -1);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
    EXPECT_STREQ(GetTarskException()->GetExceptionMsg(), "User cancel task");
    EXPECT_EQ(g_cancelCaller.load(), caller.Get());
    EXPECT_EQ(manager->GetDeviceCount(), 0);

    // An uncancelled Initialize on the same manager still succeeds after the cancelled one.
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    const std::vector<std::string> listed = ListedPaths(manager.Get());
    GetTarskException()->Clear();
    EXPECT_EQ(manager->Refresh(nullptr, CancelAfter(0)), -1);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
    // A Refresh cancelled at its first check leaves the earlier list exactly as it was.
    EXPECT_EQ(ListedPaths(manager.Get()), listed);
}

TEST_F(ImageMachine, CancelWhileOpensRunLeavesNothingTwice)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    // Two tests before the search, one per disk while the opens start, one polling pass.
    EXPECT_EQ(manager->Initialize(nullptr, CancelAfter(2 + 3 + 1)), -1);
    // A cancelled Initialize lists nothing, even if some opens had already finished.
    EXPECT_EQ(manager->GetDeviceCount(), 0);
    // Opens seen finished before the cancel are adopted by the next success.
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    ExpectEachImageDiskOnce(manager.Get());

    // Refresh gets 3 + 1 = 4 go-ons, so its fifth cancel check stops it.
    EXPECT_EQ(manager->Refresh(nullptr, CancelAfter(3 + 1)), -1);
    // A successful refresh after the cancelled one must leave each disk listed once.
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    ExpectEachImageDiskOnce(manager.Get());
}

// A facade that asks the manager about its list while being told of a device:
// the manager's lock is held then, and must let its own thread in again.
class CAskingMonitor : public IDRDeviceMonitorCallback {
public:
    explicit CAskingMonitor(CDRDeviceManager* manager) : m_manager(manager) {}
    void AddDevice(IDRDevice* device) override
    {
        bool listed = false;
        for (int i = 0; i < m_manager->GetDeviceCount(); ++i) {
            // Compares pointers. The adopted temporary releases its reference at the end of each
            // expression.
            listed = listed || CDRRefPtr<IDRDevice>::Adopt(m_manager->GetDevice(i)).Get() == device;
        }
        m_toldListed.push_back(listed);
    }
    void DelDevice(IDRDevice*) override {}

    std::vector<bool> m_toldListed;

private:
    CDRDeviceManager* m_manager;
};

TEST_F(ImageMachine, MonitorCallbackMayAskTheManagerAboutItsList)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    CAskingMonitor monitor(manager.Get());
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(&monitor), 0);
    m_catalog->Offer({m_gpt, m_mbr, m_blank, m_blank2});
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    // The replay at install gives three entries and the refresh adds one for blank2, so there are
    // as many entries as devices listed (4).
    ASSERT_EQ(static_cast<int>(monitor.m_toldListed.size()), manager->GetDeviceCount());
    for (bool listed : monitor.m_toldListed) {
        EXPECT_TRUE(listed) << "a device is listed before the callback hears of it";
    }
    // Cleared here because monitor is declared after manager and is destroyed first, while manager
    // still holds its pointer.
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(nullptr), 0);
}

TEST_F(ImageMachine, RefreshesOnSeveralThreadsListEachDiskOnce)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeMachineManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    const int listed = manager->GetDeviceCount();
    CRecordingMonitor monitor;
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(&monitor), 0);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Three threads each refresh twice over an unchanged catalog, while a fourth reads the list at
    // the same time.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                if (manager->Refresh(nullptr, nullptr) != 0) ++failures;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            // Refreshes over the same disks must never make the list look shorter to a concurrent
            // reader.
            if (manager->GetDeviceCount() < listed) ++failures;
            // The result is discarded; Adopt releases the reference at once, exercising GetDevice
            // while refreshes run.
            CDRRefPtr<IDRDevice>::Adopt(manager->GetDevice(0));
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(manager->GetDeviceCount(), listed);
    // The replay at install already told of every disk, so six refreshes must add no AddDevice
    // calls.
    EXPECT_EQ(static_cast<int>(monitor.AddedPaths().size()), listed) << "no disk was told twice";
    ExpectEachImageDiskOnce(manager.Get());
}

// Images listed as the machine lists TOLVAREC_DISK_IMAGES, each snapshot
// opening them again; a mark at 3 MiB tells one file from another.
class ListedImages : public ::testing::Test {
protected:
    // Lies inside each 4 MiB image; the one byte written there differs per image.
    static constexpr uint64_t kMarkAt = 3 * kMiB;

    void SetUp() override
    {
        // CScopedEnv restores these variables and TOLVAREC_DISK_IMAGES when the fixture ends.
        m_env.Set("SUDO_UID", nullptr);
        m_env.Set("PKEXEC_UID", nullptr);
        m_first = MakeImage("first.img", 'A');
        m_second = MakeImage("second.img", 'B');
        ASSERT_FALSE(m_first.empty());
        ASSERT_FALSE(m_second.empty());
        // Colon-separated list of the two images the machine's catalog is to list.
        m_env.Set("TOLVAREC_DISK_IMAGES", (m_first + ":" + m_second).c_str());
    }

    std::string MakeImage(const std::string& name, uint8_t mark)
    {
        const std::string image = m_dir.File(name);
        // Any failing step returns an empty string, which callers assert against.
        if (!MakeSparseFile(image, 4 * kMiB) ||
            !PartitionImage(image, "label: dos\nstart=2048, size=4096, type=83\n") ||
            !WriteFileBytes(image, kMarkAt, {mark}))
            return std::string();
        return image;
    }

    // The machine's catalogs, with no disk of its own.
    CDRRefPtr<CDRDeviceManager> MakeListingManager()
    {
        // Roots under m_dir with no disks of their own. The lambda builds a fresh catalog for each
        // snapshot, taking only the images root from the system roots, so file changes between
        // snapshots are seen.
        const diskarb::CatalogRoots empty = ImageCatalogRoots(m_dir, {});
        return CDRRefPtr<CDRDeviceManager>::Adopt(new CDRDeviceManager([empty] {
            diskarb::CatalogRoots roots = empty;
            roots.images = diskarb::CatalogRoots::System().images;
            return std::make_shared<const diskarb::CDiskCatalog>(roots);
        }));
    }

    // The listed device that reads image, with one reference; null when none does.
    static CDRRefPtr<IDRDevice> DeviceOf(CDRDeviceManager& manager, const std::string& image)
    {
        for (int i = 0; i < manager.GetDeviceCount(); ++i) {
            CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(manager.GetDevice(i));
            int length = 0;
            // A null device or a missing node is skipped rather than read.
            const char* node = device ? device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoNode, length) : nullptr;
            // Returns the adopted reference, so the caller holds exactly one.
            if (node && std::string(node, static_cast<size_t>(length)) == image) return device;
        }
        return nullptr;
    }

    // The mark the device reads, 0 when the read fails.
    static uint8_t MarkRead(IDRDevice& device)
    {
        // When no reader holds the device, the handle or the read fails and 0 is returned; 0 never
        // collides with a mark, since marks are letters.
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device.GetFileHandle());
        uint8_t mark = 0;
        if (!handle || handle->Read(static_cast<long long>(kMarkAt), &mark, 1) != 1) return 0;
        return mark;
    }

    static long long SizeOf(IDRDevice& device)
    {
        long long size = 0;
        // The return value is ignored, so size stays 0 if the read fails.
        device.GetDeviceInfo()->ReadInfoByType(kDeviceInfoSizeBytes, kBasicInfoInt64, &size, sizeof(size));
        return size;
    }

    CScopedEnv m_env;
    CTestFolder m_dir;
    std::string m_first, m_second;
};

// A listed image nobody reads is not held open; a reader (a scan, its
// results, a search) holds it, through a rename and a removal, until it ends.
TEST_F(ListedImages, OnlyAReaderHoldsAnImageOpen)
{
    // The identity is taken before the rename and unlink, so DescriptorsOn can still find the file
    // after its name is gone.
    const tagFileIdentity file = FileIdentityOf(m_first);
    CDRRefPtr<CDRDeviceManager> manager = MakeListingManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    CDRRefPtr<IDRDevice> device = DeviceOf(*manager, m_first);
    ASSERT_TRUE(device);
    EXPECT_EQ(DescriptorsOn(file), 0) << "listed, measured and let go";
    {
        // The scan holds the image open for the rest of this block; its destructor ends the hold.
        const CDRDeviceInUse scan(device.Get());
        ASSERT_TRUE(scan.IsHeld());
        EXPECT_EQ(DescriptorsOn(file), 1);
        const std::string renamed = m_dir.File("renamed.img");
        // Renaming while held must not disturb reads through the open descriptor.
        ASSERT_EQ(::rename(m_first.c_str(), renamed.c_str()), 0);
        EXPECT_EQ(MarkRead(*device), 'A');
        ASSERT_EQ(::unlink(renamed.c_str()), 0);
        EXPECT_EQ(MarkRead(*device), 'A') << "the scan reads on through its descriptor";
        EXPECT_EQ(DescriptorsOn(file), 1);
    }
    EXPECT_EQ(DescriptorsOn(file), 0) << "the last reader's end closes it";
    // With the hold ended, the device no longer reads; MarkRead gives 0.
    EXPECT_EQ(MarkRead(*device), 0);
}

// A file put in place of a listed one after the listing is not read instead
// of it: a reader of the listing is refused.
TEST_F(ListedImages, AFileSwappedInAfterTheListingIsNotRead)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeListingManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    CDRRefPtr<IDRDevice> device = DeviceOf(*manager, m_first);
    ASSERT_TRUE(device);
    const std::string swapped = MakeImage("swapped.img", 'S');
    ASSERT_FALSE(swapped.empty());
    // The new file takes m_first's name but is a different file, so holding the listed device is
    // refused and its reads give 0.
    ASSERT_EQ(::rename(swapped.c_str(), m_first.c_str()), 0);
    const CDRDeviceInUse scan(device.Get());
    EXPECT_FALSE(scan.IsHeld());
    EXPECT_EQ(MarkRead(*device), 0);
}

// A disk attached right after the listing's snapshot numbers the listed ones
// anew in every later snapshot (loop devices come before images): each listed
// disk is still opened as the disk it was listed as, and none goes missing.
TEST_F(ListedImages, ADiskAttachedBetweenTheListingAndTheOpensShiftsNothing)
{
    const std::string attached = MakeImage("attached.img", 'C');
    ASSERT_FALSE(attached.empty());
    const diskarb::CatalogRoots listing = ImageCatalogRoots(m_dir, {m_first, m_second});
    const diskarb::CatalogRoots later = ImageCatalogRoots(m_dir, {attached, m_first, m_second});
    // Shared so the lambda's copies all count into one value. Snapshot 0 is the listing; every
    // later snapshot has attached first, shifting the others.
    auto snapshots = std::make_shared<std::atomic<int>>(0);
    CDRRefPtr<CDRDeviceManager> manager =
        CDRRefPtr<CDRDeviceManager>::Adopt(new CDRDeviceManager([listing, later, snapshots] {
            return std::make_shared<const diskarb::CDiskCatalog>(snapshots->fetch_add(1) == 0 ? listing : later);
        }));
    // Refresh without an Initialize lists the disks from the first snapshot.
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    EXPECT_EQ(manager->GetDeviceCount(), 2);
    EXPECT_FALSE(DeviceOf(*manager, attached)) << "not in the listing";
    for (const auto& [image, mark] : {std::pair{m_first, 'A'}, std::pair{m_second, 'B'}}) {
        SCOPED_TRACE(image);
        CDRRefPtr<IDRDevice> device = DeviceOf(*manager, image);
        ASSERT_TRUE(device);
        const CDRDeviceInUse scan(device.Get());
        ASSERT_TRUE(scan.IsHeld());
        // Reading 'A' for first and 'B' for second shows each device opened its own file despite
        // the renumbered snapshot.
        EXPECT_EQ(MarkRead(*device), mark);
    }
    EXPECT_GT(snapshots->load(), 1) << "the reads found their disks in a renumbered snapshot";
}

// A refresh lists the images as they are now: a removed one leaves (and the
// monitor hears of it), one that grew or shrank shows its new size.
TEST_F(ListedImages, ARefreshDropsARemovedImageAndMeasuresTheOthersAgain)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeListingManager();
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    ASSERT_EQ(manager->GetDeviceCount(), 2);
    CRecordingMonitor monitor;
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(&monitor), 0);
    // The second image grows to 6 MiB, then shrinks to 5 MiB, and each refresh must report the new
    // size.
    for (const uint64_t size : {6 * kMiB, 5 * kMiB}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(::truncate(m_second.c_str(), static_cast<off_t>(size)), 0);
        ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
        CDRRefPtr<IDRDevice> second = DeviceOf(*manager, m_second);
        ASSERT_TRUE(second);
        EXPECT_EQ(SizeOf(*second), static_cast<long long>(size));
    }
    ASSERT_EQ(::unlink(m_first.c_str()), 0);
    // stderr is captured and discarded, keeping messages about the removed image out of the test
    // output.
    testing::internal::CaptureStderr();
    ASSERT_EQ(manager->Refresh(nullptr, nullptr), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager->GetDeviceCount(), 1);
    EXPECT_FALSE(DeviceOf(*manager, m_first));
    EXPECT_TRUE(DeviceOf(*manager, m_second));
    // Exactly one DelDevice, for the removed first image.
    EXPECT_EQ(monitor.m_deleted, 1);
    // The two AddDevice calls come from the replay at install; size changes add no further calls.
    EXPECT_EQ(monitor.AddedPaths().size(), 2u) << "the disks still listed are not told of again";
    ASSERT_EQ(manager->InstallDeviceMonitorCallbck(nullptr), 0);
}

// Machines with many loop devices (one per installed package) list more than
// 32 disks; every one is listed, in the catalog's order.
TEST(DeviceManagerDisks, EveryDiskTheCatalogListsIsListed)
{
    // More than 32 disks, so any fixed table of 32 would fail this test.
    constexpr int kDisks = 40;
    CTestFolder dir;
    std::vector<std::string> images;
    for (int i = 0; i < kDisks; ++i) {
        images.push_back(dir.File(std::to_string(i) + ".img"));
        ASSERT_TRUE(MakeSparseFile(images.back(), kMiB));
    }
    std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make(images);
    CDRRefPtr<CDRDeviceManager> manager = MakeManager(*catalog);
    ASSERT_EQ(manager->Initialize(nullptr, nullptr), 0);
    std::vector<std::string> listed = ListedPaths(manager.Get());
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    // The catalog's whole-disk names, prefixed with /dev/, are the paths the manager is expected
    // to list.
    for (const std::string& name : catalog->ListWholeDisks()) expected.push_back("/dev/" + name);
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted first, so this compares which disks are listed, not their order.
    EXPECT_EQ(listed, expected);
}

TEST(DeviceManager, LogicDeviceSlotsAreEmpty)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    // Indexes on both sides of 0 and of 1024 all give null.
    for (int index : {-1, 0, 1023, 1024}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(manager->GetLogicDevice(index), nullptr);
    }
}

TEST(DeviceManager, AnswersItsInterfacesByName)
{
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    IDRDeviceManager* side = manager.Get();
    EXPECT_EQ(manager->GetInterface("IDRUnknownInterface"), side);
    EXPECT_EQ(manager->GetInterface("IDRDeviceManagerInterface"), side);
    EXPECT_EQ(manager->GetInterface("IDRReferenceInterface"), static_cast<IDRReference*>(manager.Get()));
    EXPECT_EQ(manager->GetInterface("IDRDeviceInterface"), nullptr);
    // Still 1 after three matching GetInterface calls, so GetInterface returns its pointers
    // without adding references.
    EXPECT_EQ(manager->GetCount(), 1);
}

TEST(DeviceManagerImage, FileThatIsNoImageAddsNothing)
{
    CTestFolder dir;
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    // Each case gives a path that is not an image, why it is not one, and the error its open must
    // report.
    for (const tagNonImage& c : MakeNonImages(dir)) {
        SCOPED_TRACE(c.why);
        GetTarskException()->Clear();
        IDRDevice* device = nullptr;
        EXPECT_EQ(manager->CreateDeviceByImage(c.path.c_str(), device), -1);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(RecordedCode(), c.error) << "the open's reason reaches the caller";
        // The recorded message must name the path that failed.
        EXPECT_NE(std::string(GetTarskException()->GetExceptionMsg()).find(c.path), std::string::npos);
        // A failed open lists nothing.
        EXPECT_EQ(manager->GetDeviceCount(), 0);
    }
    IDRDevice* device = nullptr;
    // A null path is refused with kErrBadPointer.
    EXPECT_EQ(manager->CreateDeviceByImage(nullptr, device), -1);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrBadPointer);
}

TEST(DeviceManagerImage, ReadableImageIsListedOnceAndNotTold)
{
    CTestFolder dir;
    const std::string image = dir.File("card.img");
    // 10000000 bytes is not a whole number of MiB; the size read back must match it exactly.
    ASSERT_TRUE(MakeSparseFile(image, 10000000));
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    CRecordingMonitor monitor;
    manager->InstallDeviceMonitorCallbck(&monitor);

    IDRDevice* made = nullptr;
    ASSERT_EQ(manager->CreateDeviceByImage(image.c_str(), made), 0);
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(made);
    ASSERT_TRUE(device);
    EXPECT_EQ(PathOf(device.Get()), image);
    EXPECT_EQ(ListedPaths(manager.Get()), std::vector<std::string>{image});
    // The caller holds one reference and the manager's list holds the other.
    EXPECT_EQ(dynamic_cast<IDRReference*>(device.Get())->GetCount(), 2) << "the caller's and the list's";
    // A device created from an image is listed, but AddDevice is not called for it.
    EXPECT_TRUE(monitor.AddedPaths().empty());
    long long size = 0;
    device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoSizeBytes, kBasicInfoInt64, &size, sizeof(size));
    EXPECT_EQ(size, 10000000);
}

// The scanning subsystem, faked: opaque objects and a log of the calls.
struct tagScannerLog {
    int managers = 0;
    int created = 0;
    int added = 0;
    int released = 0;
    bool giveManager = true;
    bool giveScanner = true;
};
tagScannerLog g_scanning;
// Only the addresses are used, as opaque handles; the fakes never read through them.
int g_managerObject, g_scannerObject;

IDRScannerMgr* FakeGetScannerMgr()
{
    ++g_scanning.managers;
    return g_scanning.giveManager ? reinterpret_cast<IDRScannerMgr*>(&g_managerObject) : nullptr;
}
IDRScanner* FakeCreateScanner(IDRUnknown*)
{
    ++g_scanning.created;
    return g_scanning.giveScanner ? reinterpret_cast<IDRScanner*>(&g_scannerObject) : nullptr;
}
void FakeAddScanner(IDRScannerMgr* manager, IDRScanner* scanner)
{
    // Counts a hand-over only when both exact fake objects are passed, so a wrong pair shows as
    // added == 0.
    if (manager == reinterpret_cast<IDRScannerMgr*>(&g_managerObject) &&
        scanner == reinterpret_cast<IDRScanner*>(&g_scannerObject)) {
        ++g_scanning.added;
    }
}
void FakeReleaseScannerMgr(IDRScannerMgr*) { ++g_scanning.released; }

// Installs the given services for one test and puts back the engine's.
struct ScannerServicesScope : CSlotOverride<tagScannerServices> {
    // CSlotOverride installs services through SetScannerServices and puts back what
    // GetScannerServices returned when the scope ends.
    explicit ScannerServicesScope(const tagScannerServices& services)
        : CSlotOverride(&GetScannerServices, &SetScannerServices, services)
    {
    }
};

TEST(DeviceManagerScanner, WithoutScanningInstalledNoScannerIsMade)
{
    // Empty services, with every function pointer null.
    ScannerServicesScope none({});
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("disk.img", kOpenImageFile));
    EXPECT_EQ(manager->GetScanner(nullptr), nullptr);
    GetTarskException()->Clear();
    EXPECT_EQ(manager->GetScanner(device.Get()), nullptr);
    // With a device but no services, GetScanner fails with kErrGeneral.
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
}

TEST(DeviceManagerScanner, ScannerIsMadeAndHandedToTheScannerManager)
{
    ScannerServicesScope scanning({&FakeGetScannerMgr, &FakeCreateScanner, &FakeAddScanner, &FakeReleaseScannerMgr});
    CDRRefPtr<CDRDeviceManager> manager = MakeManager();
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("disk.img", kOpenImageFile));
    struct Case {
        const char* why;
        bool giveManager, giveScanner;
        bool expectScanner;
        tagScannerLog expected;  // managers, created, added, released
    };
    // Take "no scanner": the manager is obtained and released, creation is tried, and nothing is
    // handed over, giving {1, 1, 0, 1}.
    const Case kCases[] = {
        {"both made", true, true, true, {1, 1, 1, 1}},
        {"no scanner manager: nothing created", false, true, false, {1, 0, 0, 0}},
        {"no scanner: nothing handed over", true, false, false, {1, 1, 0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Reset per case so the counts reflect this call alone.
        g_scanning = {};
        g_scanning.giveManager = c.giveManager;
        g_scanning.giveScanner = c.giveScanner;
        IDRScanner* scanner = manager->GetScanner(device.Get());
        EXPECT_EQ(scanner != nullptr, c.expectScanner);
        EXPECT_EQ(g_scanning.managers, c.expected.managers);
        EXPECT_EQ(g_scanning.created, c.expected.created);
        EXPECT_EQ(g_scanning.added, c.expected.added);
        EXPECT_EQ(g_scanning.released, c.expected.released);
    }
    g_scanning = {};
    EXPECT_EQ(manager->GetScanner(nullptr), nullptr);
    // A null device returns before the scanner manager is ever asked for.
    EXPECT_EQ(g_scanning.managers, 0);
}

}  // namespace
