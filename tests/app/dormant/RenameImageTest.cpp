// The name-repair dialog over a deep scan of a disk whose free clusters hold
// deleted JPEGs with a comment and EXIF maker fields: the carved files get
// numbers for names, the repair names them from their content, and its
// progress stage shows the engine's count while the task runs.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "CDataScanWidget.h"
#include "CFileRenameDialog.h"
#include "CRenameConfirmWidget.h"
#include "CRenameTaskWidget.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "ImageDiskScan.h"
#include "MetadataImages.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanPageImages.h"
#include "TarskBased/TarskTime.h"
#include "TaskKindOverride.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kVolumeBytes = 40ull * 1024 * 1024;
constexpr int kAllTypes = 2147483647;

bool MakeJpegDisk(const CTestFolder& folder)
{
    const std::string volume = folder.File("fat32.img");
    const std::string disk = folder.File("disk.img");
    setenv("TOLVAREC_DISK_IMAGES", disk.c_str(), 1);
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
            if (record) names.push_back(NORV::RecordNameUtf8(record.Get()));
        }
    }
    return names;
}

int CountStartingWith(const std::vector<std::string>& names, const std::string& prefix)
{
    int count = 0;
    for (const std::string& name : names) count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// A rename task that counts one file as renamed and then holds until it is
// ended, as the stage ends a running one on its way out.
class CHeldRename final : public NORV::CDRTaskCtrl {
public:
    explicit CHeldRename(NORV::CDRProductAdapter* adapter) : m_adapter(adapter) { ResumeTask(); }
    ~CHeldRename() override { End(); }
    int Execute() override
    {
        m_adapter->AddRenameCompleted();
        while (GetState() == NORV::kTaskRunning) TarskBased_Sleep(1);
        return 0;
    }

protected:
    // The body must end before the base waits for it.
    void BeforeDestroy() override
    {
        End();
        CDRTaskCtrl::BeforeDestroy();
    }

private:
    void End() { SetState(NORV::kTaskForcedExit); }
    NORV::CDRProductAdapter* m_adapter;
};

NORV::IDRTaskCtrl* StartHeldRename(NORV::CDRProductAdapter* adapter, void*, int) { return new CHeldRename(adapter); }

// The disk is made once, before the first scan driver; each case scans it afresh.
class RenameImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder;
        s_made = MakeJpegDisk(*s_folder);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "the image tools failed";
        // The scanning page's own repair is off, so the names are left for the dialog.
        CAppServerGlobalSetting::Initialize();
        CAppServerGlobalSetting::GetInstance()->m_bRenameSwitch = false;
        const int row = ScanPageDiskRow(m_drives, 2, true);
        ASSERT_GE(row, 0);
        m_scan = std::make_unique<CDataScanWidget>(nullptr);
        QSignalSpy codes(m_scan.get(), &CDataScanWidget::signalDataScanReturn);
        QString driveName = "R:";
        m_scan->Initialize(kModeDeep, nullptr, &m_drives, row, 0, kAllTypes, driveName);
        ASSERT_TRUE(codes.wait(120000));
        if (!m_scan->GetScanRecordFile().isEmpty()) QFile::remove(m_scan->GetScanRecordFile());
        ASSERT_EQ(codes.takeFirst().at(0).toInt(), kDataScanResults);
    }
    void TearDown() override
    {
        if (m_scan) m_scan->Uninitialize(true);
        m_scan.reset();
        GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
        CAppServerGlobalSetting::Uninitialize();
    }

    static CTestFolder* s_folder;
    static bool s_made;
    QListModelCommon m_drives;
    std::unique_ptr<CDataScanWidget> m_scan;
};

CTestFolder* RenameImageTest::s_folder = nullptr;
bool RenameImageTest::s_made = false;

TEST_F(RenameImageTest, StartedAtOnceItRenamesTheCarvedPictures)
{
    QTreeItemModelEx& tree = *m_scan->GetPathTree();
    const std::vector<std::string> before = ListedNames(tree);
    ASSERT_EQ(CountStartingWith(before, "Trip_"), 0);
    ASSERT_EQ(CountStartingWith(before, "Lake_"), 0);

    {
        // The dialog deletes itself on close.
        QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, true);
        dialog->Initialize(&tree);
        EXPECT_TRUE(dialog->ConfirmStage()->isHidden());
        // The user presses OK once the stage offers it.
        QTimer pressOk;
        QObject::connect(&pressOk, &QTimer::timeout, [&dialog] {
            if (dialog && dialog->TaskStage()->GetRenameTaskFinish())
                dialog->TaskStage()->findChild<QPushButton*>("openPathBtn")->click();
        });
        pressOk.start(50);
        EXPECT_EQ(dialog->exec(), 1);
        QTest::qWait(50);
        EXPECT_TRUE(dialog.isNull());
    }
    const std::vector<std::string> after = ListedNames(tree);
    EXPECT_EQ(CountStartingWith(after, "Trip_CanonEOS5D_"), 1);
    EXPECT_EQ(CountStartingWith(after, "Lake_"), 1);
    EXPECT_EQ(after.size(), before.size());

    {
        // A title-bar close while the task runs: 0, and the task is ended.
        QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, true);
        dialog->Initialize(&tree);
        QTimer::singleShot(0, dialog.data(), [&dialog] { dialog->slotCloseBtnClicked(false); });
        EXPECT_EQ(dialog->exec(), 0);
        QTest::qWait(50);
        EXPECT_TRUE(dialog.isNull());
    }
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRename), kThreadStateNotRunning);
}

TEST_F(RenameImageTest, WhileTheTaskRunsTheStageShowsTheEnginesShareOfRenamedFiles)
{
    const CTaskKindOverride held(NORV::kTaskRename, &StartHeldRename);
    IDataRecoveryScanDriver* driver = GetScanDrive();
    CRenameTaskWidget stage(nullptr);
    stage.Initialize(m_scan->GetPathTree());
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->GetRenameCompletedFiles() == 1; }, 5000));
    const unsigned long long need = driver->GetNeedRenameFiles();
    ASSERT_GE(need, 2u) << "the carved pictures";
    stage.slotTimeout();
    const int percent = static_cast<int>(100 / need);
    ASSERT_GT(percent, 0);
    EXPECT_EQ(stage.ProgressValue(), percent);
    EXPECT_EQ(stage.TipsText().toStdString(), "正在重命名文件，已完成 " + std::to_string(percent) + " %");
    EXPECT_FALSE(stage.GetRenameTaskFinish());
    EXPECT_FALSE(stage.OkButtonShown());
}

}  // namespace
