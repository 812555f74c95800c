/*
 * Exercises the scan driver against drives made from disk image files, a recording task and a fake
 * scanner, checking what it lists, what choosing a drive sets, how task states travel each way,
 * and what it answers without an adapter. The drive fixture builds one three-volume MBR disk and a
 * blank image once per suite, then gives each test a fresh driver over them. A drive is chosen in
 * a fixed order: OnChooseButton picks the scan mode, GetDrives fills a recording list, a row is
 * selected, and UpdateFunctionStep from page 1 to page 2 takes it. Task state tests swap the
 * rename task's factory for CRecordingTask, so each requested state shows up as a recorded call
 * and each engine state the test sets can be read back through the driver.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "AdapterTestBed.h"
#include "Common/CDRDeviceCall.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "DiskImageTools.h"
#include "FakeAdapterScanning.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecordingListCtrl.h"
#include "ScanDriverTestBed.h"
#include "ScopedNoAnswerBound.h"
#include "TarskBased/TarskTime.h"
#include "TaskKindOverride.h"
#include "diskarb/IDiskCatalog.h"
#include "productadaptermac/DRScanDriverTables.h"

using namespace NORV;

namespace {

// Used both to size the images and to state the byte sizes the driver reports back.
constexpr uint64_t kMiB = 1024 * 1024;

// An MBR disk: FAT32 "CARD" (40 MiB), exFAT without a label (8 MiB), NTFS "Data" (8 MiB).
bool MakeThreeVolumeDisk(const CTestFolder& folder, const std::string& disk)
{
    // All four images live in the suite's folder; each volume is built separately and then copied
    // into the disk at its partition's byte offset.
    const std::string fat = folder.File("fat.img"), exfat = folder.File("exfat.img"), ntfs = folder.File("ntfs.img");
    // The chain stops at the first failing step. Offsets are in 512-byte sectors: FAT32 at 2048
    // for 81920 sectors (40 MiB), the exFAT volume at 83968 (2048 + 81920) for 16384 sectors (8
    // MiB), NTFS at 100352 (83968 + 16384), ending at 116736, inside the disk's 131072 sectors.
    // Both 8 MiB entries carry type 7, so the table alone does not tell exFAT from NTFS.
    return MakeFat32Image(fat, 40 * kMiB, 512, 1) && RunTool({"fatlabel", fat, "CARD"}) &&
           MakeFileSystemImage(exfat, "exfat", 8 * kMiB, "") && MakeFileSystemImage(ntfs, "ntfs", 8 * kMiB, "Data") &&
           MakeSparseFile(disk, 64 * kMiB) &&
           PartitionImage(disk,
                          "label: dos\nstart=2048, size=81920, type=c\nstart=83968, size=16384, type=7\n"
                          "start=100352, size=16384, type=7\n") &&
           SpliceFile(fat, disk, 2048 * 512) && SpliceFile(exfat, disk, 83968ull * 512) &&
           SpliceFile(ntfs, disk, 100352ull * 512);
}

// Two drives: the three-volume disk (device 0) and a blank image (device 1).
class ScanDriverDrivesTest : public ::testing::Test {
protected:
    // Runs once for the suite. On any failure it clears s_disk, so every SetUp's assertion fails
    // and no test runs against half-built images.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_disk = s_folder->File("disk.img");
        s_blank = s_folder->File("blank.img");
        if (!MakeThreeVolumeDisk(*s_folder, s_disk) || !MakeSparseFile(s_blank, 4 * kMiB)) s_disk.clear();
    }
    static void TearDownTestSuite()
    {
        // Frees the folder made in SetUpTestSuite; the pointer is reset so nothing refers to it
        // afterwards.
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_disk.empty());
        // A fresh driver per test, so a chosen device, partition index or task does not carry over
        // from one test to the next.
        m_driver = MakeImageDriver(*s_folder, {s_disk, s_blank});
    }
    void TearDown() override
    {
        // Both lists are emptied through the driver before driver and lists go, because their rows
        // carry data the driver attached.
        m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        m_driver->DeleteAllListItems(&m_second, 0, kListTypeFiles);
    }

    // Lists the drives in a scan mode; the row texts.
    std::vector<std::string> List(int mode)
    {
        // Clearing first keeps rows of an earlier mode out of this listing.
        m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        // The mode has to be set before listing, since which drives are admitted depends on it.
        m_driver->OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(mode));
        // With no cancel callback the call waits for the listing to finish; 0 means it succeeded.
        EXPECT_EQ(m_driver->GetDrives(&m_list, nullptr, nullptr), 0);
        return m_list.Column(0);
    }
    // Linear search on the first column; the first match wins and -1 means no row has that text.
    int RowOf(const std::string& text) const
    {
        for (size_t i = 0; i < m_list.Rows().size(); ++i)
            if (m_list.Rows()[i].columns[0] == text) return static_cast<int>(i);
        return -1;
    }
    // The row's drive key: partition index in the high 32 bits, device index in the low ones.
    // `row` has to be a valid index.
    uint64_t KeyOf(int row) const { return static_cast<const tagLIST_ROW_DATA*>(m_list.Rows()[row].data)->third; }
    // Lists the drives of the first scan mode into `drives` and chooses the FAT32 volume.
    static bool ChooseCard(CDataRecoveryScanDriver& driver, CRecordingListCtrl& drives)
    {
        // Static so it can drive a driver other than the fixture's. Mode 0 lists volumes only, and
        // a step from page 1 to page 2 answers 1 when the selected drive was taken; every failure
        // returns false so callers can assert on it.
        driver.OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(0));
        if (driver.GetDrives(&drives, nullptr, nullptr) != 0) return false;
        const std::vector<std::string> rows = drives.Column(0);
        const auto card = std::find(rows.begin(), rows.end(), "(FAT32)CARD");
        if (card == rows.end()) return false;
        drives.SetSelectedItem(static_cast<int>(card - rows.begin()));
        return driver.UpdateFunctionStep(1, 2, &drives, nullptr, nullptr, nullptr, nullptr) == 1;
    }

    // Shared by every test of the suite; made in SetUpTestSuite, freed in TearDownTestSuite.
    static CTestFolder* s_folder;
    // Path of the three-volume disk; left empty when building the images failed.
    static std::string s_disk;
    static std::string s_blank;
    std::unique_ptr<CDataRecoveryScanDriver> m_driver;
    CRecordingListCtrl m_list;
    // The second list, which lost-partition mode and the partition search read from or fill.
    CRecordingListCtrl m_second;
};
CTestFolder* ScanDriverDrivesTest::s_folder = nullptr;
std::string ScanDriverDrivesTest::s_disk;
std::string ScanDriverDrivesTest::s_blank;

// Mode 0 and 1 admit only volumes, 2 volumes and whole disks, 3 whole disks only and 4 nothing.
// The blank image holds no volume, so it only ever appears as a disk.
TEST_F(ScanDriverDrivesTest, ListsWhatEachScanModeAdmits)
{
    const struct {
        int mode;
        std::vector<std::string> rows;
    } kCases[] = {
        {0, {"(ExFat)", "(FAT32)CARD", "(NTFS)Data"}},
        {1, {"(ExFat)", "(FAT32)CARD", "(NTFS)Data"}},
        {2, {"(ExFat)", "(FAT32)CARD", "(NTFS)Data", "blank.img", "disk.img"}},
        {3, {"blank.img", "disk.img"}},
        {4, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        // Devices come in the order the device task met them.
        std::vector<std::string> rows = List(c.mode);
        // Rows are sorted because their order follows the order the devices were met, which the
        // test does not fix.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
    }
    // Keys and sizes of the deep-scan rows: partition index high, device index low.
    List(2);
    ASSERT_GE(RowOf("disk.img"), 0);
    // The blank image's index is taken as the other of 0 and 1, which holds because the driver was
    // given exactly two images.
    const uint64_t disk = KeyOf(RowOf("disk.img")), blank = disk == 0 ? 1 : 0;
    const struct {
        const char* row;
        uint64_t key;
        const char* size;
    } kRows[] = {{"disk.img", disk, "64.00 MB"},
                 {"(FAT32)CARD", 1ull << 32 | disk, "40.00 MB"},
                 {"(NTFS)Data", 3ull << 32 | disk, "8.00 MB"},
                 {"blank.img", blank, "4.00 MB"}};
    for (const auto& r : kRows) {
        SCOPED_TRACE(r.row);
        const int row = RowOf(r.row);
        ASSERT_GE(row, 0);
        EXPECT_EQ(KeyOf(row), r.key);
        EXPECT_EQ(m_list.Rows()[row].columns[kListColumnSize], r.size);
    }
}

// A callback returning false ends the wait after its first call; GetDrives still answers 0.
TEST_F(ScanDriverDrivesTest, ACancelOnTheFirstAskStopsWithoutWaiting)
{
    m_driver->OnChooseButton(kChooseDeep);
    int asked = 0;
    // Captureless, so it converts to the plain function pointer GetDrives takes; it counts each
    // call through the context pointer.
    auto cancel = [](void* counter) {
        ++*static_cast<int*>(counter);
        return false;
    };
    EXPECT_EQ(m_driver->GetDrives(&m_list, cancel, &asked), 0);
    EXPECT_EQ(asked, 1);
    // The caller stopped waiting, not the engine listing: a later listing
    // still offers the drives.
    std::atomic<bool> returned{false};
    // The later listing runs on its own thread so the main thread can check, within PollUntil's
    // limit, that it returns, and returns with drives.
    std::thread refresh([&] {
        CRecordingListCtrl list;
        EXPECT_EQ(m_driver->GetDrives(&list, nullptr, nullptr), 0);
        EXPECT_GT(list.GetItemCount(), 0);
        m_driver->DeleteAllListItems(&list, 0, kListTypeFiles);
        returned = true;
    });
    EXPECT_TRUE(PollUntil([&] { return returned.load(); }));
    refresh.join();
}

// A catalog source that throws stands for a disk catalog that cannot be read; GetDrives still
// answers 0, with no rows, instead of waiting on a flag that is never set.
TEST(ScanDriverDeviceTask, AListingThatFailsEndsTheWaitWithoutACallback)
{
    // The catalog cannot be read: the device task's thread ends without
    // setting its finished flag.
    const diskarb::DiskCatalogSource broken = []() -> std::shared_ptr<diskarb::IDiskCatalog> {
        throw std::runtime_error("no catalog");
    };
    // The driver is built by hand around a device manager that takes the throwing source, not
    // through MakeImageDriver.
    CDataRecoveryScanDriver driver(new CDRProductAdapter(new CDRDeviceManager(broken)));
    std::atomic<bool> returned{false};
    std::thread refresh([&] {
        CRecordingListCtrl list;
        EXPECT_EQ(driver.GetDrives(&list, nullptr, nullptr), 0);
        EXPECT_EQ(list.GetItemCount(), 0);
        returned = true;
    });
    EXPECT_TRUE(PollUntil([&] { return returned.load(); }));
    refresh.join();
}

// Going from page 0 to 1 answers 0; choosing the selected FAT32 row answers 1 and sets partition
// index 1, its place in the table.
TEST_F(ScanDriverDrivesTest, ChoosingADriveSetsDeviceAndPartition)
{
    List(0);
    const int fat = RowOf("(FAT32)CARD");
    ASSERT_GE(fat, 0);
    m_list.SetSelectedItem(fat);
    EXPECT_EQ(m_driver->UpdateFunctionStep(0, 1, &m_list, nullptr, nullptr, nullptr, nullptr), 0) << "refresh begins";
    EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(m_driver->GetCurrentDevice());
    EXPECT_EQ(m_driver->GetPartitionIndex(), 1);

    // A mode page left: the device is forgotten.
    EXPECT_EQ(m_driver->UpdateFunctionStep(3, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(m_driver->GetCurrentDevice());
    EXPECT_EQ(m_driver->GetPartitionIndex(), -1);

    // No selected row names no drive: nothing is chosen, 0.
    EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, nullptr, nullptr, nullptr, nullptr), 1);
    m_list.SetSelectedItem(-1);
    // With the selection cleared the step answers 0 and leaves no device chosen, even though one
    // was chosen just before.
    EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(m_driver->GetCurrentDevice());
    EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 1)
        << "without a list it is not a drive choice";

    // Lost-partition mode takes its rows from the second list; the logical
    // device's key finds no device here.
    m_driver->OnChooseButton(kChooseLostPartition);
    // Lost-partition mode reads its selection from the second list. This row's key names neither
    // image, so the step answers 0 while the partition index reads 0.
    tagLISTNOINFOPARAM logical;
    logical.value[2] = 0xFFFF0000u;
    char text[] = "logical";
    ASSERT_EQ(m_driver->GetAdapter()->InsertListItem(kItemTypeFile, 0, text, &m_second, &logical), 0);
    m_second.SetSelectedItem(0);
    EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, &m_second, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(m_driver->GetPartitionIndex(), 0);
}

// Mode 3 lists whole disks only; here one list serves as both lists while the disk is chosen.
TEST_F(ScanDriverDrivesTest, LeavingTheScanPageListsTheWholeDisksOfALostPartitionScan)
{
    List(3);
    m_list.SetSelectedItem(RowOf("disk.img"));
    m_driver->DeleteAllListItems(&m_second, 0, kListTypeFiles);
    ASSERT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, &m_list, nullptr, nullptr, nullptr), 1);
    // Stepping back from page 2 to page 1 fills the second list with the whole disk just scanned,
    // keyed as it was listed, and drops the chosen device, so GetScanPartitions answers -1.
    EXPECT_EQ(m_driver->UpdateFunctionStep(2, 1, &m_list, &m_second, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_second.Column(0), (std::vector<std::string>{"disk.img"}));
    EXPECT_EQ(static_cast<const tagLIST_ROW_DATA*>(m_second.Rows()[0].data)->third, KeyOf(RowOf("disk.img")))
        << "the whole disk of the listed row";
    EXPECT_FALSE(m_driver->GetCurrentDevice());
    EXPECT_EQ(m_driver->GetScanPartitions(&m_second), -1) << "no device any more";
}

// The whole-disk row is listed only in mode 2, hence that mode.
TEST_F(ScanDriverDrivesTest, DescribesDriveRows)
{
    List(2);
    const int fat = RowOf("(FAT32)CARD"), exfat = RowOf("(ExFat)"), whole = RowOf("disk.img");
    ASSERT_TRUE(fat >= 0 && exfat >= 0 && whole >= 0);

    tagDiskPartitionInfo info{};
    // Both indices start at -1, so matching values show the call wrote them.
    info.deviceIndex = info.partitionIndex = -1;
    m_driver->GetDiskPartitionInfo(m_list.GetItemData(fat), &info, false);
    // For a partition the record holds both sizes: the whole disk (64 MiB) and the volume (40
    // MiB), starting at sector 2048.
    EXPECT_EQ(info.diskSize, 64 * kMiB);
    EXPECT_EQ(info.size, 40 * kMiB);
    EXPECT_EQ(info.startSector, 2048u);
    EXPECT_EQ(info.deviceIndex, DriveKeyDevice(KeyOf(fat)));
    EXPECT_EQ(info.partitionIndex, 1);
    EXPECT_EQ(info.kind, 3);
    EXPECT_STREQ(info.name, "CARD");

    tagDiskPartitionInfo unnamed{};
    m_driver->GetDiskPartitionInfo(m_list.GetItemData(exfat), &unnamed, false);
    ASSERT_NE(unnamed.identifier[0], '\0');
    // The exFAT volume has no label, so its name is its identifier, which must not be empty for
    // the check to mean anything.
    EXPECT_STREQ(unnamed.name, unnamed.identifier) << "an empty name takes the identifier";

    tagDiskPartitionInfo disk{};
    m_driver->GetDiskPartitionInfo(m_list.GetItemData(whole), &disk, false);
    EXPECT_EQ(disk.kind, 0);
    EXPECT_EQ(disk.size, 64 * kMiB);

    // volumeSerial is preset to 77 to show GetDiskInfo leaves it alone; here diskSize is the
    // volume's 40 MiB, not the disk's 64 MiB, and file system type 12 is FAT32.
    tagSCAN_DISK_INFORMATION scan{};
    scan.volumeSerial = 77;
    EXPECT_EQ(m_driver->GetDiskInfo(&m_list, fat, kChooseDeep, &scan), 0);
    EXPECT_EQ(scan.fileSystemType, 12);
    EXPECT_EQ(scan.deviceIndex, DriveKeyDevice(KeyOf(fat)));
    EXPECT_EQ(scan.diskSize, 40 * kMiB);
    EXPECT_EQ(scan.volumeSerial, 77u) << "left as the caller set it";
    EXPECT_EQ(m_driver->GetDiskInfo(&m_list, 99, kChooseDeep, &scan), -1) << "no such row";
    EXPECT_EQ(m_driver->GetDiskInfo(&m_list, fat, kChooseDeep, nullptr), -1);

    // A key without a partition leaves the record alone.
    tagLIST_ROW_DATA noPartition{0, nullptr, 0xFFFFFFFF00000000ull};
    tagDiskPartitionInfo untouched{};
    untouched.kind = 9;
    m_driver->GetDiskPartitionInfo(&noPartition, &untouched, false);
    EXPECT_EQ(untouched.kind, 9);
    EXPECT_EQ(untouched.diskSize, 0u);
    // A row that does not exist reads as media type 0.
    EXPECT_EQ(m_driver->GetDeviceMediaType(&m_list, 99), 0);
    EXPECT_EQ(m_driver->IsDeviceRemovable(&m_list, fat), 0) << "an image is not removable";
}

TEST_F(ScanDriverDrivesTest, PartitionSearchFillsTheSecondListAndDescribesWhatItFound)
{
    // A disk whose partition table lost its one entry: the FAT32 volume stays at sector 2048.
    const std::string lost = s_folder->File("lost.img");
    // An empty DOS label, then the FAT32 image copied to sector 2048: the volume's bytes remain
    // though no table entry points at them.
    ASSERT_TRUE(MakeSparseFile(lost, 48 * kMiB) && PartitionImage(lost, "label: dos\n") &&
                SpliceFile(s_folder->File("fat.img"), lost, 2048 * 512));
    // m_list still holds the old driver's rows, so it is emptied through that driver before it is
    // replaced.
    m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
    m_driver = MakeImageDriver(*s_folder, {lost});
    List(3);
    ASSERT_EQ(m_list.GetItemCount(), 1);
    m_list.SetSelectedItem(0);
    tagTreeListInfo views;
    views.pList = &m_list;
    views.pPartitionList = &m_second;
    // The device is chosen as the search starts, before its task has ended.
    m_driver->StartFindPartition(&views);
    ASSERT_TRUE(m_driver->GetCurrentDevice());
    ASSERT_TRUE(WaitForTaskEnd(*m_driver, kThreadFindPartition));
    ASSERT_EQ(m_second.GetItemCount(), 1) << "the lost volume is found";
    tagDiskPartitionInfo found{};
    m_driver->GetDiskPartitionInfo(m_second.GetItemData(0), &found, true);
    // A found partition is numbered from 0, unlike the table entry numbered 1 in the earlier
    // tests.
    EXPECT_EQ(found.partitionIndex, 0);
    EXPECT_EQ(found.size, 40 * kMiB);
    EXPECT_EQ(found.startSector, 2048u);
    EXPECT_STREQ(found.name, "CARD");
    EXPECT_EQ(m_driver->GetFoundPartitionFileSystem(m_second.GetItemData(0)), 12) << "FAT32";
    EXPECT_EQ(m_driver->GetFoundPartitionFileSystem(nullptr), -1);
    tagLIST_ROW_DATA beyond = *static_cast<tagLIST_ROW_DATA*>(m_second.GetItemData(0));
    // Adding 1 << 32 moves only the partition index; an index the search did not produce reads as
    // -1.
    beyond.third += 1ull << 32;  // the next partition index, which the search did not find
    EXPECT_EQ(m_driver->GetFoundPartitionFileSystem(&beyond), -1);

    // Without a selected row, or without the second list, nothing starts.
    m_list.SetSelectedItem(-1);
    m_driver->StartFindPartition(&views);
    views.pPartitionList = nullptr;
    m_driver->StartFindPartition(&views);
    // The earlier search has already ended, so this shows only that neither refused start left a
    // task running.
    EXPECT_EQ(m_driver->GetTaskState(kThreadFindPartition), kThreadStateNotRunning);
}

TEST(ScanDriverSingleton, OneDriverUntilItIsDeleted)
{
    // GetScanDrive hands back the same driver until DelScanDrive deletes it; the next call then
    // makes a new one.
    IDataRecoveryScanDriver* first = GetScanDrive();
    ASSERT_TRUE(first);
    EXPECT_EQ(GetScanDrive(), first);
    EXPECT_TRUE(static_cast<CDataRecoveryScanDriver*>(first)->GetAdapter());
    DelScanDrive(nullptr);
    EXPECT_EQ(GetScanDrive(), first) << "a null pointer deletes nothing";
    DelScanDrive(first);
    IDataRecoveryScanDriver* second = GetScanDrive();
    ASSERT_TRUE(second);
    // The new driver starts fresh: listing task kTaskShowTree and partition index -1. The last
    // DelScanDrive leaves no driver behind for later tests.
    EXPECT_EQ(static_cast<CDataRecoveryScanDriver*>(second)->GetCurrentListingTask(), kTaskShowTree);
    EXPECT_EQ(static_cast<CDataRecoveryScanDriver*>(second)->GetPartitionIndex(), -1);
    DelScanDrive(second);
}

// A scan whose state says it finished, its trees rebuilt, while its thread
// is still inside its last step (where a last read may yet find the disk
// gone) reads as running until that thread has returned.
TEST_F(ScanDriverDrivesTest, AScanReadsAsEndedOnlyOnceItsThreadHasReturned)
{
    CFakeAdapterScanning scanning;
    // holdScan keeps the fake scan inside its last step; sayFinishedFirst marks it finished before
    // that step returns.
    scanning.holdScan = true;
    scanning.sayFinishedFirst = true;
    // A driver of its own, gone before the fake scanner it takes.
    const std::unique_ptr<CDataRecoveryScanDriver> driver = MakeImageDriver(*s_folder, {s_disk});
    CRecordingListCtrl drives;
    ASSERT_TRUE(ChooseCard(*driver, drives));
    auto& adapter = *dynamic_cast<CDRProductAdapter*>(driver->GetAdapter());
    tagRecordingViews views;
    {
        // Its destructor runs at the end of this block, before the drive list is emptied below.
        const tagFreeViewsOnExit freed{adapter, views};
        ASSERT_TRUE(driver->StartScan(views.Info(), 0));
        // A kind with no task reads as idle.
        const auto state = [&adapter](NORV_TASK_ID id) {
            const CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.GetTask(id));
            return task ? task->GetState() : kTaskIdle;
        };
        ASSERT_TRUE(PollUntil([&] { return state(kTaskScan) == kTaskFinished; })) << "the scan never said it finished";
        ASSERT_TRUE(PollUntil([&] { return state(kTaskRebuild) == kTaskFinished; })) << "the trees were never rebuilt";
        // The engine says finished and the trees are rebuilt, yet the driver must still report
        // running while the thread is held.
        EXPECT_EQ(driver->GetTaskState(kThreadScan), kThreadStateRunning)
            << "the scan read as ended while its thread was still in its last step";
        // Releasing the held scan lets its thread return, after which the driver has to report it
        // ended.
        scanning.FinishScans();
        EXPECT_TRUE(WaitForTaskEnd(*driver, kThreadScan)) << "the scan never read as ended once its thread returned";
    }
    driver->DeleteAllListItems(&drives, 0, kListTypeFiles);
}

// A scan's start that its caller left while it did not answer (a bounded
// look at the disk comes back later) begins no run once it comes back: the
// page that asked has moved on, and may have let the device go.
TEST_F(ScanDriverDrivesTest, AStartItsCallerLeftBeginsNoRunOnceItComesBack)
{
    // The same span bounds the caller's wait and, after the start comes back, how long the test
    // watches for a late run.
    constexpr std::chrono::milliseconds kLeftAfter{200};
    CFakeAdapterScanning scanning;
    // holdStart keeps StartScan inside the fake until LetStartsGo.
    scanning.holdStart = true;
    // A driver of its own, gone before the fake scanner it takes.
    const std::unique_ptr<CDataRecoveryScanDriver> driver = MakeImageDriver(*s_folder, {s_disk});
    CRecordingListCtrl drives;
    ASSERT_TRUE(ChooseCard(*driver, drives));
    auto& adapter = *dynamic_cast<CDRProductAdapter*>(driver->GetAdapter());
    tagRecordingViews views;
    {
        const tagFreeViewsOnExit freed{adapter, views};
        bool answered = true;
        {
            const CScopedNoAnswerBound bound(kLeftAfter);
            // As the page starts a scan: its start is a call on the disk.
            answered = CDRDeviceCall::RunAnswering([scanDriver = driver.get(), info = views.Info()] {
                // The device call lives for the body's whole run, so the start counts as a call on
                // the disk while it is held.
                const CDRDeviceCall call(std::make_shared<std::atomic<bool>>(false));
                scanDriver->StartScan(info, 0);
            });
        }
        EXPECT_FALSE(answered) << "the start was not left";
        // The page moves on, then the start comes back.
        driver->DeleteAllListItems(&drives, 0, kListTypeFiles);
        scanning.LetStartsGo();
        ASSERT_TRUE(PollUntil([&] { return scanning.scanCallsReturned.load() > 0; })) << "the start never came back";
        // Waits once more for the bound, giving a start that was wrongly begun time to show up in
        // scanTasksStarted.
        std::this_thread::sleep_for(kLeftAfter);
        EXPECT_EQ(scanning.scanTasksStarted.load(), 0) << "a start left behind began its run";
        // Parked, it holds up no later wait for the calls left behind.
        EXPECT_EQ(CDRDeviceCall::LongestWait(true).count(), 0) << "the parked start still counts as a call under way";
    }
}

TEST_F(ScanDriverDrivesTest, ScanStartNeedsAChosenDriveAndReadInfoComesFromItsHandle)
{
    // Before any drive is chosen, read info fails, the offline retry answers 0 and a scan refuses
    // to start.
    tagSCAN_DEVICE_READ_INFO read{};
    EXPECT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), -1) << "no device chosen";
    EXPECT_EQ(m_driver->SetDeviceOfflineRetry(3, 10), 0);
    EXPECT_FALSE(m_driver->StartScan(tagTreeListInfo(), 0)) << "no device chosen";
    EXPECT_EQ(m_driver->GetTaskState(kThreadScan), kThreadStateNotRunning);

    List(0);
    m_list.SetSelectedItem(RowOf("(NTFS)Data"));
    ASSERT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_list, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(m_driver->GetCurrentDeviceReadInfo(nullptr), -1);
    EXPECT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
    // The NTFS volume is chosen, yet the read size is the whole disk's 64 MiB, because read info
    // comes from the device handle.
    EXPECT_EQ(read.size, static_cast<int64_t>(64 * kMiB));
    EXPECT_EQ(m_driver->SetDeviceOfflineRetry(3, 10), 1);
    m_driver->SetOfflineDriveCallBack([]() -> unsigned int { return 2; });
}

// A task whose controls are only recorded; its state is set by the test.
class CRecordingTask final : public CDRTaskCtrl {
public:
    // Calls the base ResumeTask directly, bypassing the recording override, so `calls` starts
    // empty.
    CRecordingTask() { ReleaseThread(); }
    // Ends the body's loop so the base does not wait on it.
    ~CRecordingTask() override { End(); }
    // The body only idles until End; the task's state is set by the test through SetState, never
    // by this loop.
    int Execute() override
    {
        while (!m_end.load()) TarskBased_Sleep(1);
        return 0;
    }
    // Each control is recorded and answered with true, leaving the state as it was, so a test sees
    // exactly which controls the driver handed over.
    bool ForceExitTask() override { return Note("force exit"); }
    bool StopTask() override { return Note("stop"); }
    bool PauseTask() override { return Note("pause"); }
    bool ResumeTask() override { return Note("resume"); }
    void End() { m_end = true; }
    std::string calls;

    // The latest task MakeRecordingTask made. The test does not own it and resets it to null once
    // the driver lets the task go.
    static CRecordingTask* s_last;

protected:
    // The body must end before the base waits for it.
    void BeforeDestroy() override
    {
        End();
        CDRTaskCtrl::BeforeDestroy();
    }

private:
    void ReleaseThread() { CDRTaskCtrl::ResumeTask(); }
    bool Note(const char* call)
    {
        // Calls are joined with single spaces, e.g. "pause resume".
        calls += calls.empty() ? call : std::string(" ") + call;
        return true;
    }
    std::atomic<bool> m_end{false};
};
CRecordingTask* CRecordingTask::s_last = nullptr;

// Matches the factory signature CTaskKindOverride takes; the arguments are ignored.
IDRTaskCtrl* MakeRecordingTask(CDRProductAdapter*, void*, int)
{
    CRecordingTask::s_last = new CRecordingTask();
    return CRecordingTask::s_last;
}

class ScanDriverTaskStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The body is ended before the driver is reset, so destroying the task does not wait on
        // its loop, and s_last is cleared so the next test never touches a freed task.
        if (CRecordingTask::s_last) CRecordingTask::s_last->End();
        m_driver.reset();
        CRecordingTask::s_last = nullptr;
    }
    // A fresh rename task in engine state `state`.
    CRecordingTask& Task(int state)
    {
        // Ends the previous task's body before StartRenameFiles makes a replacement through the
        // override.
        if (CRecordingTask::s_last) CRecordingTask::s_last->End();
        m_driver->StartRenameFiles(nullptr);
        CRecordingTask& task = *CRecordingTask::s_last;
        // 1 and 7 do not replace 5 or 6: go through a neutral state first.
        task.SetState(kTaskIdle);
        task.SetState(state);
        return task;
    }

    // Declared first, so the override is in place when m_driver is built and is removed only after
    // m_driver is destroyed. m_folder must precede m_driver, whose initializer uses it.
    const CTaskKindOverride m_rename{kTaskRename, &MakeRecordingTask};
    CTestFolder m_folder;
    std::unique_ptr<CDataRecoveryScanDriver> m_driver = MakeImageDriver(m_folder, {});
};

// SetTaskState answers 0 in every row. Stop or force exit on a finished or failed task hands over
// nothing, while pause is handed over whatever the state. Not-running and the unknown value 9 hand
// over nothing.
TEST_F(ScanDriverTaskStateTest, RequestedStatesReachTheTask)
{
    const struct {
        E_THREAD_STATE requested;
        int engineState;
        const char* calls;
    } kCases[] = {
        {kThreadStateRunning, kTaskPaused, "resume"},
        {kThreadStateResume, kTaskRunning, "resume"},
        {kThreadStatePause, kTaskRunning, "pause"},
        {kThreadStatePause, kTaskFinished, "pause"},  // handed over whatever the state
        {kThreadStateStop, kTaskRunning, "stop"},
        {kThreadStateStop, kTaskFinished, ""},
        {kThreadStateStop, kTaskFailed, ""},
        {kThreadStateStop, kTaskForcedExit, "stop"},
        {kThreadStateForceExit, kTaskPaused, "force exit"},
        {kThreadStateExit, kTaskRunning, "force exit"},
        {kThreadStateForceExit, kTaskFinished, ""},
        {kThreadStateExit, kTaskFailed, ""},
        {kThreadStateNotRunning, kTaskRunning, ""},
        {static_cast<E_THREAD_STATE>(9), kTaskRunning, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.requested) + " in engine state " + std::to_string(c.engineState));
        CRecordingTask& task = Task(c.engineState);
        EXPECT_EQ(m_driver->SetTaskState(c.requested, kThreadRename), 0);
        EXPECT_EQ(task.calls, c.calls);
    }
    // No recovery task exists, and kind kThreadNone finds none either, so both answer -1, while
    // kind 7 is ignored and answers 0.
    EXPECT_EQ(m_driver->SetTaskState(kThreadStateStop, kThreadRecover), -1) << "no recovery task";
    EXPECT_EQ(m_driver->SetTaskState(kThreadStateStop, kThreadNone), -1) << "kind 2 finds nothing";
    EXPECT_EQ(m_driver->SetTaskState(kThreadStateStop, static_cast<E_THREAD_TYPE>(7)), 0) << "other kinds ignored";
}

TEST_F(ScanDriverTaskStateTest, ReportedStates)
{
    // Pairs of engine state and the state the driver reports: e.g. paused reads 4, forced exit
    // reads 3 while the body runs, and finished, failed and waiting read 0.
    const int kReported[][2] = {{kTaskIdle, 1},   {kTaskRunning, 1},       {kTaskPaused, 4},     {kTaskFinished, 0},
                                {kTaskFailed, 0}, {kTaskStopRequested, 1}, {kTaskForcedExit, 3}, {kTaskWaiting, 0}};
    for (const auto& row : kReported) {
        Task(row[0]);
        EXPECT_EQ(m_driver->GetTaskState(kThreadRename), row[1]) << "engine state " << row[0];
    }
    // Only a rename task exists, so every other kind reads 0.
    for (E_THREAD_TYPE kind : {kThreadScan, kThreadNone, kThreadRecover, kThreadFindPartition, kThreadListing,
                               static_cast<E_THREAD_TYPE>(0), static_cast<E_THREAD_TYPE>(8)})
        EXPECT_EQ(m_driver->GetTaskState(kind), 0) << "no task of kind " << kind;
}

// A factory that refuses, returning no task.
IDRTaskCtrl* MakeNoTask(CDRProductAdapter*, void*, int) { return nullptr; }

// A start tells whether the engine took a task: a refused one leaves nothing
// that a page could wait for or mistake for a run that ended.
TEST_F(ScanDriverTaskStateTest, StartsSayWhetherTheEngineTookTheTask)
{
    tagRecoverProgessInfo record;
    char folder[] = "";
    tagCALLFUNCTIONPARA flags{};
    tagTreeListInfo views;
    const struct {
        const char* name;
        NORV_TASK_ID kind;
        std::function<bool()> start;
    } kCases[] = {
        {"rename", kTaskRename, [this] { return m_driver->StartRenameFiles(nullptr); }},
        {"recovery", kTaskRecover, [&] { return m_driver->StartRecover(folder, &flags, &record, &views); }},
        {"search", kTaskFindFile,
         [this] { return m_driver->StartFindFile(tagFINDFILES_PARA_EX{}, nullptr, "", nullptr, nullptr, 0) == 0; }},
        {"filter search", kTaskFindFileNew,
         [this] { return m_driver->StartFindFileNew(tagFINDFILES_PARA_NEW{}, nullptr, "", nullptr, nullptr, 0) == 0; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            // The taken start makes a recording task; its body is ended at once so it can finish.
            const CTaskKindOverride taken{c.kind, &MakeRecordingTask};
            EXPECT_TRUE(c.start());
            CRecordingTask::s_last->End();
        }
        // The override is scoped to each case, so the refused factory replaces the taken one only
        // for the second start.
        const CTaskKindOverride refused{c.kind, &MakeNoTask};
        EXPECT_FALSE(c.start());
        // The start let the earlier task go.
        CRecordingTask::s_last = nullptr;
    }
}

// A forced exit still reads 3 while the body runs; once Wait sees the body return, it reads 0
// though the engine state stays kTaskForcedExit.
TEST_F(ScanDriverTaskStateTest, ForcedExitReadsNotRunningOnceTheBodyReturned)
{
    CRecordingTask& task = Task(kTaskForcedExit);
    EXPECT_EQ(m_driver->GetTaskState(kThreadRename), 3) << "the body still runs";
    task.End();
    ASSERT_TRUE(task.Wait(5000));
    EXPECT_EQ(task.GetState(), kTaskForcedExit);
    EXPECT_EQ(m_driver->GetTaskState(kThreadRename), 0);
}

TEST(ScanDriverFiles, ReadsStreamRangesWithinTheBufferAndTheFile)
{
    std::vector<unsigned char> content(3000);
    // Values of i * 7 wrapped to a byte, so a read from a wrong offset fails the memcmp.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 7);
    CDataRecoveryScanDriver driver(nullptr);
    void* stream = CreateBufferIndexStream(content.data(), static_cast<long long>(content.size()));
    ASSERT_TRUE(stream);
    const struct {
        const char* why;
        unsigned long long from, to, buffer;
        int result;
    } kCases[] = {
        {"a block", 100, 1100, 1024, 1000},
        {"the last block ends at the file's end", 2048, 3000, 1024, 952},
        {"nothing", 500, 500, 1024, 0},
        {"backwards", 1100, 100, 1024, -1},
        {"longer than the buffer", 0, 1025, 1024, -1},
        {"past the end", 2900, 3001, 1024, -1},
        {"4 GiB", 0, 1ull << 32, ~0ull, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<unsigned char> buffer(1024, 0xEE);
        EXPECT_EQ(driver.ReadFileBuf(stream, buffer.data(), c.buffer, c.from, c.to), c.result);
        // Only the bytes the call reported are compared; the rest of the 0xEE fill is not checked.
        if (c.result > 0) {
            EXPECT_EQ(0, std::memcmp(buffer.data(), content.data() + c.from, static_cast<size_t>(c.result)));
        }
    }
    EXPECT_EQ(driver.ReadFileBuf(nullptr, content.data(), 10, 0, 10), -1);
    driver.FreeStream(stream);
    // FreeStream is also called with null, which must not fail.
    driver.FreeStream(nullptr);
}

TEST(ScanDriverWithoutAdapter, AnswersItsFailureValues)
{
    CDataRecoveryScanDriver driver(nullptr);
    CRecordingListCtrl list;
    tagProgessInfo progress{};
    unsigned long long total = 5, left = 5;
    int same = 7;
    long long kind = 7;
    tagSTD_FILEINFO info{};
    unsigned char byte = 0;
    EXPECT_EQ(driver.GetDrives(&list, nullptr, nullptr), -1);
    EXPECT_EQ(driver.GetProgressInfo(progress), -1);
    EXPECT_EQ(driver.GetRecoverProgress(total, left), -1);
    EXPECT_EQ(driver.SetTaskState(kThreadStateStop, kThreadScan), -1);
    EXPECT_EQ(driver.GetTaskState(kThreadScan), 0);
    // Without an adapter the drive counts as online, and task states read 0.
    EXPECT_EQ(driver.CheckDriveOnOffLine(nullptr), 1);
    // Without an adapter nothing can be told apart: every folder counts as the scanned drive.
    EXPECT_EQ(driver.IsSavePathSameAsScanDrive(nullptr, nullptr, nullptr, same, kind), 1);
    // `same` is set to 1, while `kind` keeps its preset 7.
    EXPECT_EQ(same, 1);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(driver.GetNeedRenameFiles(), 0u);
    EXPECT_EQ(driver.GetRenameCompletedFiles(), 0u);
    EXPECT_EQ(driver.StartShowTreeChild(nullptr, kTreePath, tagTreeListInfo(), 0), -1);
    EXPECT_EQ(driver.StartFindFileNew(tagFINDFILES_PARA_NEW{}, nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(driver.StartFindFile(tagFINDFILES_PARA_EX{}, nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(driver.ExportResult(nullptr, "x"), -1) << "nothing was saved";
    EXPECT_EQ(driver.ImportScanRst(nullptr, nullptr, nullptr, "x", nullptr, nullptr), -1) << "nothing was read";
    EXPECT_EQ(driver.GetStream(info), nullptr);
    EXPECT_EQ(driver.ReadFileBuf(info, &byte, 1, 0, 1), -1);
    EXPECT_EQ(driver.GetFileInfo(1), nullptr);
    EXPECT_EQ(driver.GetDeviceFromIndex(0, false), nullptr);
    EXPECT_EQ(driver.GetDeviceMediaType(&list, 0), 0);
    EXPECT_EQ(driver.GetScanPartitions(&list), -1);
    EXPECT_FALSE(driver.StartRecover(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(driver.StartFindPartition(nullptr));
    EXPECT_FALSE(driver.StartRenameFiles(nullptr));
}

TEST(ScanDriverMode, BlocksOfTheScanMode)
{
    CDataRecoveryScanDriver driver(nullptr);
    unsigned char* block = nullptr;
    int length = 0;
    driver.OnChooseButton(kChooseFormatted);
    // Formatted mode hands back a new 16-byte block, with byte 8 set to 8 and byte 11 to the value
    // passed in; the caller frees it with delete[].
    EXPECT_EQ(driver.SetScanPara(0x42, block, length), 0);
    ASSERT_EQ(length, 16);
    EXPECT_EQ(block[8], 8);
    EXPECT_EQ(block[11], 0x42);
    delete[] block;

    block = nullptr;
    // Lost-partition mode leaves both the pointer and the length as the caller set them, so the
    // preset -5 survives.
    length = -5;
    driver.OnChooseButton(kChooseLostPartition);
    driver.SetScanPara(0x42, block, length);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, -5) << "left as the caller set it";
}

}  // namespace
