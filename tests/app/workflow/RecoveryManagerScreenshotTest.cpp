// The controller in a plain host window: a walk from the home page through
// the deleted-files tile, the file types and the disk's partition to the
// scan and its results, grabbed at each page, the exit question after a
// record failed to load, and a close by the window manager in the middle of
// a scan.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

#include "CMessageDialog.h"
#include "CModeItemWidget.h"
#include "RecoveryManagerProbe.h"
#include "Screenshot.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

const QColor kAccent(23, 142, 240);

class CRecoveryManagerScreenshotTest : public CScanPageDiskTest {
protected:
    void SetUp() override
    {
        CScanPageDiskTest::SetUp();
        if (HasFatalFailure()) return;
        m_host = std::make_unique<QWidget>();
        m_host->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_manager = new CRecoveryManagerWidget(m_host.get());
        layout->addWidget(m_manager);
        m_host->resize(1000, 660);
        m_host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }
    void TearDown() override
    {
        if (m_manager) {
            if (CDataScanWidget* scan = Probe::Scan(*m_manager))
                if (!scan->GetScanRecordFile().isEmpty()) QFile::remove(scan->GetScanRecordFile());
            m_manager->Uninitialize();
        }
        m_host.reset();
    }

    QImage Grab(const char* name)
    {
        QTest::qWait(150);
        return GrabScreenshot(m_host.get(), name);
    }
    static QPushButton* NextButton(QWidget* page) { return page->findChild<QPushButton*>("commonBtn"); }

    std::unique_ptr<QWidget> m_host;
    CRecoveryManagerWidget* m_manager = nullptr;
};

TEST_F(CRecoveryManagerScreenshotTest, WalkFromHomeToTheResults)
{
    CRecoveryManagerWidget& m = *m_manager;
    ASSERT_EQ(Probe::Current(m), Probe::kHome);
    QImage image = Grab("manager-home");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), kAccent, 40)) << "no tiles";

    // The deleted-files tile.
    CModeSelectWidget* home = Probe::Home(m);
    CModeItemWidget* tile = nullptr;
    for (CModeItemWidget* item : home->findChildren<CModeItemWidget*>())
        if (item->GetMode() == 0) tile = item;
    ASSERT_NE(tile, nullptr);
    const QPoint global = tile->mapToGlobal(tile->rect().center());
    QCursor::setPos(global);
    QTest::qWait(50);
    QTest::mousePress(home, Qt::LeftButton, Qt::NoModifier, home->mapFromGlobal(global));
    ASSERT_EQ(Probe::Current(m), Probe::kFileType) << "the switch query has not ended: the file types come first";
    image = Grab("manager-file-types");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), QColor(0, 0, 0), 120));

    QTest::mouseClick(NextButton(Probe::Page(m, Probe::kFileType)), Qt::LeftButton);
    ASSERT_EQ(Probe::Current(m), Probe::kDrive);
    CDriveSelectWidget* drive = Probe::Drive(m);
    ASSERT_TRUE(ChooseScanPageDisk(*drive));
    image = Grab("manager-drive");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), kAccent, 40)) << "no chosen tile";

    QTest::mouseClick(NextButton(drive), Qt::LeftButton);
    ASSERT_EQ(Probe::Current(m), Probe::kScan);
    image = Grab("manager-scan");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), QColor(0, 0, 0), 120));

    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    image = Grab("manager-results");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, image.width(), image.height()), kAccent, 40));
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
}

// A record that cannot be read loads nothing, said once; closing on its
// empty results asks the exit question all the same, without a line about a
// saved record.
TEST_F(CRecoveryManagerScreenshotTest, TheExitQuestionAfterARecordFailedToLoad)
{
    const std::string damaged = s_folder->Write("damaged.tvr", "not a record");
    CRecoveryManagerWidget& m = *m_manager;
    {
        CDialogAnswer caution(1, "无法读取保存的扫描记录");
        CDialogAnswer reminder(1, "未能从扫描记录中读取到任何数据");
        m.ImportScanData(QString::fromStdString(damaged));
        ASSERT_TRUE(QTest::qWaitFor([&] { return caution.Seen(); }, 20000)) << "the record was not refused";
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        // The caution told it: the results page adds no second box.
        EXPECT_FALSE(QTest::qWaitFor([&] { return reminder.Seen(); }, 1500)) << "one event was told twice";
    }
    QImage question;
    QTimer grab;
    QObject::connect(&grab, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        grab.stop();
        QTest::qWait(100);
        question = GrabScreenshot(dialog, "manager-exit-question-no-record");
        dialog->done(CMessageDialog::ResultClosed);
    });
    grab.start(20);
    EXPECT_FALSE(m.CanBeColse()) << "the window closed without a question";
    ASSERT_FALSE(question.isNull()) << "no question was asked";
    EXPECT_TRUE(HasColourNear(question, question.rect(), QColor(0, 0, 0), 120)) << "no title";
    EXPECT_TRUE(HasColourNear(question, question.rect(), kAccent, 60)) << "no buttons";
}

// The window manager closes the window mid-scan; the application's main
// then tears the workflow down before the window goes.
TEST_F(CRecoveryManagerScreenshotTest, WindowManagerCloseMidScanLeavesNoTaskRunning)
{
    QListModelCommon rows;
    const int row = ScanPageDiskRow(rows, 2, true);
    ASSERT_GE(row, 0);
    CSmallReadWindows small;
    Probe::StartFresh(*m_manager, &rows, kModeDeep, row);
    ASSERT_TRUE(WaitForScanRunning());
    Probe::Scan(*m_manager)->slotPauseScan(false);
    QTest::qWait(100);
    ASSERT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStatePause);
    Grab("manager-scan-before-close");
    m_host->windowHandle()->close();
    QTest::qWait(50);
    EXPECT_FALSE(m_host->isVisible());
    m_manager->Uninitialize();
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    m_host.reset();
    m_manager = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(200);
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    GetScanDrive()->DeleteAllListItems(&rows, 0, kListTypeFiles);
}

}  // namespace
