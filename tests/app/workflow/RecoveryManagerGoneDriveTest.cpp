// The workflow page controller over drives that went: a rescan of a drive
// no longer listed, a removed image, a start of a drive gone since the
// listing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CAppServerGlobalSetting.h"
#include "CPartionModeWidget.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "ImageDiskScan.h"
#include "LostPartitionDisk.h"
#include "ModePageDisks.h"
#include "RecordingOpener.h"
#include "RecoveryManagerBed.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "ScopedEnv.h"
#include "ScopedNoAnswerBound.h"
#include "WorkflowVocabulary.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

// A listing of the few images offered ends well within this.
constexpr int kListingEndsWithinMs = 20000;

// Offers the images alone. The engine's first listing of its disks answers
// every listing asked for while it runs with what it found: one under way as
// the images are offered would hide them from the next page. The page lists
// once no listing is under way.
void OfferOnceListed(const CTestFolder& folder, const std::vector<std::string>& images)
{
    OfferDisks(folder, images, std::string());
    ASSERT_TRUE(QTest::qWaitFor([] { return !EngineLink::DriveListingPending(); }, kListingEndsWithinMs))
        << "the engine's listing under way never ended";
}

// The drive tile whose name holds label; null when none is listed.
CSelectItemWidget* TileNamed(CBaseModeWidget& mode, const char* label)
{
    for (CSelectItemWidget* tile : mode.GetTiles())
        if (tile->GetItemIndex() >= 0 && tile->GetName().contains(QString::fromUtf8(label))) return tile;
    return nullptr;
}

// A rescan whose partition the rebuilt drive page no longer lists: a
// message, then a drive page to choose from, never a scanning page that waits.
TEST_F(CRecoveryManagerWidgetTest, ARescanOfADriveNoLongerListedSaysSoAndLeadsToTheDrivePage)
{
    struct tagGoneCase {
        const char* why;
        bool wizard;
        int mode;
    };
    const tagGoneCase kCases[] = {
        {"the scan-kind page's start in the wizard scene", true, kModeDeleted},
        {"the results page's deep scan in the home scene", false, kModeDeep},
    };
    // No listed drive has this row: the remembered description matches none.
    constexpr int kUnlistedRow = 100000;
    for (const tagGoneCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        if (c.wizard)
            m.slotModeSelectReturn(kModeSelectWizard);
        else
            ToDrivePage(kModeDeleted);
        ASSERT_NE(Probe::Drive(m), nullptr);
        ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
        QPointer<QWidget> rebuilt;
        Probe::SetDeepRescan(m, !c.wizard);
        CDialogAnswer message(1);
        Probe::StartRescan(m, c.mode, kUnlistedRow);
        rebuilt = Probe::Drive(m);
        ASSERT_TRUE(QTest::qWaitFor([&] { return message.Seen(); }, 20000)) << "no message came";
        EXPECT_TRUE(message.Says("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。"));
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kDrive);
        EXPECT_EQ(Probe::Scene(m), c.wizard ? kSceneWizard : kSceneHome);
        EXPECT_TRUE(rebuilt.isNull()) << "the rebuilt page is gone";
        EXPECT_EQ(Probe::Scan(m), nullptr) << "no scanning page is left waiting";
        EXPECT_FALSE(Probe::DeepRescan(m));
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
        // The new drive page lists the drives again and starts what the user chooses.
        ASSERT_TRUE(ChooseScanPageDisk(*Probe::Drive(m)));
        m_manager.reset();
        Settle();
    }
}

// An image removed while its results are shown: the results page's deep scan
// lists the drives again, no longer finds it and says so.
TEST_F(CRecoveryManagerWidgetTest, ARemovedImageLeavesTheListAndItsRescanSaysSo)
{
    CTestFolder dir;
    const std::string copy = dir.File("copy.img");
    ASSERT_TRUE(MakeSparseFile(copy, tagScanPageDisk::kDiskBytes));
    ASSERT_TRUE(SpliceFile(s_disk->path, copy, 0));
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", copy.c_str());
    ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
    ASSERT_EQ(::unlink(copy.c_str()), 0);

    // The first question asked, whichever it is: a rescan that went on would greet its results instead.
    CDialogAnswer message(1);
    Manager().slotDataReviewReturn(kDataReviewDeepScan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message.Seen(); }, kRunPatienceMs)) << "no message came";
    EXPECT_TRUE(message.Says("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。"));
    Settle();
    EXPECT_EQ(Probe::Current(Manager()), Probe::kDrive);
    EXPECT_EQ(Probe::Scan(Manager()), nullptr) << "no scanning page is left waiting";
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

// The chosen drive goes after the page listed it: its start says so, and
// once the notice is answered the program is on a drive page that lists
// the drives again, on every road that starts a scan from a listed row,
// and chooses none of those left: the user chooses again.
TEST_F(CRecoveryManagerWidgetTest, AStartOfADriveGoneSinceTheListingSaysSoAndListsTheDrivesAgain)
{
    enum eRoad { kQuick, kDeep, kLostPartition };
    struct tagCase {
        const char* why;
        eRoad road;
    };
    const tagCase kCases[] = {
        {"a quick scan", kQuick},
        {"a deep scan", kDeep},
        {"a found partition's scan", kLostPartition},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        CRecoveryManagerWidget& m = Manager();
        CDriveSelectWidget* start = nullptr;
        std::string disk;
        if (c.road == kLostPartition) {
            tagLostPartitionDisk lost;
            ASSERT_TRUE(MakeLostPartitionDisk(folder, lost));
            disk = lost.path;
            ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk, start));
        } else {
            const std::string volume = folder.File("gone-fat32.img");
            disk = folder.File("gone.img");
            ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "GONEVOL") &&
                        MakeDiskAroundVolume(disk, volume, "c"));
            ASSERT_NO_FATAL_FAILURE(OfferOnceListed(folder, {disk}));
            ToDrivePage(c.road == kDeep ? kModeDeep : kModeDeleted);
            start = Probe::Drive(m);
            ASSERT_NE(start, nullptr);
            CBaseModeWidget* tiles = start->GetModePage();
            ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->IsLoaded(); }, 20000));
            CSelectItemWidget* tile = TileNamed(*tiles, "GONEVOL");
            ASSERT_NE(tile, nullptr) << "the disk's partition is not listed";
            QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        }
        // The disk goes, another stays, and the machine's drives are listed again meanwhile.
        const std::string stays = folder.File("stays.img");
        ASSERT_TRUE(MakeFileSystemImage(stays, "exfat", 8ull * 1024 * 1024, "STAYS"));
        ASSERT_NO_FATAL_FAILURE(OfferOnceListed(folder, {stays}));
        {
            CDriveSelectWidget elsewhere(nullptr, kModeDeep, kSceneHome, false, false, 0);
            elsewhere.Initialize();
            ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.GetModePage()->IsLoaded(); }, 20000));
            elsewhere.Uninitialize(true);
        }
        CDialogAnswer notice(1, "要扫描的驱动器已不可用");
        start->slotNextBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.Seen(); }, 20000)) << "no notice came";
        Settle();
        EXPECT_EQ(Probe::Current(m), Probe::kDrive);
        EXPECT_EQ(Probe::Scan(m), nullptr) << "no scanning page is left behind";
        CDriveSelectWidget* drive = Probe::Drive(m);
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return drive->GetModePage()->IsLoaded(); }, 20000))
            << "the drive page did not list the drives again";
        CBaseModeWidget* page = drive->GetModePage();
        bool staysListed = false;
        for (CSelectItemWidget* tile : page->GetTiles()) {
            const QString node = EngineLink::DriveNodeOfRow(page->GetListModel(), tile->GetItemIndex());
            EXPECT_NE(node.toStdString(), disk) << "still offered: " << tile->GetName().toStdString();
            staysListed = staysListed || node.toStdString() == stays;
            EXPECT_FALSE(tile->IsChecked()) << "chosen for the user: " << tile->GetName().toStdString();
        }
        EXPECT_TRUE(staysListed) << "the disk that stayed is not listed";
        EXPECT_EQ(page->GetSelectedIndex(), -1) << "a drive was chosen for the user";
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
        m_manager.reset();
        Settle();
        diskarb::SetMachineDiskCatalogs(nullptr);
    }
}

// A found partition's scan started while its disk hangs (an image on a mount
// whose file-system daemon stopped, what the search read of it no longer
// cached): the start reads the disk, and the window is held by that read
// only for the few seconds a disk is given to answer.
TEST_F(CRecoveryManagerWidgetTest, AFoundPartitionsStartOnADiskThatHangsLeavesTheWindow)
{
    // Far past the seconds a call is given; a start this long waited on the disk.
    constexpr std::chrono::seconds kLeftWithin{15};
    CKillableFuseMount mount(128ull * 1024 * 1024);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    CTestFolder folder(mount.Path());
    tagLostPartitionDisk lost;
    ASSERT_TRUE(MakeLostPartitionDisk(folder, lost));
    CDriveSelectWidget* start = nullptr;
    ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, lost.path, start));
    const int image = open(lost.path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(image, 0);
    ASSERT_EQ(posix_fadvise(image, 0, 0, POSIX_FADV_DONTNEED), 0);
    close(image);
    ASSERT_TRUE(mount.Freeze(true));
    {
        // The disk hangs on purpose: no need to wait out the program's bound.
        const CScopedNoAnswerBound bound(std::chrono::milliseconds(500));
        CUnfreezeLate answersLate(mount, kLeftWithin * 2);
        CDialogAnswer notice(1);
        const auto began = std::chrono::steady_clock::now();
        emit start->signalPartionModeReturn(kPartitionModeStart);
        const bool told =
            QTest::qWaitFor([&] { return notice.Seen(); }, std::chrono::milliseconds(kLeftWithin).count());
        EXPECT_LT(std::chrono::steady_clock::now() - began, kLeftWithin) << "the start waited on the disk";
        EXPECT_TRUE(told) << "the user was not told the start did not go";
    }
    ASSERT_TRUE(mount.Freeze(false));
    Settle();
}

}  // namespace
