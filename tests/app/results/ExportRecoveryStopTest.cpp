// Recoveries stopped or waited for: closing the dialog, the close button's
// question, a signal, and the tally a stopped recovery shows.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

#include "CEndingSignals.h"
#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "EndingSignals.h"
#include "EngineProgress.h"
#include "ExportRecoveryBed.h"
#include "FailingReadHolder.h"
#include "GatedReadHolder.h"
#include "ImageDiskScan.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ProgressPercent.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

using namespace NORV;

namespace {

TEST_F(ExportRecoveryTest, ClosingTheDialogWaitsForTheRecoveryTask)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    CTestFolder destination;
    Describe(ePlace::kElsewhere);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false, kFileCount,
                       false);
    dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
    ASSERT_NE(dialog->GetTaskPage(), nullptr);
    delete dialog;
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRecover), kThreadStateNotRunning);
}

// The × of a running recovery asks as the scan's stop does: declined, the
// recovery goes on to its end; confirmed, it stops and the page stays, saying
// how many files were recovered and how many not, with a row per recovered
// file; the next × closes the dialog.
// The desktop's close (its title bar, Alt+F4: a close event) is that ×.
TEST_F(ExportRecoveryTest, TheCloseButtonAsksBeforeStoppingAndThenShowsTheTally)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    Describe(ePlace::kElsewhere);
    struct tagWay {
        const char* why;
        std::function<void(CExportFileDialog*)> close;
    };
    const tagWay kWays[] = {
        {"the drawn ×", [](CExportFileDialog* dialog) { dialog->slotCloseBtnClicked(false); }},
        {"the desktop's close",
         [](CExportFileDialog* dialog) {
             dialog->show();
             CloseFromWindowSystem(dialog);
         }},
    };
    for (const tagWay& way : kWays)
        for (const bool confirm : {false, true}) {
            SCOPED_TRACE(way.why);
            SCOPED_TRACE(confirm ? "stop confirmed" : "stop declined");
            CTestFolder destination;
            const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
            ASSERT_TRUE(disk);
            CReadGate gate(*disk);
            ASSERT_TRUE(gate);
            auto* dialog = new CExportFileDialog(nullptr);
            dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false,
                               kFileCount, false);
            dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
            CExportTaskWidget* page = dialog->GetTaskPage();
            ASSERT_NE(page, nullptr);
            // Still running when closed, whatever the machine's speed; a
            // declined stop lets it go.
            HoldAtTheGate(*page, gate);
            bool asked = false;
            bool runningWhenAnswered = false;
            OnModalDialog([&](QDialog* box) {
                asked = qobject_cast<CMessageDialog*>(box) != nullptr;
                runningWhenAnswered = page->IsRunning();
                box->done(confirm ? CMessageDialog::ResultOk : CMessageDialog::ResultCancel);
            });
            QSignalSpy finished(dialog, &QDialog::finished);
            way.close(dialog);
            EXPECT_TRUE(asked) << "the user was asked";
            EXPECT_EQ(finished.count(), 0) << "the dialog stays";
            ASSERT_TRUE(WaitFinished(*page));
            const std::vector<CExportFileItem> rows = Rows(*page);
            unsigned recovered = 0;
            for (const CExportFileItem& row : rows) recovered += row.GetSuccess() ? 1 : 0;
            // Held while asked, it is still running at the answer, unless × came
            // while the last file was being written in one block: nothing is left
            // to hold then, and every file comes back.
            if (confirm && runningWhenAnswered && recovered < kFileCount) {
                EXPECT_EQ(
                    Status(*page),
                    Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kFileCount - recovered));
                EXPECT_EQ(LeavesBelow(page->GetFolder().toStdString()).size(), recovered);
            } else if (!confirm) {
                std::string reasons;
                for (const CExportFileItem& row : rows)
                    reasons += row.GetName().toStdString() + ": " + row.GetReason().toStdString() + "; ";
                EXPECT_EQ(Status(*page), Utf8(kDone)) << reasons;
            }
            way.close(dialog);
            EXPECT_EQ(finished.count(), 1) << "once ended, × closes without asking";
            delete dialog;
        }
}

// A stop by signal (kill, Ctrl+C, a closed terminal) while a recovery runs
// stops it as the stop button does: the tally tells the stop, and no file
// is left half written under its name nor under a part's.
TEST_F(ExportRecoveryTest, ASignalStopsARunningRecoveryAsTheStopButtonDoes)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    ASSERT_NE(CEndingSignals::Install(*QCoreApplication::instance()), nullptr);
    std::map<std::string, std::string> whole;
    for (const tagFixtureFile& file : kFiles) whole[file.name] = PatternFiller(file.bytes, file.seed);
    for (const tagEndingSignal& c : kEndingSignals) {
        SCOPED_TRACE(c.why);
        CTestFolder destination;
        CExportTaskWidget page(nullptr);
        const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
        ASSERT_TRUE(disk);
        CReadGate gate(*disk);
        ASSERT_TRUE(gate);
        page.Initialize(QString::fromStdString(destination.Path()), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, kFileCount, nullptr, QString());
        // Held, so the signal finds it running.
        HoldAtTheGate(page, gate);
        ASSERT_EQ(kill(getpid(), c.signal), 0);
        ASSERT_TRUE(WaitFinished(page)) << "the signal did not stop the recovery";
        unsigned recovered = 0;
        for (const CExportFileItem& row : Rows(page)) recovered += row.GetSuccess() ? 1 : 0;
        EXPECT_EQ(Status(page),
                  Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kFileCount - recovered));
        for (const auto& file : LeavesBelow(destination.Path())) {
            EXPECT_FALSE(IsPartName(file.first)) << file.first;
            ASSERT_EQ(whole.count(file.first), 1u) << file.first;
            EXPECT_TRUE(file.second == whole.at(file.first)) << file.first << " is not whole";
        }
    }
}

// A stopped recovery's bar shows the share of its files that came back, not
// how far its work had gone, and its tally, a seven-digit count included, is
// shown whole inside the dialog.
TEST_F(ExportRecoveryTest, AStoppedRecoveryShowsTheShareRecoveredAndItsWholeTally)
{
    constexpr unsigned kSevenDigits = 1234567;
    const CProgramStyleSheet look;
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    Describe(ePlace::kElsewhere);
    CTestFolder destination;
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    CReadGate gate(*disk);
    ASSERT_TRUE(gate);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 15 * kMiB, false, kSevenDigits,
                       false);
    dialog->slotExportBtnClicked(QString::fromStdString(destination.Path()));
    CExportTaskWidget* page = dialog->GetTaskPage();
    ASSERT_NE(page, nullptr);
    HoldAtTheGate(*page, gate);
    dialog->show();
    auto* bar = page->findChild<QProgressBar*>("exportProgressBar");
    // The engine's tick: 11 % of the work done when the user stops.
    EngineProgress tick;
    tick.running = true;
    tick.done = 11;
    tick.total = 100;
    tick.left = tick.total - tick.done;
    page->slotExportTaskProgress(tick);
    ASSERT_EQ(bar->value(), 11);
    // The stop returns at once; the end comes as the run's handle hands it on.
    page->Stop();
    ASSERT_TRUE(WaitFinished(*page)) << "the stopped recovery never ended";
    unsigned recovered = 0;
    for (const CExportFileItem& row : Rows(*page)) recovered += row.GetSuccess() ? 1 : 0;
    EXPECT_EQ(bar->value(), ProgressPercent(recovered, kSevenDigits));
    EXPECT_EQ(Status(*page),
              Utf8("数据恢复已停止：已恢复%1个文件，%2个文件未恢复").arg(recovered).arg(kSevenDigits - recovered));
    // The longest tally a stop can give: seven-digit counts on both sides.
    QLabel* tally = page->findChild<QLabel*>("exportStatusLabel");
    tally->setText(tally->text().replace(QRegularExpression(Utf8("已恢复\\d+")), Utf8("已恢复%1").arg(kSevenDigits)));
    QTest::qWait(50);
    // Not cut across (the text's narrowest width fits) nor below (its lines
    // at that width fit), and inside the dialog.
    EXPECT_LE(tally->minimumSizeHint().width(), tally->width());
    EXPECT_LE(tally->heightForWidth(tally->width()), tally->height());
    EXPECT_LE(tally->mapTo(dialog, QPoint(tally->width(), 0)).x(), dialog->width());
    GrabScreenshot(dialog, "export-progress-stopped");
    delete dialog;
}

}  // namespace
