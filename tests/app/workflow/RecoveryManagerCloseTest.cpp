// The questions the workflow page controller asks before the window closes,
// and the results page's reminder of how the scan ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CMessageDialog.h"
#include "Common/CDRDeviceCall.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "GatedReadHolder.h"
#include "ImageDriveRow.h"
#include "LostPartitionDisk.h"
#include "RecordingOpener.h"
#include "RecoveryManagerBed.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "ScanRecordQuery.h"
#include "ScopedEnv.h"
#include "ScopedNoAnswerBound.h"
#include "WorkflowVocabulary.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;

using Slot = void (CRecoveryManagerWidget::*)(int);

TEST_F(CRecoveryManagerWidgetTest, TheStateSignalIsOnlyHandedOn)
{
    ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
    QSignalSpy states(&Manager(), &CRecoveryManagerWidget::signalPageStateUpdate);
    for (int state : {1, 0, 7}) emit Probe::Results(Manager())->signalDataReviewStateUpdate(state);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states.at(0).at(0).toInt(), 1);
    EXPECT_EQ(states.at(1).at(0).toInt(), 0);
    EXPECT_EQ(states.at(2).at(0).toInt(), 7);
    EXPECT_EQ(Probe::Current(Manager()), Probe::kResults);
}

// The question before closing on each page, recovery mode and answer.
TEST_F(CRecoveryManagerWidgetTest, CloseWithoutAScanOrResultsInViewAsksNothing)
{
    using P = CRecoveryManagerWidget;
    const std::vector<std::pair<const char*, std::vector<std::pair<Slot, int>>>> kCases = {
        {"home", {}},
        {"recommendation", {{&P::slotModeSelectReturn, kModeSelectPhone}}},
        {"file types", {{&P::slotModeSelectReturn, kModeSelectTile}}},
        {"drive", {{&P::slotModeSelectReturn, kModeSelectWizard}}},
        {"scan kinds", {{&P::slotModeSelectReturn, kModeSelectWizard}, {&P::slotGuideModeReturn, kGuideModeScanKind}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        CRecoveryManagerWidget& m = Manager();
        for (const auto& step : c.second) (m.*step.first)(step.second);
        CDialogAnswer any(1);
        EXPECT_TRUE(m.CanBeColse());
        EXPECT_FALSE(any.Seen());
        m_manager.reset();
        Settle();
    }
}

TEST_F(CRecoveryManagerWidgetTest, CloseDuringAScanAsksAndEndsTheScanOnOk)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
    };
    const tagCase kCases[] = {{"cancel", 0, false}, {"title-bar close", 2, false}, {"OK", 1, true}};
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CSmallReadWindows small;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CRecoveryManagerWidget& m = Manager();
        Probe::StartFresh(m, &m_rows, kModeDeep, row);
        ASSERT_TRUE(WaitForScanRunning());
        // Paused, so the small disk's scan cannot end while the question is open.
        Probe::Scan(m)->slotPauseScan(false);
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("数据正在扫描中，退出后扫描结果不会保留，确定要退出吗？数据丢失越早恢复效果越好！"));
        if (c.closes) {
            EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
            EXPECT_EQ(Probe::Scan(m), nullptr);
        } else {
            EXPECT_EQ(Probe::Current(m), Probe::kScan);
        }
        m_manager.reset();
        Settle();
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
    }
}

// The scan's disk stops answering while the exit question is open: the
// no-answer prompt is not stacked over the question, where a click meant to
// exit would answer the prompt, and the exit the user confirms closes.
TEST_F(CRecoveryManagerWidgetTest, NoPromptIsStackedOverTheExitQuestionAndAConfirmedExitCloses)
{
    constexpr std::chrono::milliseconds kNoAnswerBound{300};
    // Past the silence after which the user is asked: time for the prompt's
    // look and its way to the interface thread.
    constexpr auto kAskedBy = kNoAnswerBound + std::chrono::seconds(1);
    // The stuck read has waited kAskedBy well before this, however busy the
    // machine: a question still open then is answered and the case fails.
    constexpr auto kOpenAtMost = kAskedBy + std::chrono::seconds(30);
    // A disk of the case's own: one left stuck does not answer this process again.
    const std::string own = s_folder->File("stuck.img");
    ASSERT_TRUE(std::filesystem::copy_file(s_disk->path, own, std::filesystem::copy_options::overwrite_existing));
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", (s_disk->path + ":" + own).c_str());
    const int row = ScanPageDiskRow(m_rows, 2, true, own);
    ASSERT_GE(row, 0);
    CHeldDeepScans held;
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeep, row);
    ASSERT_TRUE(QTest::qWaitFor([] { return CHeldDeepScans::IsHolding(); }, kRunPatienceMs))
        << "the scan never reached its carving";
    const auto handle = OpenedDeviceHandle(*static_cast<CDataRecoveryScanDriver*>(GetScanDrive()));
    ASSERT_TRUE(handle) << "the scan never opened its disk";
    CReadGate gate(*handle);
    ASSERT_TRUE(gate);
    CHeldDeepScans::Release();
    ASSERT_TRUE(gate->WaitForReader(std::chrono::milliseconds(kRunPatienceMs))) << "the scan never read its disk";
    // The disk hangs on purpose from here: no need to wait out the program's bound.
    const CScopedNoAnswerBound bound(kNoAnswerBound);
    bool stacked = false;
    bool confirmed = false;
    bool unasked = false;
    // Set once the exit question shows: a prompt is stacked over it only
    // while it is open; one that opens once it was answered, as the window
    // closes, is another matter.
    QPointer<QDialog> question;
    QElapsedTimer open;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        QString texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text();
        if (!texts.contains(QString::fromUtf8("数据正在扫描中"))) {
            stacked = stacked || (question && question->isVisible());
            dialog->done(CMessageDialog::ResultClosed);
            return;
        }
        if (!question) {
            question = dialog;
            open.start();
        }
        if (NORV::CDRDeviceCall::LongestWait() < kAskedBy) {
            if (std::chrono::milliseconds(open.elapsed()) < kOpenAtMost) return;
            unasked = true;
        }
        confirmed = true;
        // The disk answers as the user exits: the run ends rather than stays
        // parked on it for the rest of the program.
        gate->Open();
        dialog->done(CMessageDialog::ResultOk);
    });
    watch.start(10);
    EXPECT_TRUE(m.CanBeColse());
    watch.stop();
    EXPECT_FALSE(unasked) << "the scan's read had not waited " << kAskedBy.count() << " ms after "
                          << std::chrono::duration_cast<std::chrono::seconds>(kOpenAtMost).count()
                          << " s of the exit question";
    EXPECT_TRUE(confirmed) << "the exit question was not asked";
    EXPECT_FALSE(stacked) << "a prompt opened over the exit question";
    EXPECT_EQ(Probe::Scan(m), nullptr);
}

// The scan ends while the exit question is open: the question goes by
// itself and the window stays with the results.
TEST_F(CRecoveryManagerWidgetTest, TheExitQuestionGoesWhenTheScanEnds)
{
    const int row = ScanPageDiskRow(m_rows, 2, true);
    ASSERT_GE(row, 0);
    CSmallReadWindows small;
    CRecoveryManagerWidget& m = Manager();
    Probe::StartFresh(m, &m_rows, kModeDeep, row);
    ASSERT_TRUE(WaitForScanRunning());
    Probe::Scan(m)->slotPauseScan(false);
    bool resumed = false;
    bool answered = false;
    QTimer watch;
    QElapsedTimer open;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (!resumed) {
            resumed = true;
            open.start();
            Probe::Scan(m)->slotContinueScan(false);
        } else if (open.elapsed() > kRunPatienceMs) {
            answered = true;  // still asking long after the scan could end
            dialog->done(CMessageDialog::ResultClosed);
        }
    });
    watch.start(10);
    CDialogAnswer greeting(1, kDeepGreeting);
    EXPECT_FALSE(m.CanBeColse());
    watch.stop();
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(answered) << "the question stayed open after the scan ended";
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    KeepRecord();
}

TEST_F(CRecoveryManagerWidgetTest, CloseOnQuickResultsSuggestsADeepScan)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
        Probe::ePage after;
    };
    const tagCase kCases[] = {
        {"close the software", 0, true, Probe::kResults},
        {"title-bar close", 2, false, Probe::kResults},
        {"deep scan", 1, false, Probe::kScan},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_NO_FATAL_FAILURE(QuickScanToResults());
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("没找到需要的数据么？"));
        EXPECT_EQ(Probe::Current(m), c.after);
        if (c.after == Probe::kScan) {
            EXPECT_TRUE(Probe::DeepRescan(m));
            EXPECT_EQ(Probe::RecoveryMode(m), kModeDeep);
            // The deep scan runs to its results.
            CDialogAnswer greeting(1, kDeepGreeting);
            ASSERT_TRUE(WaitForPage(m, Probe::kResults));
            KeepRecord();
        }
        m_manager.reset();
        Settle();
    }
}

// Wizard, lost partition, its search over a disk whose table was zeroed,
// and the found partition's scan: the exit question is asked, without the
// line about a saved record, as none was written.
TEST_F(CRecoveryManagerWidgetTest, CloseAfterALostPartitionScanAsksWithoutASavedRecord)
{
    CTestFolder folder;
    tagLostPartitionDisk disk;
    ASSERT_TRUE(MakeLostPartitionDisk(folder, disk));
    CDriveSelectWidget* lost = nullptr;
    ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk.path, lost));
    CRecoveryManagerWidget& m = Manager();
    emit lost->signalPartionModeReturn(kPartitionModeStart);
    EXPECT_EQ(Probe::RecoveryMode(m), kModeLostPartition);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults));
    EXPECT_GE(Probe::Scan(m)->GetFileCount(), unsigned(tagLostPartitionDisk::kFat32Files));
    EXPECT_TRUE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << Probe::Scan(m)->GetScanRecordFile().toStdString();
    CDialogAnswer exit(1);
    EXPECT_TRUE(m.CanBeColse());
    EXPECT_TRUE(exit.Says("退出程序")) << "the window closed without the exit question";
    EXPECT_FALSE(exit.Says("已帮您保存")) << "nothing was saved to point to";
}

// A found partition that holds nothing: its scan ends on the results page,
// and closing then asks the exit question, not the one of a running scan.
TEST_F(CRecoveryManagerWidgetTest, AnEmptyFoundPartitionEndsOnTheResultsPage)
{
    CTestFolder folder;
    std::string disk;
    ASSERT_TRUE(MakeEmptyLostPartitionDisk(folder, disk));
    CDriveSelectWidget* lost = nullptr;
    ASSERT_NO_FATAL_FAILURE(SearchLostPartitions(folder, disk, lost));
    CRecoveryManagerWidget& m = Manager();
    CDialogAnswer reminder(1, "丢失分区扫描已完成");
    emit lost->signalPartionModeReturn(kPartitionModeStart);
    ASSERT_TRUE(WaitForPage(m, Probe::kResults)) << "the empty scan stayed on the scanning page";
    EXPECT_EQ(Probe::Scan(m)->GetFileCount(), 0u);
    CDialogAnswer exit(1);
    EXPECT_TRUE(m.CanBeColse());
    EXPECT_TRUE(exit.Says("退出程序"));
    EXPECT_FALSE(exit.Says("数据正在扫描中")) << "no scan was running";
    diskarb::SetMachineDiskCatalogs(nullptr);
}

TEST_F(CRecoveryManagerWidgetTest, CloseAfterADeepScanPointsToItsRecord)
{
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
        bool opensFolder;
    };
    const tagCase kCases[] = {
        {"confirm exit", 1, true, false},
        {"open the folder", 0, false, true},
        {"title-bar close", 2, false, false},
    };
    const CRecordingOpener opener;
    CScopedEnv env;
    env.Set("TOLVAREC_URL_OPENER", opener.Script().c_str());
    // The image is offered as root only to an invoking user who may read it:
    // the opener's user comes in once the disk is scanned.
    ASSERT_NO_FATAL_FAILURE(ScanToResults(kModeDeep));
    opener.SetInvokingUser();
    CRecoveryManagerWidget& m = Manager();
    ASSERT_FALSE(Probe::Scan(m)->GetScanRecordFile().isEmpty());
    size_t runs = 0;    // the opener's runs so far
    size_t opened = 0;  // the lines they wrote
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDialogAnswer answer(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(answer.Says("本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。"));
        if (c.opensFolder) ++runs;
        const std::vector<std::string> lines = opener.Lines(runs);
        EXPECT_EQ(lines.size() > opened, c.opensFolder);
        if (c.opensFolder) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), QUrl::fromLocalFile(GetScanRecordPath()).toEncoded().toStdString());
        }
        opened = lines.size();
        EXPECT_EQ(Probe::Current(m), Probe::kResults);
    }
}

// A record that failed to load was neither loaded nor saved: closing asks
// the exit question as every close on results does, but does not claim
// these results were kept.
TEST_F(CRecoveryManagerWidgetTest, CloseAfterARecordFailedToLoadSpeaksOfNoSavedRecord)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    m_records << record;
    QFile whole(record);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    CTestFolder folder;
    const QString truncated = QString::fromStdString(folder.Write("cut.tvr", whole.readAll().left(64).toStdString()));
    CRecoveryManagerWidget& m = Manager();
    {
        CDialogAnswer caution(1, "无法读取保存的扫描记录");
        CDialogAnswer reminder(1, "未能从扫描记录中读取到任何数据");
        m.ImportScanData(truncated);
        ASSERT_TRUE(QTest::qWaitFor([&] { return caution.Seen(); }, 20000));
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        // The import's caution told it: the results page tells it no second time.
        QTest::qWait(200);
        EXPECT_FALSE(reminder.Seen()) << "one failed load was told twice";
    }
    EXPECT_TRUE(Probe::Scan(m)->GetScanRecordFile().isEmpty()) << Probe::Scan(m)->GetScanRecordFile().toStdString();
    struct tagCase {
        const char* why;
        int answer;
        bool closes;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"title-bar close", CMessageDialog::ResultClosed, false},
        {"confirm exit", CMessageDialog::ResultOk, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDialogAnswer exit(c.answer);
        EXPECT_EQ(m.CanBeColse(), c.closes);
        EXPECT_TRUE(exit.Says("退出程序")) << "the window closed without the exit question";
        EXPECT_FALSE(exit.Says("已帮您保存")) << "nothing was saved to point to";
    }
}

// Imports: ignored while a scan is in view, loaded with mode 4 otherwise.
// The results page's reminder tells a stopped scan from a complete one; a
// lost source and an unreadable record were told by the box that saw them,
// once, and the results page adds no second box, nor calls them complete.
TEST_F(CRecoveryManagerWidgetTest, TheResultsReminderSaysHowTheScanEnded)
{
    enum eEnd { kStop, kShrink, kBadRecord };
    struct tagCase {
        const char* why;
        const char* reminder;
        bool told;  // whether the results page tells it
        eEnd end;
    };
    const tagCase kCases[] = {
        {"a deep scan the user stopped", "扫描已被停止，结果并不完整", true, kStop},
        {"a deep scan whose image was cut short", "扫描过程中扫描源已丢失，结果并不完整", false, kShrink},
        {"a record that could not be read", "未能从扫描记录中读取到任何数据", false, kBadRecord},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        QString truncated;
        if (c.end == kBadRecord) {
            const QString record = DeepRecord();
            ASSERT_FALSE(record.isEmpty());
            m_records << record;
            QFile whole(record);
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            truncated =
                QString::fromStdString(folder.Write("truncated.tvr", bytes.left(bytes.size() / 2).toStdString()));
        }
        CRecoveryManagerWidget& m = Manager();
        CDialogAnswer reminder(1, c.reminder);
        CDialogAnswer complete(1, "数据扫描已完成");
        std::unique_ptr<CImageKeeper> image;
        std::unique_ptr<CDialogAnswer> lost;
        if (c.end == kBadRecord) {
            CDialogAnswer caution(1, "无法读取保存的扫描记录");
            m.ImportScanData(truncated);
            ASSERT_TRUE(QTest::qWaitFor([&] { return caution.Seen(); }, 20000));
        } else {
            CSmallReadWindows small;
            // The image is cut only once the scan has measured it and before
            // it carves: a loaded machine could otherwise finish the scan first.
            std::optional<CHeldDeepScans> held;
            if (c.end == kShrink) held.emplace();
            Probe::StartFresh(m, &m_rows, kModeDeep, ScanPageDiskRow(m_rows, 2, true));
            ASSERT_TRUE(WaitForScanRunning());
            CDataScanWidget* scan = Probe::Scan(m);
            if (c.end == kStop) {
                scan->slotPauseScan(false);
                CDialogAnswer stop(1);
                scan->slotStopScan(false);
                ASSERT_TRUE(stop.Seen());
            } else {
                ASSERT_TRUE(QTest::qWaitFor([] { return CHeldDeepScans::IsHolding(); }, 10000));
                image = std::make_unique<CImageKeeper>(s_disk->path);
                ASSERT_TRUE(image->Made());
                ASSERT_TRUE(image->CutTo(2ll * 1024 * 1024));
                lost = std::make_unique<CDialogAnswer>(1, "扫描源已丢失：");
                CHeldDeepScans::Release();
            }
        }
        ASSERT_TRUE(WaitForPage(m, Probe::kResults));
        if (c.told) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return reminder.Seen() || complete.Seen(); }, 5000));
            EXPECT_TRUE(reminder.Seen()) << "no reminder said how it ended";
        } else {
            QTest::qWait(200);
            EXPECT_FALSE(reminder.Seen()) << "the end was told twice";
        }
        EXPECT_FALSE(complete.Seen()) << "the reminder called it complete";
        if (lost) {
            EXPECT_TRUE(lost->Seen()) << "the scanning page did not say the source was lost";
        }
        // A record of a scan that was not whole is never offered again: the
        // exit question promises no reuse of it.
        CDialogAnswer exit(CMessageDialog::ResultClosed);
        EXPECT_FALSE(m.CanBeColse());
        EXPECT_TRUE(exit.Says("退出程序")) << "the window closed without the exit question";
        EXPECT_FALSE(exit.Says("确认复用")) << "the exit question promised a reuse that never comes";
        KeepRecord();
        m_manager.reset();
        Settle();
    }
}

}  // namespace
