// The recovery dialog over a FAT32 disk scanned by the process's scan
// driver, whose reads then hang (a gate the test holds closed, as a disk
// behind a stopped bridge): the user's stop ends the recovery at once,
// keeping the files already written whole and no part under a real name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "CExportTaskWidget.h"
#include "DiskImageTools.h"
#include "FileSystem/IDRFileSystem.h"
#include "GatedReadHolder.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecoveryRun.h"
#include "ScanDriverTestBed.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

using namespace NORV;

namespace {

// One mebibyte; the volume size and the 2 MiB file size checked at the end are both built from it.
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
constexpr unsigned kFileCount = 3;
// A stop lets the stuck read go after 3 s; far past it, it waited on the disk.
constexpr std::chrono::seconds kStopWithin{8};

// Reads the page's status label and strips every HTML tag with the regex, so the test can compare
// the plain text with a prefix.
QString Status(CExportTaskWidget& page)
{
    return page.findChild<QLabel*>("exportStatusLabel")->text().remove(QRegularExpression("<[^>]*>"));
}

class ExportHungDiskTest : public ::testing::Test {
protected:
    // Builds the disk once for the whole suite: three 2 MiB pattern files are copied into a fresh
    // FAT32 volume, and that volume is wrapped in a disk image. Then the sources and the bare
    // volume are deleted.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        std::vector<std::string> copy;
        for (unsigned i = 0; i < kFileCount; ++i)
            copy.push_back(s_folder->Write("file" + std::to_string(i) + ".bin",
                                           PatternFiller(2 * kMiB, static_cast<char>('a' + i))));
        const std::string volume = s_folder->File("fat32.img");
        s_disk = s_folder->File("hung-disk.img");
        // Taken before the "::" target is appended, so the cleanup loop below deletes only the
        // source files.
        const std::vector<std::string> files = copy;
        // In mtools, "::" names the root directory of the image, so it must be the last argument
        // given to mcopy.
        copy.push_back("::");
        // The && chain stops at the first failed step; s_made then stays false and every test
        // fails in SetUp instead of scanning a half-built disk.
        s_made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, copy) &&
                 MakeDiskAroundVolume(s_disk, volume, "c");
        for (const std::string& path : files) std::remove(path.c_str());
        std::remove(volume.c_str());
        // Set for the whole process, overwriting any earlier value, before any test calls Scan and
        // lists drives.
        setenv("TOLVAREC_DISK_IMAGES", s_disk.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_made) << "the image tools failed"; }

    // Runs only after StartScan. It frees the list and tree items and then moves the driver from
    // step 2 back to step 1, undoing the 1→2 step taken in Scan.
    void TearDown() override
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        if (!m_scanned) return;
        driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        driver->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
        for (QTreeItemModelEx* tree : {&m_pathTree, &m_typeTree, &m_deletedTree}) driver->DeleteAllTreeItem(tree);
        driver->UpdateFunctionStep(2, 1, &m_drives, nullptr, nullptr, nullptr, nullptr);
    }

    tagTreeListInfo Views()
    {
        tagTreeListInfo views;
        views.pList = &m_list;
        views.pPathTree = &m_pathTree;
        views.pFileTypeTree = &m_typeTree;
        views.pDeletedTree = &m_deletedTree;
        return views;
    }

    // Picks deleted-file mode, finds the drive row that reads the test disk, and moves the driver
    // to step 2. It then sets up the three trees, starts the scan and blocks until the scan thread
    // ends.
    bool Scan()
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        driver->OnChooseButton(kChooseDeleted);
        if (driver->GetDrives(
                &m_drives, [](void*) { return true; }, nullptr) != 0)
            return false;
        for (int row = 0; row < m_drives.GetItemCount(); ++row)
            if (RowReadsImage(m_drives, row, s_disk)) m_drives.m_nSelectItem = row;
        if (m_drives.m_nSelectItem < 0) return false;
        if (driver->UpdateFunctionStep(1, 2, &m_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
        for (E_TREE_TYPE type : {kTreePath, kTreeFileType, kTreeDeleted}) InitTree(nullptr, type, Views());
        driver->StartScan(Views(), 0);
        // Set before the wait, so TearDown still cleans up when WaitForTaskEnd reports failure.
        m_scanned = true;
        return WaitForTaskEnd(*driver, kThreadScan);
    }

    // Walks the whole path tree depth-first with an explicit stack and ticks every item. Each item
    // that has path data also gets all of its check bits set, so the recovery picks up every
    // scanned file.
    void TickPathTree()
    {
        std::vector<QStandardItem*> stack = {m_pathTree.invisibleRootItem()};
        while (!stack.empty()) {
            QStandardItem* parent = stack.back();
            stack.pop_back();
            for (int i = 0; i < parent->rowCount(); ++i) {
                QStandardItem* item = parent->child(i);
                stack.push_back(item);
                m_pathTree.SetCheck(item, kItemChecked);
                void* data = m_pathTree.GetItemData(item);
                uint64_t word = 0;
                // Items without data or a path word stay ticked in the model but get no bits.
                if (!data || !GetTreePara(data, kTreePath, word)) continue;
                auto* bits = static_cast<uint8_t*>(GetCheckState(data, kTreePath));
                // Sets bits 0..n-1, least significant first within each byte: for a count of 10,
                // byte 0 gets 0xFF and byte 1 gets 0x03.
                for (uint32_t b = 0; bits && b < CheckWordCount(word); ++b)
                    bits[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
            }
        }
    }

    // Goes from the scan driver through its adapter to the file system the scan used, and returns
    // the file handle under it that the read gate will wrap.
    static CDRRefPtr<IDRFileHandle> ScannedDisk()
    {
        auto* adapter =
            static_cast<CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
        return FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
    }

    static CTestFolder* s_folder;
    static bool s_made;
    static std::string s_disk;
    bool m_scanned = false;
    QListModelCommon m_drives;
    QListModelCommon m_list;
    QTreeItemModelEx m_pathTree{kTreePath, false};
    QTreeItemModelEx m_typeTree{kTreeFileType, false};
    QTreeItemModelEx m_deletedTree{kTreeDeleted, false};
};

CTestFolder* ExportHungDiskTest::s_folder = nullptr;
bool ExportHungDiskTest::s_made = false;
std::string ExportHungDiskTest::s_disk;

// The stop returns while the disk still hangs; the page says it stopped,
// and the destination holds only whole files under their names.
TEST_F(ExportHungDiskTest, AStopEndsARecoveryWhoseDiskHangsAtOnce)
{
    ASSERT_TRUE(Scan());
    TickPathTree();
    const std::string destination = s_folder->File("out");
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    // Wraps the scanned disk so that its reads block until the gate is opened.
    CReadGate gate(*disk);
    ASSERT_TRUE(gate);
    {
        // Scoped so that the page is destroyed before the destination is inspected.
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(destination), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, kFileCount, nullptr, QString());
        // Proves the recovery has reached the disk and is now stuck in a gated read before the
        // stop is tried.
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the recovery read nothing";
        ASSERT_TRUE(page.IsRunning());
        // A stop that waits on the disk would never return: the disk answers
        // then, so the case fails rather than hangs.
        std::promise<void> stopped;
        // If Stop has not returned within kStopWithin, the watchdog opens the gate so the blocked
        // read and Stop can finish; the timing check then fails instead.
        std::future<void> watchdog = std::async(std::launch::async, [&gate, done = stopped.get_future()] {
            if (done.wait_for(kStopWithin) != std::future_status::ready) gate->Open();
        });
        const auto asked = std::chrono::steady_clock::now();
        page.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopWithin) << "the stop waited on the disk";
        // Releases the watchdog at once, so it never opens the gate after a prompt stop.
        stopped.set_value();
        // Joins the watchdog before the gate goes out of scope, since the lambda holds a reference
        // to it.
        watchdog.wait();
        EXPECT_TRUE(page.IsFinished());
        // The status must begin with the page's stopped message.
        EXPECT_TRUE(Status(page).startsWith(QString::fromUtf8("数据恢复已停止"))) << Status(page).toStdString();
    }
    for (const auto& file : FilesBelow(destination)) {
        // Takes the text after the last '/'; when there is no slash, rfind gives npos, and npos +
        // 1 wraps to 0, so the whole name is kept.
        const std::string leaf = file.first.substr(file.first.rfind('/') + 1);
        // Every file must be either a part file or a complete 2 MiB copy; a partial file under a
        // real name fails.
        EXPECT_TRUE(IsPartName(leaf) || file.second.size() == 2 * kMiB) << leaf << " is not whole";
    }
}

}  // namespace
