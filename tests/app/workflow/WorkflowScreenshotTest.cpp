// Pictures of the running scanning page and of the rebuild dialog, with a
// few pixel probes so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "CBuildDataTreeDialog.h"
#include "CDataScanWidget.h"
#include "CScanTipsPanel.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "ScanPageImages.h"
#include "Screenshot.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

const QColor kAccent(23, 142, 240);

TEST(WorkflowScreenshotTest, RunningScanPage)
{
    CTestFolder folder;
    tagScanPageDisk disk;
    ASSERT_TRUE(MakeScanPageDisk(folder, disk));
    QListModelCommon drives;
    const int row = ScanPageDiskRow(drives, 2, true);
    ASSERT_GE(row, 0);
    CHeldDeepScans held;  // a small disk's scan would end before the page's first look
    auto* page = new CDataScanWidget(nullptr);
    page->resize(1000, 560);
    page->show();
    QString name = "F:";
    page->Initialize(kModeDeep, nullptr, &drives, row, 0, 2147483647, name);
    // Grabbed at the first progress shown, while the scan still runs.
    const QString initial = QString::fromUtf8("已用时间：");
    QLabel* timeRow = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>("scanLabel"))
        if (label->text() == initial) timeRow = label;
    ASSERT_NE(timeRow, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeRow->text() != initial; }, 10000)) << "no progress was shown";
    const QImage image = GrabScreenshot(page, "scan-page-running");
    EXPECT_TRUE(HasColourNear(image, QRect(40, 40, 260, 260), kAccent, 30)) << "no progress circle";
    EXPECT_TRUE(HasColourNear(image, QRect(330, 40, 600, 400), QColor(255, 79, 79), 20)) << "no red tip words";
    EXPECT_TRUE(HasColourNear(image, QRect(330, 40, 600, 200), QColor(0, 0, 0), 120)) << "no status text";
    CHeldDeepScans::Release();
    page->Uninitialize(true);
    delete page;
    GetScanDrive()->DeleteAllListItems(&drives, 0, kListTypeFiles);
}

// The deep scan's tips in each reading of the disk's health: every tip shows
// whole, with its red words, and only the calm one keeps the device tip.
TEST(WorkflowScreenshotTest, ScanTipsInEachHealth)
{
    const struct {
        const char* name;
        eScanHealth health;
        bool alarm;
    } kCases[] = {
        {"scan-tips-normal", eScanHealth::Normal, false},
        {"scan-tips-stuck", eScanHealth::Stuck, true},
        {"scan-tips-read-error", eScanHealth::ReadError, true},
        {"scan-tips-read-slow", eScanHealth::ReadSlow, true},
    };
    const CProgramStyleSheet look;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CScanTipsPanel panel(nullptr);
        panel.ShowForScan(true);
        panel.ShowHealth(c.health);
        panel.show();
        QTest::qWait(50);
        EXPECT_EQ(panel.IsAlarm(), c.alarm);
        const QImage image = GrabScreenshot(&panel, c.name);
        EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(255, 79, 79), 20)) << "no red tip words";
        int shownTips = 0;
        for (QLabel* tip : panel.findChildren<QLabel*>("scanTip")) {
            if (tip->isHidden()) continue;
            ++shownTips;
            EXPECT_LE(tip->heightForWidth(tip->width()), tip->height()) << "cut off: " << tip->text().toStdString();
            EXPECT_LE(tip->geometry().bottom(), panel.height()) << "below the panel: " << tip->text().toStdString();
        }
        EXPECT_EQ(shownTips, c.alarm ? 1 : 2);
    }
}

TEST(WorkflowScreenshotTest, BuildDialog)
{
    QTreeItemModelEx tree(kPathTree, false);
    auto* dialog = new CBuildDataTreeDialog(&tree, 1, true, nullptr);
    dialog->findChild<QProgressBar*>("buildProgressbar")->setValue(40);
    dialog->show();
    QTest::qWait(100);
    const QImage image = GrabScreenshot(dialog, "build-data-tree-dialog");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 60, image.width(), 120), QColor(0, 0, 0), 120)) << "no tips text";
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), kAccent, 40)) << "no bar";
    delete dialog;
}

}  // namespace
