// The results page on screen over a scanned FAT32 disk: with the browser,
// with search results, and the reminder of an empty deep scan.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "BrowserDisk.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSearchWidget.h"
#include "SearchKinds.h"
#include "ModalDialog.h"
#include "QTreeItemModelEx.h"
#include "Screenshot.h"
#include "SearchDisk.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

const QColor kText(102, 102, 102);
const QColor kBlue(23, 142, 240);

TEST(DataReviewScreenshotTest, BrowserAndSearchResults)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeSearchDisk(folder)) << "the image tools failed";
    QListModelCommon drives;
    std::unique_ptr<CDataScanWidget> scan = ScanBrowserDisk(drives, false);
    ASSERT_NE(scan, nullptr);
    {
        CDataReviewWidget page(nullptr);
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.resize(1100, 720);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.Initialize(0, 0, 0, scan->GetPathTree(), scan->GetFileTypeTree(), scan->GetDeleteTree(), 6, false, 0,
                        "S:");
        QTest::qWait(1500);
        const QImage browser = GrabScreenshot(&page, "results-page-browser");
        EXPECT_TRUE(HasColourNear(browser, QRect(0, 60, 300, 300), kText, 30)) << "no tree text";
        EXPECT_TRUE(HasColourNear(browser, QRect(0, page.height() - 50, 300, 50), kBlue, 30)) << "no counter";

        // The search popup hangs below the search box, inside the window.
        page.slotSearchLineEditClick();
        auto* popup = page.findChild<CSearchSettingWidget*>();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        const QRect window = page.frameGeometry();
        const QRect shown = popup->frameGeometry();
        const QImage screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                                  .toImage();
        screen.save(ScreenshotPath("results-page-search-popup"));
        EXPECT_TRUE(window.contains(shown)) << "popup " << shown.x() << "," << shown.y() << " " << shown.width()
                                            << "x" << shown.height() << " in " << window.width() << "x"
                                            << window.height();
        page.slotSearchSettingReturn(QString(), kSearchKindClosed, false, false);
        QTest::qWait(100);

        auto* search = page.findChild<CSearchWidget*>();
        QSignalSpy finished(search, &CSearchWidget::signalSearchFinish);
        page.findChild<CSearchLineEdit*>("dataReviewSearchEdit")->setText("bin");
        page.slotSearchActionClick(false);
        ASSERT_TRUE(finished.wait(30000));
        search->slotSearchItemAllCheckStatus(true);
        QTest::qWait(500);
        const QImage results = GrabScreenshot(&page, "results-page-search");
        const QRect table = search->geometry().adjusted(0, 40, 0, -300);
        EXPECT_TRUE(HasColourNear(results, table, kText, 30)) << "no rows";
        EXPECT_TRUE(HasColourNear(results, QRect(page.width() - 420, page.height() - 50, 300, 50), kBlue, 30))
            << "no selected counter";
        page.Uninitialize();
    }
    scan->Uninitialize(true);
    scan.reset();
    GetScanDrive()->DeleteAllListItems(&drives, 0, kListTypeFiles);
}

TEST(DataReviewScreenshotTest, ReminderOfAnEmptyDeepScan)
{
    QTreeItemModelEx path(kTreePath, false), fileType(kTreeFileType, false), deleted(kTreeDeleted, false);
    CDataReviewWidget page(nullptr);
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    page.resize(1100, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    bool shot = false;
    OnModalDialog([&](QDialog* box) {
        QTest::qWait(300);
        const QImage reminder = GrabScreenshot(box, "results-page-reminder");
        EXPECT_TRUE(HasColourNear(reminder, reminder.rect(), QColor(51, 51, 51), 40)) << "no text";
        shot = true;
        box->done(1);
    });
    page.Initialize(1, 0, 0, &path, &fileType, &deleted, 6, false, 0, "S:");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shot; }, 5000));
    GrabScreenshot(&page, "results-page-empty-deep");
    page.Uninitialize();
}

}  // namespace
