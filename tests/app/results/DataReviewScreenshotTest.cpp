// The results page on screen over a scanned FAT32 disk: with the browser,
// with search results, typing with the search popup open, and the reminder
// of an empty deep scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "BrowserDisk.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSearchWidget.h"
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

// The popup opens under the box as the user clicks into it, and what the user
// goes on typing lands in the box: the popup neither blocks the page nor
// takes the keyboard.
TEST(DataReviewScreenshotTest, TypingReachesTheBoxWhileThePopupShows)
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
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        auto* box = page.findChild<CSearchLineEdit*>("dataReviewSearchEdit");
        QTest::mouseClick(box, Qt::LeftButton);
        auto* popup = page.findChild<CSearchSettingWidget*>();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(300);
        // Keys go to the window that has the keyboard, as the window system sends them.
        QWindow* keyboard = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : page.windowHandle();
        for (const char key : std::string("report")) QTest::keyClick(keyboard, key);
        EXPECT_EQ(box->text(), "report");
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &page) << "the popup took the keyboard";
        GrabScreenshot(popup, "results-page-search-popup-typing");
        GrabScreenshot(&page, "results-page-search-typed");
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
