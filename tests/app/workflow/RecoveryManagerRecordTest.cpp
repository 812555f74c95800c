// Scan records imported into the workflow page controller, and its
// teardown while a scan or an import runs.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "CAppServerGlobalSetting.h"
#include "CPartionModeWidget.h"
#include "EngineDriveCalls.h"
#include "RecordingOpener.h"
#include "RecoveryManagerBed.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

// A deep scan's record of the whole disk, taken on the drive page for a
// drive: it loads into the whole disk it scanned, never into a partition of
// that disk, whose files it would then show as that partition's.
TEST_F(CRecoveryManagerWidgetTest, ARecordTakenForADriveLoadsOnlyIntoTheDriveItScanned)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    struct tagCase {
        const char* why;
        bool wholeDisk;
        bool loads;
    };
    const tagCase kCases[] = {
        {"a partition of the scanned disk", false, false},
        {"the scanned whole disk", true, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const int row = ScanPageDiskRow(m_rows, 2, c.wholeDisk);
        ASSERT_GE(row, 0);
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer caution(1, "无法读取保存的扫描记录");
        Probe::StartRecord(m, &m_rows, row, record);
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        EXPECT_EQ(caution.Seen(), !c.loads);
        EXPECT_EQ(Probe::Scan(m)->GetFileCount() > 0, c.loads);
        m_manager.reset();
        Settle();
    }
}

TEST_F(CRecoveryManagerWidgetTest, ImportWhileAScanIsInViewIsIgnored)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    const int row = ScanPageDiskRow(m_rows, 0, false);
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeleted, row);
    CDataScanWidget* scan = Probe::Scan(m);
    m.ImportScanData(record);
    EXPECT_EQ(Probe::Scan(m), scan);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeDeleted);
    EXPECT_TRUE(scan->GetScanRecordFile().isEmpty()) << "the record was not loaded";
}

TEST_F(CRecoveryManagerWidgetTest, ImportOnTheResultsPageLoadsTheRecordInMode4)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
    CRecoveryManagerWidget& m = Manager();
    QPointer<QWidget> results = Probe::Results(m);
    QPointer<QWidget> scan = Probe::Scan(m);
    QPointer<QWidget> drive = Probe::Drive(m);
    QPointer<QWidget> fileTypes = Probe::Page(m, Probe::kFileType);
    m.ImportScanData(record);
    Settle();
    for (const QPointer<QWidget>& page : {results, scan, drive, fileTypes}) EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Probe::Current(m), Probe::kScan);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeLostPartition);
    EXPECT_EQ(Probe::Scan(m)->GetScanRecordFile(), record);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));

    // No drive page says what to rescan: the deep-scan codes change nothing.
    for (int code : {kDataReviewDeepScan, kDataReviewDiskScan}) {
        SCOPED_TRACE(code);
        QPointer<QWidget> shown = Probe::Results(m);
        m.slotDataReviewReturn(code);
        Settle();
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(Probe::Current(m), Probe::kResults);
        EXPECT_FALSE(Probe::DeepRescan(m));
        EXPECT_NE(Probe::Scan(m), nullptr);
    }

    // The record exists: the exit question points to it.
    {
        CDialogAnswer answer(2);
        EXPECT_FALSE(m.CanBeColse());
        EXPECT_TRUE(answer.Says("本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。"));
    }

    // Back from the loaded record: no drive page was left, a new one is shown.
    m.slotDataScanReturn(kDataScanBack);
    Settle();
    EXPECT_EQ(Probe::Current(m), Probe::kDrive);
    EXPECT_EQ(Probe::Scan(m), nullptr);
}

TEST_F(CRecoveryManagerWidgetTest, TeardownEndsARunningScanOrImport)
{
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CRecoveryManagerWidget& m = Manager();
    CHeldDeepScans held;  // a small disk's scan could end before the first look
    Probe::StartFresh(m, &m_rows, kModeDeep, row);
    ASSERT_TRUE(WaitForScanRunning());
    // Let go while the teardown waits: the scan goes on only after the exit was asked.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CHeldDeepScans::Release();
    });
    m.Uninitialize();
    release.join();
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    for (int i = 0; i < Probe::kPageCount; ++i)
        if (i != Probe::kHome && i != Probe::kRecommend) {
            EXPECT_EQ(Probe::Page(m, static_cast<Probe::ePage>(i)), nullptr) << i;
        }
    EXPECT_EQ(Probe::Current(m), Probe::kHome);
}

}  // namespace
