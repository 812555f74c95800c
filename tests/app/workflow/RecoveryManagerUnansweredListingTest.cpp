// The workflow page controller over a disk that did not answer while the
// drives were listed: its volumes may be missing from what was listed, so a
// start on that listing goes back to the drive page, listed anew.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "ImageDiskScan.h"
#include "ModePageDisks.h"
#include "RecoveryManagerBed.h"
#include "RecoveryManagerProbe.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

// The disk's tile on the drive page, once it is loaded; null without one.
CSelectItemWidget* DiskTile(CDriveSelectWidget& page, const std::string& disk)
{
    CBaseModeWidget* tiles = page.GetModePage();
    if (!QTest::qWaitFor([&] { return tiles->IsLoaded(); }, 20000)) return nullptr;
    for (CSelectItemWidget* tile : tiles->GetTiles())
        if (tile->GetItemIndex() >= 0 &&
            EngineLink::DriveNodeOfRow(tiles->GetListModel(), tile->GetItemIndex()).toStdString() == disk)
            return tile;
    return nullptr;
}

// A deep scan chosen on a listing made while the disk did not answer: the
// user is told it stopped answering and chooses again among the drives
// listed anew, where the disk, answering now, is offered as it is; the scan
// then runs, at the first try.
TEST_F(CRecoveryManagerWidgetTest, AStartOnAListingMadeWhileTheDiskDidNotAnswerListsTheDrivesAgain)
{
    CTestFolder folder;
    const std::string volume = folder.File("silent-fat32.img");
    const std::string disk = folder.File("silent.img");
    ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "SILENTVOL") &&
                MakeDiskAroundVolume(disk, volume, "c"));
    auto silent = std::make_shared<std::atomic<bool>>(true);
    OfferDisks(folder, {disk}, std::string(), silent);
    CRecoveryManagerWidget& m = Manager();
    ToDrivePage(kModeDeep);
    CDriveSelectWidget* start = Probe::Drive(m);
    ASSERT_NE(start, nullptr);
    CSelectItemWidget* tile = DiskTile(*start, disk);
    ASSERT_NE(tile, nullptr) << "the disk is not listed";
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // It answers again before the user starts.
    silent->store(false);
    {
        // Told as silent, never as removed: it may answer again.
        CDialogAnswer notice(1, "要扫描的驱动器已停止响应");
        start->slotNextBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.Seen(); }, 20000)) << "no notice came";
    }
    Settle();
    EXPECT_EQ(Probe::Scan(m), nullptr) << "a scan ran over what the silent disk was listed as";
    CDriveSelectWidget* again = Probe::Drive(m);
    ASSERT_NE(again, nullptr);
    tile = DiskTile(*again, disk);
    ASSERT_NE(tile, nullptr) << "the disk is not listed again";
    EXPECT_FALSE(EngineLink::WasRowListedUnanswered(again->GetModePage()->GetListModel(), tile->GetItemIndex()));
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    again->slotNextBtnClicked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Probe::Scan(m) != nullptr; }, 20000)) << "the scan did not start";
    m_manager.reset();
    Settle();
    diskarb::SetMachineDiskCatalogs(nullptr);
}

}  // namespace
