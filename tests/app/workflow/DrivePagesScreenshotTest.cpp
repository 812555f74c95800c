// Pictures of the drive selection page in the home and the wizard scene and
// of the lost-partition page with the partitions its search found, or after
// its disk went during the search, with a few pixel probes so a blank or
// cut-off picture fails. The engine keeps every disk it listed: the wiped
// disk is searched before the others come.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include "CDriveSelectWidget.h"
#include "CPartionModeWidget.h"
#include "DiskImageTools.h"
#include "LostPartitionDisk.h"
#include "ModePageDisks.h"
#include "Screenshot.h"
#include "WorkflowVocabulary.h"

namespace {

const QColor kAccent(23, 142, 240);
const QColor kText(0x1A, 0x1A, 0x1A);
const QColor kDisabled(0xA8, 0xD3, 0xF7);

class DrivePagesScreenshotTest : public CModePageDisksTest {
protected:
    static QImage Shoot(CDriveSelectWidget& page, const QString& name)
    {
        page.resize(1000, 640);
        page.show();
        page.Initialize();
        EXPECT_TRUE(page.GetModePage() && QTest::qWaitFor([&] { return page.GetModePage()->IsLoaded(); }, 20000));
        QTest::qWait(50);
        QImage image = GrabScreenshot(&page, name);
        EXPECT_TRUE(HasColourNear(image, QRect(0, 0, 1000, 120), kText, 60)) << "no title";
        const QRect bottom(0, 560, 1000, 80);
        EXPECT_TRUE(HasColourNear(image, bottom, kAccent, 40) || HasColourNear(image, bottom, kDisabled, 20))
            << "no start button";
        return image;
    }
};

TEST_F(DrivePagesScreenshotTest, WizardSceneLostPartitionWithFoundRows)
{
    tagLostPartitionDisk lost;
    ASSERT_TRUE(MakeLostPartitionDisk(*s_folder, lost));
    Offer({lost.path}, false);
    CDriveSelectWidget page(nullptr, kModeLostPartition, kSceneWizard, false, false, 0);
    Shoot(page, "drive-page-wizard-lost-partition-empty");
    auto* partitions = static_cast<CPartionModeWidget*>(page.GetModePage());
    partitions->slotDiskItemSelectionClick(0, 0);  // the user's disk
    partitions->slotScanDiskBtnClicked(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !partitions->IsSearching(); }, 60000));
    ASSERT_EQ(partitions->findChildren<QTableWidget*>()[1]->rowCount(), 2);
    QTest::qWait(50);
    const QImage image = GrabScreenshot(&page, "drive-page-wizard-lost-partition-found");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 560, 1000, 80), kAccent, 30)) << "Next is not enabled";
    const QImage alone = GrabScreenshot(partitions, "lost-partition-page-found");
    EXPECT_TRUE(HasColourNear(alone, alone.rect(), kText, 60));
    page.Uninitialize(true);
}

// The lost-partition page after its disk stopped answering during the search.
TEST_F(DrivePagesScreenshotTest, WizardSceneLostPartitionWhoseDiskWent)
{
    const std::string large = s_folder->File("large.img");
    ASSERT_TRUE(MakeSparseFile(large, 64ULL << 30));
    Offer({large}, false);
    CDriveSelectWidget page(nullptr, kModeLostPartition, kSceneWizard, false, false, 0);
    Shoot(page, "drive-page-wizard-lost-partition-before-the-disk-went");
    auto* partitions = static_cast<CPartionModeWidget*>(page.GetModePage());
    partitions->slotDiskItemSelectionClick(0, 0);
    partitions->slotScanDiskBtnClicked(false);
    // While it searches, its stop button reads as one, as the scanning page's does.
    const QWidget* stop = partitions->findChild<QWidget*>("driveScanStop");
    ASSERT_TRUE(stop && QTest::qWaitFor([&] { return stop->isVisible(); }, 10000));
    const QImage searching = GrabScreenshot(&page, "drive-page-wizard-lost-partition-searching");
    const QRect button(stop->mapTo(&page, QPoint(0, 0)), stop->size());
    EXPECT_TRUE(HasColourNear(searching, button, kAccent, 40)) << "the stop button is an empty box";
    ASSERT_TRUE(PullOutSearchedDisk(eDiskGoes::kStopsAnswering));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !partitions->IsSearching(); }, 60000));
    QTest::qWait(50);
    const QImage image = GrabScreenshot(&page, "drive-page-wizard-lost-partition-source-lost");
    EXPECT_FALSE(HasColourNear(image, QRect(0, 560, 1000, 80), kAccent, 30)) << "Next is enabled";
    const QWidget* lost = partitions->findChild<QWidget*>("sourceLostLabel");
    ASSERT_TRUE(lost && lost->isVisible());
    const QRect where(lost->mapTo(&page, QPoint(0, 0)), lost->size());
    EXPECT_TRUE(HasColourNear(image, where, QColor(0x66, 0x66, 0x66), 40)) << "the lost-source text is not drawn";
    page.Uninitialize(true);
}

TEST_F(DrivePagesScreenshotTest, HomeSceneDeletedFiles)
{
    Offer({s_disks.fixedDisk}, false);
    CDriveSelectWidget page(nullptr, kModeDeleted, kSceneHome, false, false, 0);
    Shoot(page, "drive-page-home-deleted-files");
    page.Uninitialize(true);
}

}  // namespace
