// The results page on screen over a scanned FAT32 disk: with the browser,
// with search results, typing with the search popup open, and the reminder
// of an empty deep scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "BrowserDisk.h"
#include "CButtonUnderlineWidget.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSearchWidget.h"
#include "ModalDialog.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QTreeItemModelEx.h"
#include "Screenshot.h"
#include "SearchDisk.h"
#include "SearchKinds.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

const QColor kText(102, 102, 102);
const QColor kBlue(23, 142, 240);

// The results page on screen over the scanned search disk.
class ScannedResultsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSearchDisk(m_folder)) << "the image tools failed";
        m_scan = ScanBrowserDisk(m_drives, false);
        ASSERT_NE(m_scan, nullptr);
        m_page = std::make_unique<CDataReviewWidget>(nullptr);
        m_page->setAttribute(Qt::WA_DeleteOnClose, false);
        m_page->resize(1100, 720);
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->Initialize(kScanQuick, 0, 0, m_scan->GetPathTree(), m_scan->GetFileTypeTree(), m_scan->GetDeleteTree(),
                           kSceneHome, false, 0, "S:");
    }
    void TearDown() override
    {
        if (m_page) m_page->Uninitialize();
        m_page.reset();
        if (m_scan) m_scan->Uninitialize(true);
        m_scan.reset();
        GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
    }

    CTestFolder m_folder;
    QListModelCommon m_drives;
    std::unique_ptr<CDataScanWidget> m_scan;
    std::unique_ptr<CDataReviewWidget> m_page;
};

TEST_F(ScannedResultsScreenshotTest, BrowserAndSearchResults)
{
    QTest::qWait(1500);
    const QImage browser = GrabScreenshot(m_page.get(), "results-page-browser");
    EXPECT_TRUE(HasColourNear(browser, QRect(0, 60, 300, 300), kText, 30)) << "no tree text";
    EXPECT_TRUE(HasColourNear(browser, QRect(0, m_page->height() - 50, 300, 50), kBlue, 30)) << "no counter";

    // The search popup hangs below the search box, inside the window.
    m_page->slotSearchLineEditClick();
    auto* popup = m_page->findChild<CSearchSettingWidget*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    const QRect window = m_page->frameGeometry();
    const QRect shown = popup->frameGeometry();
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                              .toImage();
    screen.save(ScreenshotPath("results-page-search-popup"));
    EXPECT_TRUE(window.contains(shown)) << "popup " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height() << " in " << window.width() << "x" << window.height();
    m_page->slotSearchSettingReturn(QString(), kSearchKindClosed, false, false);
    QTest::qWait(100);

    auto* search = m_page->findChild<CSearchWidget*>();
    QSignalSpy finished(search, &CSearchWidget::signalSearchFinish);
    m_page->findChild<CSearchLineEdit*>("dataReviewSearchEdit")->setText("bin");
    m_page->slotSearchActionClick(false);
    ASSERT_TRUE(finished.wait(30000));
    search->slotSearchItemAllCheckStatus(true);
    QTest::qWait(500);
    const QImage results = GrabScreenshot(m_page.get(), "results-page-search");
    const QRect table = search->geometry().adjusted(0, 40, 0, -300);
    EXPECT_TRUE(HasColourNear(results, table, kText, 30)) << "no rows";
    EXPECT_TRUE(HasColourNear(results, QRect(m_page->width() - 420, m_page->height() - 50, 300, 50), kBlue, 30))
        << "no selected counter";
}

// The popup opens under the box as the user clicks into it, and what the user
// goes on typing lands in the box: the popup neither blocks the page nor
// takes the keyboard.
TEST_F(ScannedResultsScreenshotTest, TypingReachesTheBoxWhileThePopupShows)
{
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    auto* box = m_page->findChild<CSearchLineEdit*>("dataReviewSearchEdit");
    QTest::mouseClick(box, Qt::LeftButton);
    auto* popup = m_page->findChild<CSearchSettingWidget*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::qWait(300);
    // Keys go to the window that has the keyboard, as the window system sends them.
    QWindow* keyboard = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : m_page->windowHandle();
    for (const char key : std::string("report")) QTest::keyClick(keyboard, key);
    EXPECT_EQ(box->text(), "report");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), m_page.get()) << "the popup took the keyboard";
    GrabScreenshot(popup, "results-page-search-popup-typing");
    GrabScreenshot(m_page.get(), "results-page-search-typed");
}

// The press on a tab of the popup gives the popup the keyboard, as a desktop
// does; once a kind that takes typing is chosen, the keyboard is the box's
// again, and what the user types lands there without a click into it.
TEST_F(ScannedResultsScreenshotTest, AfterATabIsChosenTypingReachesTheBox)
{
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    auto* box = m_page->findChild<CSearchLineEdit*>("dataReviewSearchEdit");
    QTest::mouseClick(box, Qt::LeftButton);
    auto* popup = m_page->findChild<CSearchSettingWidget*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    popup->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == popup; }, 5000));
    QTest::mouseClick(popup->Tab(kSearchKindFormat)->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_page.get(); }, 5000))
        << "the popup kept the keyboard";
    QWindow* keyboard = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : m_page->windowHandle();
    for (const char key : std::string("docx")) QTest::keyClick(keyboard, key);
    EXPECT_EQ(box->text(), "docx");
}

// A switch to another kind's tab and back keeps what was typed for the first.
TEST_F(ScannedResultsScreenshotTest, SwitchingTheSearchTabKeepsWhatWasTyped)
{
    auto* box = m_page->findChild<CSearchLineEdit*>("dataReviewSearchEdit");
    m_page->slotSearchLineEditClick();
    auto* popup = m_page->findChild<CSearchSettingWidget*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    box->setText("report");
    box->clearFocus();
    const QImage typed = GrabScreenshot(box, "results-page-search-box-typed");
    QTest::mouseClick(popup->Tab(kSearchKindFormat)->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty()) << "the format tab has its own text";
    QTest::mouseClick(popup->Tab(kSearchKindName)->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(box->text(), "report");
    box->clearFocus();
    EXPECT_EQ(GrabScreenshot(box, "results-page-search-box-switched"), typed) << "the box looks otherwise";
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
    page.Initialize(kScanDeep, 0, 0, &path, &fileType, &deleted, kSceneHome, false, 0, "S:");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shot; }, 5000));
    GrabScreenshot(&page, "results-page-empty-deep");
    page.Uninitialize();
}

}  // namespace
