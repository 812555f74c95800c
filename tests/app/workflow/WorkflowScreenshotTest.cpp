// Pictures of the running scanning page and of the rebuild dialog, with a
// few pixel probes so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "CBuildDataTreeDialog.h"
#include "CDataScanWidget.h"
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
