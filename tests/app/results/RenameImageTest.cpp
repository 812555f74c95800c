// The name-repair dialog over a deep scan of a disk whose free clusters hold
// deleted JPEGs with a comment and EXIF maker fields: the carved files get
// numbers for names, the repair names them from their content.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "CDataScanWidget.h"
#include "CFileRenameDialog.h"
#include "CRenameConfirmWidget.h"
#include "CRenameTaskWidget.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "ImageDiskScan.h"
#include "MetadataImages.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanPageImages.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kVolumeBytes = 40ull * 1024 * 1024;
constexpr int kModeDeep = 5;
constexpr int kAllTypes = 2147483647;

bool MakeJpegDisk(const CTestFolder& folder)
{
    // Overwrite 1 replaces any value left in the variable by an earlier test.
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    setenv("TOLVAREC_DISK_IMAGES", disk.c_str(), 1);
    // TIFF tags 271 and 272 are Make and Model. The repaired name of the "Trip" picture joins them
    // as CanonEOS5D, while "Lake" has a comment only.
    const Bytes exif = BuildTiff(false, {{271, "Canon"}, {272, "EOS 5D"}});
    const Bytes trip = BuildJpeg({ExifSegment(exif), CommentSegment("Trip")});
    const Bytes lake = BuildJpeg({CommentSegment("Lake")});
    const std::string a = folder.Write("a.jpg", std::string(trip.begin(), trip.end()));
    const std::string b = folder.Write("b.jpg", std::string(lake.begin(), lake.end()));
    // Deleted, so their bytes lie in free clusters where carving finds them.
    return MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, {a, b, "::"}) &&
           RunMtool("mdel", volume, {"::a.jpg", "::b.jpg"}) && MakeDiskAroundVolume(disk, volume, "c");
}

// The names of every file the path tree's folders list.
std::vector<std::string> ListedNames(QTreeItemModelEx& tree)
{
    auto* driver = dynamic_cast<CDataRecoveryScanDriver*>(GetScanDrive());
    std::vector<std::string> names;
    // The walk is a depth-first stack starting from the root. Null items are skipped, and a folder
    // whose data is null lists no files.
    std::vector<void*> pending = {tree.GetRootItem()};
    while (!pending.empty()) {
        void* item = pending.back();
        pending.pop_back();
        if (!item) continue;
        for (void* child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            pending.push_back(child);
        const auto* data = static_cast<const tagPATH_ITEM_DATA*>(tree.GetItemData(item));
        for (const tagFILE_LINK* link = data ? data->files : nullptr; link; link = link->next) {
            auto record = NORV::CDRRefPtr<NORV::IDRFileInfo>::Adopt(
                driver->GetFileInfo(static_cast<unsigned long long>(link->fileId)));
            // File ids for which no record comes back add no name, so the list can be shorter than
            // the links.
            if (record) names.push_back(NORV::RecordNameUtf8(record.Get()));
        }
    }
    return names;
}

int CountStartingWith(const std::vector<std::string>& names, const std::string& prefix)
{
    int count = 0;
    // rfind(prefix, 0) can only match at position 0, so it tests that the name starts with prefix.
    for (const std::string& name : names) count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

class RenameImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scanning page's own repair is off, so the names are left for the dialog.
        CAppServerGlobalSetting::Initialize();
        CAppServerGlobalSetting::GetInstance()->m_bRenameSwitch = false;
    }
    void TearDown() override { CAppServerGlobalSetting::Uninitialize(); }
};

TEST_F(RenameImageTest, StartedAtOnceItRenamesTheCarvedPictures)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeJpegDisk(folder)) << "the image tools failed";
    QListModelCommon drives;
    // A negative row fails the assertion.
    const int row = ScanPageDiskRow(drives, 2, true);
    ASSERT_GE(row, 0);
    auto scan = std::make_unique<CDataScanWidget>(nullptr);
    QSignalSpy codes(scan.get(), &CDataScanWidget::signalDataScanReturn);
    QString driveName = "R:";
    scan->Initialize(kModeDeep, nullptr, &drives, row, 0, kAllTypes, driveName);
    // The wait lasts up to 120 seconds for the scan's return code.
    ASSERT_TRUE(codes.wait(120000));
    // The record file is removed before the code is asserted, so a failing scan still leaves no
    // record file behind.
    if (!scan->GetScanRecordFile().isEmpty()) QFile::remove(scan->GetScanRecordFile());
    ASSERT_EQ(codes.takeFirst().at(0).toInt(), 5);
    QTreeItemModelEx& tree = *scan->GetPathTree();
    const std::vector<std::string> before = ListedNames(tree);
    // Before the repair, no name carries a prefix taken from picture content.
    ASSERT_EQ(CountStartingWith(before, "Trip_"), 0);
    ASSERT_EQ(CountStartingWith(before, "Lake_"), 0);

    {
        // The dialog deletes itself on close.
        QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, true);
        dialog->Initialize(&tree);
        // With the second argument true, the dialog opens past its confirmation stage.
        EXPECT_TRUE(dialog->ConfirmStage()->isHidden());
        // The user presses OK once the stage offers it.
        QTimer pressOk;
        // The timer polls every 50 ms. The QPointer turns null once the dialog deletes itself, so
        // a late tick touches nothing freed.
        QObject::connect(&pressOk, &QTimer::timeout, [&dialog] {
            if (dialog && dialog->TaskStage()->GetRenameTaskFinish())
                dialog->TaskStage()->findChild<QPushButton*>("openPathBtn")->click();
        });
        pressOk.start(50);
        EXPECT_EQ(dialog->exec(), 1);
        // The wait lets the deferred deletion run, so the QPointer reads null.
        QTest::qWait(50);
        EXPECT_TRUE(dialog.isNull());
    }
    const std::vector<std::string> after = ListedNames(tree);
    EXPECT_EQ(CountStartingWith(after, "Trip_CanonEOS5D_"), 1);
    EXPECT_EQ(CountStartingWith(after, "Lake_"), 1);
    // Renaming changes names only; the number of listed files stays the same.
    EXPECT_EQ(after.size(), before.size());

    {
        // A title-bar close while the task runs: 0, and the task is ended.
        QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, true);
        dialog->Initialize(&tree);
        // A zero-delay single shot runs once exec's event loop has started. Tying it to the dialog
        // drops it if the dialog is gone first.
        QTimer::singleShot(0, dialog.data(), [&dialog] { dialog->slotCloseBtnClicked(false); });
        EXPECT_EQ(dialog->exec(), 0);
        QTest::qWait(50);
        EXPECT_TRUE(dialog.isNull());
    }
    // Closing the dialog while the task runs must leave the rename thread stopped.
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRename), kThreadStateNotRunning);
    scan->Uninitialize(true);
    // The drive's file list entries are deleted after the scan is uninitialised.
    GetScanDrive()->DeleteAllListItems(&drives, 0, kListTypeFiles);
}

}  // namespace
