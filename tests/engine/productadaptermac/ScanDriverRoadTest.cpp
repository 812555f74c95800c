// A scan, a folder listing, a search and a recovery driven through the scan
// driver as the pages drive them: drive list, drive choice, task start, then
// the task state polled until the task has ended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "AdapterTestBed.h"
#include "DiskImageTools.h"
#include "FacadeRun.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "LoopChurn.h"
#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRRecoverFile.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryRun.h"
#include "ScanDriverTestBed.h"
#include "SlotOverride.h"
#include "TaskKindOverride.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
constexpr uint64_t kMiB = 1024 * 1024;

// An MBR disk whose FAT32 volume "CARD" holds DCIM { a.jpg, b.jpg } and Docs { notes.txt }.
bool MakeCardDisk(const CTestFolder& folder, const std::string& disk)
{
    const std::string volume = folder.File("card.img");
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && RunTool({"fatlabel", volume, "CARD"}) &&
           RunMtool("mmd", volume, {"::DCIM", "::Docs"}) &&
           RunMtool("mcopy", volume,
                    {folder.Write("a.jpg", PatternFiller(3000, 'a')), folder.Write("b.jpg", PatternFiller(5000, 'b')),
                     "::DCIM"}) &&
           RunMtool("mcopy", volume, {folder.Write("notes.txt", PatternFiller(700, 'n')), "::Docs"}) &&
           MakeDiskAroundVolume(disk, volume, "c");
}

std::vector<std::string> Sorted(std::vector<std::string> rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One scanned card shared by the tests: the scan runs once.
class ScanDriverRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        const std::string disk = s_folder->File("disk.img");
        if (!MakeCardDisk(*s_folder, disk)) return;
        s_driver = MakeImageDriver(*s_folder, {disk}).release();
        s_views = new tagRecordingViews();
        s_scanned = ScanLikeThePages();
    }
    static void TearDownTestSuite()
    {
        if (s_driver) {
            FreeViewRecords(Adapter(), *s_views);
            s_driver->DeleteAllListItems(&s_drives, 0, kListTypeFiles);
            s_driver->UpdateFunctionStep(2, 1, &s_drives, nullptr, nullptr, nullptr, nullptr);
        }
        delete s_driver;
        delete s_views;
        delete s_folder;
        s_driver = nullptr;
        s_views = nullptr;
        s_folder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_scanned); }

    static CDRProductAdapter& Adapter() { return *dynamic_cast<CDRProductAdapter*>(s_driver->GetAdapter()); }

    // Scene page, drive page (refresh worker, then the user's choice), scan page.
    static bool ScanLikeThePages()
    {
        s_driver->OnChooseButton(kChooseDeleted);
        if (s_driver->GetDrives(
                &s_drives, [](void*) { return true; }, nullptr) != 0)
            return false;
        const std::vector<std::string> rows = s_drives.Column(0);
        const auto card = std::find(rows.begin(), rows.end(), "(FAT32)CARD");
        if (card == rows.end()) return false;
        s_drives.SetSelectedItem(static_cast<int>(card - rows.begin()));
        if (s_driver->UpdateFunctionStep(1, 2, &s_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
        s_driver->StartScan(s_views->Info(), 0);
        if (s_driver->GetTaskState(kThreadScan) != kThreadStateRunning) return false;
        // The scan reads as running until its trees are rebuilt.
        if (!WaitForTaskEnd(*s_driver, kThreadScan)) return false;
        return FindCountedFolder(s_views->pathTree, "DCIM") != nullptr;
    }

    static CTestFolder* s_folder;
    static CDataRecoveryScanDriver* s_driver;
    static tagRecordingViews* s_views;
    static CRecordingListCtrl s_drives;
    static bool s_scanned;
};
CTestFolder* ScanDriverRoadTest::s_folder = nullptr;
CDataRecoveryScanDriver* ScanDriverRoadTest::s_driver = nullptr;
tagRecordingViews* ScanDriverRoadTest::s_views = nullptr;
CRecordingListCtrl ScanDriverRoadTest::s_drives;
bool ScanDriverRoadTest::s_scanned = false;

TEST_F(ScanDriverRoadTest, ScanFillsTheTreesAndAFolderIsListed)
{
    Item* dcim = FindCountedFolder(s_views->pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    EXPECT_EQ(dcim->text, "DCIM(2Files)");
    EXPECT_TRUE(FindCountedFolder(s_views->pathTree, "Docs"));

    ASSERT_EQ(s_driver->StartShowTreeChild(dcim, kTreePath, s_views->Info(), 0), 0);
    EXPECT_EQ(s_driver->GetCurrentListingTask(), kTaskShowTree);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    EXPECT_EQ(Sorted(s_views->list.Column(0)), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// The quick scan carves too, but the card holds nothing known by its bytes:
// the root filed for carved files stays empty and shows no node, on the
// first scan of a session as on later ones.
TEST_F(ScanDriverRoadTest, AScanThatCarvesNothingShowsNoFormatScanNode)
{
    const std::string label = GetNodeLabel(kLabelRawFormatScan);
    ASSERT_FALSE(label.empty());
    for (Item* item : s_views->pathTree.Subtree()) EXPECT_NE(item->text.rfind(label, 0), 0u) << item->text;
}

// Searched from the top, as the results page searches, a row names its
// folder as the folder listing does: the volume once, not again below the
// scanned drive that bears its name.
TEST_F(ScanDriverRoadTest, SearchByNameFromTheTop)
{
    if (!GetTaskKindCreate(kTaskFindFile)) GTEST_SKIP() << "the search task kind is not installed";
    Item* dcim = FindCountedFolder(s_views->pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    ASSERT_EQ(s_driver->StartShowTreeChild(dcim, kTreePath, s_views->Info(), 0), 0);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    ASSERT_FALSE(s_views->list.Column(4).empty());
    EXPECT_EQ(s_views->list.Column(4).front(), "CARD/DCIM/");

    // The page empties the list before a search.
    s_driver->DeleteAllListItems(&s_views->list, 0, kListTypeFiles);
    Item* top = s_views->pathTree.TopItems().front();
    tagFINDFILES_PARA_EX para{};
    para.nameOn = 1;
    para.name = "B.JP";
    ASSERT_EQ(s_driver->StartFindFile(para, top, nullptr, &s_views->pathTree, &s_views->list, 0), 0);
    EXPECT_EQ(s_driver->GetCurrentListingTask(), kTaskFindFile);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    EXPECT_EQ(s_views->list.Column(0), (std::vector<std::string>{"b.jpg"}));
    EXPECT_EQ(s_views->list.Column(4), (std::vector<std::string>{"CARD/DCIM"}));
}

TEST_F(ScanDriverRoadTest, RecoveryOfCheckedRowsWritesTheFiles)
{
    if (!GetTaskKindCreate(kTaskRecover)) GTEST_SKIP() << "the recovery task kind is not installed";
    Item* dcim = FindCountedFolder(s_views->pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    ASSERT_EQ(s_driver->StartShowTreeChild(dcim, kTreePath, s_views->Info(), 0), 0);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    for (int row = 0; row < s_views->list.GetItemCount(); ++row) s_views->list.SetCheck(row, kItemChecked);

    // The page makes the dated folder inside the chosen one.
    CTestFolder destination;
    const std::string folder = destination.MakeFolder("2026-12-13 01.02.03") + "/";
    std::vector<tagRecoverEntry*> entries(8, nullptr);
    tagRecoverProgessInfo progress;
    progress.entries = entries.data();
    progress.capacity = static_cast<uint32_t>(entries.size());
    tagCALLFUNCTIONPARA flags{1u | (kTreePath << 2)};
    tagTreeListInfo views = s_views->Info();
    std::string path = folder;
    s_driver->StartRecover(&path[0], &flags, &progress, &views);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadRecover));

    EXPECT_EQ(progress.nextIndex.load(), 2u);
    for (uint32_t i = 0; i < 2 && i < progress.nextIndex.load(); ++i) {
        ASSERT_TRUE(entries[i]);
        EXPECT_EQ(entries[i]->result, 0) << entries[i]->name;
    }
    // Rows are written under their folder path, as the list shows it.
    std::map<std::string, std::string> byName;
    for (const auto& [path, bytes] : FilesBelow(folder)) {
        EXPECT_NE(path.find("DCIM"), std::string::npos) << path;
        byName[path.substr(path.rfind('/') + 1)] = bytes;
    }
    EXPECT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName["a.jpg"], PatternFiller(3000, 'a'));
    EXPECT_EQ(byName["b.jpg"], PatternFiller(5000, 'b'));
    for (tagRecoverEntry* entry : entries) delete[] reinterpret_cast<unsigned char*>(entry);
}

// The records the driver hands to the recovery and search tasks.
struct tagHandedOver {
    int calls = 0;
    tagSTARTRECOVERPARA recover;
    tagFindFileShowListPara find;
    tagFindFileNewShowListPara findNew;
};
tagHandedOver g_handed;

// A task of the adapter's family that has nothing to run.
class CIdleTask : public CDRAdapterTask {
public:
    explicit CIdleTask(CDRProductAdapter* adapter)
        : CDRAdapterTask(nullptr, 0, adapter, [](void*, int, CDRProductAdapter*) {})
    {
        Begin();
    }
};

// A date as the pages pack it: time word, then year.
uint64_t Packed(const tagDRVTIME_& time)
{
    uint64_t packed = 0;
    std::memcpy(&packed, &time, sizeof(packed));
    return packed;
}

// The recovery record is taken as the adapter hands it over.
IDRTaskCtrl* RecoverSeen(CDRProductAdapter* adapter, void* para, int)
{
    g_handed.recover = *static_cast<tagSTARTRECOVERPARA*>(para);
    ++g_handed.calls;
    return new CIdleTask(adapter);
}

// The search records are taken as the adapter hands them over.
IDRTaskCtrl* FindSeen(CDRProductAdapter* adapter, void* para, int)
{
    g_handed.find = *static_cast<tagFindFileShowListPara*>(para);
    ++g_handed.calls;
    return new CIdleTask(adapter);
}

// The filter search's record is taken as the adapter hands it over; the task does nothing.
IDRTaskCtrl* FindNewSeen(CDRProductAdapter* adapter, void* para, int)
{
    g_handed.findNew = *static_cast<tagFindFileNewShowListPara*>(para);
    ++g_handed.calls;
    return new CIdleTask(adapter);
}

unsigned long long TwoFilesOf(unsigned long long& largest, unsigned long long& total, unsigned long long& maximum,
                              unsigned int& count, tagTreeListInfo, E_TREE_TYPE type, int listMode, int layout)
{
    // Reports what it was asked in the totals, so the test sees the question.
    total += 100 + static_cast<unsigned long long>(type) * 10 + static_cast<unsigned long long>(listMode);
    maximum = std::max(maximum, 60ull + static_cast<unsigned long long>(layout));
    count += 2;
    largest = maximum;
    return total;
}

// The kinds of the tasks replaced for one test, and given back after it.
class ScanDriverRecordsTest : public ScanDriverRoadTest {
protected:
    void SetUp() override
    {
        ScanDriverRoadTest::SetUp();
        g_handed = tagHandedOver();
    }
    const CTaskKindOverride m_recover{kTaskRecover, &RecoverSeen};
    const CTaskKindOverride m_find{kTaskFindFile, &FindSeen};
    const CTaskKindOverride m_findNew{kTaskFindFileNew, &FindNewSeen};
    const CSlotOverride<DRSelectionTotals> m_totals{&GetSelectionTotals, &SetSelectionTotals};
};

TEST_F(ScanDriverRecordsTest, RecoveryRecordCarriesTheSelectionAndItsTotals)
{
    SetSelectionTotals(&TwoFilesOf);
    tagRecoverProgessInfo progress;
    tagCALLFUNCTIONPARA flags{1u | 2u | (kTreeFileType << 2)};
    tagTreeListInfo views = s_views->Info();
    char folder[] = "/nowhere/";
    s_driver->StartRecover(folder, &flags, &progress, &views);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadRecover));
    ASSERT_EQ(g_handed.calls, 1);
    EXPECT_EQ(g_handed.recover.folder, "/nowhere/");
    EXPECT_EQ(g_handed.recover.selection.word, flags.word);
    EXPECT_EQ(g_handed.recover.views.pPathTree, &s_views->pathTree);
    EXPECT_EQ(g_handed.recover.views.pList, &s_views->list);
    EXPECT_TRUE(g_handed.recover.text2.empty());
    EXPECT_EQ(g_handed.recover.progress, &progress);
    EXPECT_EQ(g_handed.recover.counters[0], 131u) << "file-type tree, from the list";
    EXPECT_EQ(g_handed.recover.counters[1], 61u) << "file id first";
    EXPECT_EQ(g_handed.recover.counters[2], 61u);
    EXPECT_EQ(g_handed.recover.counters[3], 2u);

    // Without the selection functions the totals are 0.
    SetSelectionTotals(nullptr);
    s_driver->StartRecover(folder, &flags, &progress, &views);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadRecover));
    EXPECT_EQ(g_handed.recover.counters[3], 0u);
    EXPECT_EQ(g_handed.recover.counters[0], 0u);
}

TEST_F(ScanDriverRecordsTest, SearchRecordsCarryCorrectedYearsAndTheStartName)
{
    Item* dcim = FindCountedFolder(s_views->pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    tagFINDFILES_PARA_EX para{};
    para.startDate = (3621ull << 32) | 0x10400000u;
    para.endDate = (3920ull << 32) | 0x20800000u;
    para.largestSize = 9000;
    para.smallestSize = 10;
    para.dateKind = 3;
    para.nameOn = 1;
    para.largestOn = 1;
    para.endOn = 1;
    para.name = "jpg";
    ASSERT_EQ(s_driver->StartFindFile(para, dcim, nullptr, &s_views->pathTree, &s_views->list, 1), 0);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    EXPECT_EQ(s_driver->GetCurrentListingTask(), kTaskFindFile);
    ASSERT_EQ(g_handed.calls, 1);
    const tagFindFileShowListPara& find = g_handed.find;
    EXPECT_EQ(Packed(find.criteria.startDate), (2020ull << 32) | 0x10400000u);
    EXPECT_EQ(Packed(find.criteria.endDate), (2020ull << 32) | 0x20800000u);
    EXPECT_EQ(find.criteria.largestSize, 9000u);
    EXPECT_EQ(find.criteria.smallestSize, 10u);
    EXPECT_EQ(find.criteria.timeKind, 3u);
    EXPECT_EQ(find.criteria.byName, 1u);
    EXPECT_EQ(find.criteria.byLargestSize, 1u);
    EXPECT_EQ(find.criteria.bySmallestSize, 0u);
    EXPECT_EQ(find.criteria.byEndDate, 1u);
    EXPECT_STREQ(find.criteria.name, "jpg");
    EXPECT_EQ(find.pItem, dcim);
    EXPECT_STREQ(find.path, "DCIM") << "the start item's record names it";
    EXPECT_EQ(find.pTree, &s_views->pathTree);
    EXPECT_EQ(find.pList, &s_views->list);
    EXPECT_EQ(find.rowLayout, 1);

    // A path given by the page wins over the record's name.
    ASSERT_EQ(s_driver->StartFindFile(para, dcim, "/CARD/DCIM", &s_views->pathTree, &s_views->list, 0), 0);
    ASSERT_TRUE(WaitForTaskEnd(*s_driver, kThreadListing));
    EXPECT_STREQ(g_handed.find.path, "/CARD/DCIM");
}

TEST_F(ScanDriverRecordsTest, FilterSearchFlagWords)
{
    const struct {
        const char* why;
        uint32_t flags;
        const char* name;
        uint32_t handed;
    } kCases[] = {
        {"no categories: all of them", 0, nullptr, 0xFF},
        {"by name alone keeps them clear", 1u << 8, "notes", 1u << 8},
        {"by name without a name: all categories", 1u << 8, "", (1u << 8) | 0xFF},
        {"a category chosen", 1u << 4 | 1u << 14, nullptr, 1u << 4 | 1u << 14},
        {"the engine's own bit is cleared", 1u << 20 | 1u, nullptr, 1u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        g_handed = tagHandedOver();
        tagFINDFILES_PARA_NEW para{};
        para.flags = c.flags;
        para.name = c.name;
        para.startDate = 3500ull << 32;
        ASSERT_EQ(s_driver->StartFindFileNew(para, nullptr, "/x", &s_views->pathTree, &s_views->list, 0), 0);
        ASSERT_EQ(g_handed.calls, 1);
        EXPECT_EQ(g_handed.findNew.criteria.flags, c.handed);
        EXPECT_EQ(Packed(g_handed.findNew.criteria.startDate), 3500ull << 32) << "3500 stays";
        EXPECT_STREQ(g_handed.findNew.path, "/x");
        EXPECT_EQ(s_driver->GetCurrentListingTask(), kTaskFindFileNew);
    }
}

// An MBR disk around a FAT32 volume labelled `label`.
bool MakeLabelledDisk(const CTestFolder& folder, const std::string& disk, const std::string& label)
{
    const std::string volume = folder.File(label + ".vol");
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && RunTool({"fatlabel", volume, label}) &&
           MakeDiskAroundVolume(disk, volume, "c");
}

// Images listed after the one a run is about (other images, loop devices)
// must not take its place: the row is the one whose device reads that file.
TEST(ImageDriveRow, IsTheRowOfTheImagesOwnDevice)
{
    CTestFolder folder;
    const std::string wanted = folder.File("wanted.img");
    const std::string other = folder.File("other.img");
    const std::string unlisted = folder.File("unlisted.img");
    ASSERT_TRUE(MakeLabelledDisk(folder, wanted, "WANTED"));
    ASSERT_TRUE(MakeLabelledDisk(folder, other, "OTHER"));
    ASSERT_TRUE(MakeLabelledDisk(folder, unlisted, "UNLISTED"));
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeImageDriver(folder, {wanted, other});
    CFacadeRun run(*driver, 60);
    ASSERT_TRUE(run.ListDrives(kChooseDeleted));

    const int volume = ImageDriveRow(*driver, run.Drives(), wanted, false);
    ASSERT_GE(volume, 0);
    EXPECT_EQ(run.Drives().Column(0)[static_cast<size_t>(volume)], "(FAT32)WANTED");
    EXPECT_EQ(ImageDriveRow(*driver, run.Drives(), folder.File("missing.img"), false), -1);
    EXPECT_EQ(ImageDriveRow(*driver, run.Drives(), unlisted, false), -1) << "no drive reads it";
}

// A disk that comes before the image after the listing numbers the disks
// anew: the row is still found by what the listing saw, never by a catalog
// made since.
TEST(ImageDriveRow, IsFoundByTheListingThoughDisksCameSince)
{
    CTestFolder folder;
    const std::string wanted = folder.File("wanted.img");
    const std::string other = folder.File("other.img");
    ASSERT_TRUE(MakeLabelledDisk(folder, wanted, "WANTED"));
    ASSERT_TRUE(MakeLabelledDisk(folder, other, "OTHER"));
    std::atomic<bool> otherCame{false};
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeChangingImageDriver(folder, [&] {
        return otherCame ? std::vector<std::string>{other, wanted} : std::vector<std::string>{wanted, other};
    });
    CFacadeRun run(*driver, 60);
    ASSERT_TRUE(run.ListDrives(kChooseDeleted));
    otherCame = true;
    const int row = ImageDriveRow(*driver, run.Drives(), wanted, false);
    ASSERT_GE(row, 0) << "the image is not among the drives";
    EXPECT_EQ(run.Drives().Column(0)[static_cast<size_t>(row)], "(FAT32)WANTED");
}

// Over the machine's own disks and loop devices, which other programs attach
// and detach at any time, and loop devices the case attaches and detaches
// itself meanwhile: each of a bounded number of listings finds the image's
// own row. Loop devices are numbered before images, so one attached or
// detached between a listing and the look-up shifts the image's number.
TEST(ImageDriveRow, IsTheImagesOwnRowWhileLoopDevicesComeAndGo)
{
    constexpr int kListings = 25;
    CTestFolder folder;
    const std::string wanted = folder.File("wanted.img");
    ASSERT_TRUE(MakeLabelledDisk(folder, wanted, "WANTED"));
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeMachineImageDriver({wanted});
    const CLoopChurn churn(folder.File("churned.img"));
    for (int listing = 0; listing < kListings; ++listing) {
        SCOPED_TRACE("listing " + std::to_string(listing));
        CFacadeRun run(*driver, 60);
        ASSERT_TRUE(run.ListDrives(kChooseDeleted));
        const int row = ImageDriveRow(*driver, run.Drives(), wanted, false);
        ASSERT_GE(row, 0) << "the image is not among the drives";
        ASSERT_EQ(run.Drives().Column(0)[static_cast<size_t>(row)], "(FAT32)WANTED");
    }
    if (CAttachedLoop::Available()) {
        EXPECT_GT(churn.Attached(), 0) << "no loop device came or went during the listings";
    }
}

}  // namespace
