// The rebuild-and-repair dialog over the process's scan driver with no scan
// running: each tick reads the engine's task states, as after a scan whose
// rebuild has just ended.
#include "CBuildDataTreeDialog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "CAppServerGlobalSetting.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"

namespace {

const QString kRebuildText = QString::fromUtf8("正在重建文件目录，请稍后...");
const QString kRepairText = QString::fromUtf8("文件名智能修复中，请稍后...");

class CBuildDataTreeDialogTest : public ::testing::Test {
protected:
    // Each test gets its own path tree; every dialog is handed its address, so the tree outlives
    // the dialogs made in the test.
    QTreeItemModelEx m_pathTree{kPathTree, false};
};

TEST_F(CBuildDataTreeDialogTest, EndsAfterRebuildWithOrWithoutRepair)
{
    struct Case {
        const char* why;
        int scanType;
        bool rebuildRunning;
        int buildTicks;
        QString tipsAfter;
    };
    // Scan types 1 and 5 count as deep below and wait for the repair, while 0 and 3 end after one
    // build tick; the last case starts with the rebuild already ended, so it shows the repair text
    // at once and gets no build tick.
    const Case kCases[] = {
        {"quick scan: rebuild only", 0, true, 1, kRebuildText},
        {"formatted scan: rebuild only", 3, true, 1, kRebuildText},
        {"deep scan: rebuild, then repair", 1, true, 1, kRepairText},
        {"deep rescan: rebuild, then repair", 5, true, 1, kRepairText},
        {"deep scan whose rebuild has ended: repair at once", 1, false, 0, kRepairText},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The QPointer turns null if the dialog is deleted once it finishes, so the checks and the
        // delete further on only touch a dialog that still exists.
        QPointer<CBuildDataTreeDialog> dialog =
            new CBuildDataTreeDialog(&m_pathTree, c.scanType, c.rebuildRunning, nullptr);
        EXPECT_EQ(dialog->size(), QSize(420, 210));
        EXPECT_EQ(dialog->TipsText(), c.rebuildRunning ? kRebuildText : kRepairText);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        const bool deep = c.scanType == 1 || c.scanType == 5;
        // With no scan running, one tick reads the rebuild as ended, so a quick or formatted scan
        // finishes within this call.
        if (c.buildTicks > 0) dialog->slotBuildTreeTimeout();
        if (dialog) {
            EXPECT_EQ(dialog->TipsText(), c.tipsAfter);
        }
        if (deep) {
            ASSERT_EQ(finished.count(), 0) << "a deep scan's dialog waits for the repair";
            // The repair task of an empty tree ends within moments.
            for (int tick = 0; tick < 500 && finished.count() == 0; ++tick) {
                dialog->slotRenameFileTimeout();
                if (finished.count() == 0) QTest::qWait(10);
            }
        }
        ASSERT_EQ(finished.count(), 1);
        // The first argument of finished is the dialog's result code, 1 here.
        EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
        if (dialog) delete dialog.data();
    }
}

TEST_F(CBuildDataTreeDialogTest, RenameSwitchOffSkipsTheRepair)
{
    // The setting object has to exist before its switch is set; with the switch off, a deep scan
    // still shows the rebuild text after its build tick, then finishes at its first repair tick.
    CAppServerGlobalSetting::Initialize();
    ASSERT_NE(CAppServerGlobalSetting::GetInstance(), nullptr);
    CAppServerGlobalSetting::GetInstance()->m_bRenameSwitch = false;
    auto* dialog = new CBuildDataTreeDialog(&m_pathTree, 1, true, nullptr);
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->slotBuildTreeTimeout();
    EXPECT_EQ(dialog->TipsText(), kRebuildText);
    EXPECT_EQ(finished.count(), 0);
    dialog->slotRenameFileTimeout();
    EXPECT_EQ(finished.count(), 1);
    delete dialog;
    CAppServerGlobalSetting::Uninitialize();
}

TEST_F(CBuildDataTreeDialogTest, ModalRunEndsByItself)
{
    auto* dialog = new CBuildDataTreeDialog(&m_pathTree, 0, true, nullptr);
    QElapsedTimer clock;
    clock.start();
    // exec returns only once the dialog's own timer finishes it; 3000 ms leaves room for a few
    // one-second polls.
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_LT(clock.elapsed(), 3000);
}

// The dialog polls once a second; one opened when the rebuild (or, with the
// repair switched off, the whole task) has already ended looks at once.
TEST_F(CBuildDataTreeDialogTest, ModalRunOnAnEndedTaskEndsWellWithinItsPeriod)
{
    CAppServerGlobalSetting::Initialize();
    ASSERT_NE(CAppServerGlobalSetting::GetInstance(), nullptr);
    // With the repair off, the deep case whose rebuild has ended has nothing left to wait for.
    CAppServerGlobalSetting::GetInstance()->m_bRenameSwitch = false;
    struct Case {
        const char* why;
        int scanType;
        bool rebuildRunning;
    };
    const Case kCases[] = {
        {"quick scan", 0, true},
        {"formatted scan", 3, true},
        {"deep scan whose rebuild has ended, no repair", 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        QPointer<CBuildDataTreeDialog> dialog =
            new CBuildDataTreeDialog(&m_pathTree, c.scanType, c.rebuildRunning, nullptr);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(dialog->exec(), 1);
        // Well inside the first period, with room for a loaded machine.
        EXPECT_LT(clock.elapsed(), 900);
        if (dialog) delete dialog.data();
    }
    // Pairs with the Initialize at the start of this test.
    CAppServerGlobalSetting::Uninitialize();
}

}  // namespace
