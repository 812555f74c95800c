// The name-repair dialog, its two stages and the guide overlay, offscreen,
// over the process's scan driver with an empty tree: the renaming task has
// nothing to do and ends within moments.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "CFileRenameDialog.h"
#include "CRenameConfirmWidget.h"
#include "CRenameGuideWidget.h"
#include "CRenameTaskWidget.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Calls slotTimeout itself instead of relying on the stage's own timer, and sleeps 10 ms only
// while the task is still unfinished. The budget counts nominal time: 1000 rounds make 10000 ms,
// plus the time the calls themselves take. It returns false if the task never finishes.
bool WaitTaskFinished(CRenameTaskWidget& stage)
{
    for (int waited = 0; waited < 10000 && !stage.GetRenameTaskFinish(); waited += 10) {
        stage.slotTimeout();
        if (!stage.GetRenameTaskFinish()) QTest::qWait(10);
    }
    return stage.GetRenameTaskFinish();
}

TEST(RenameConfirmTest, BuiltInTextsAndButtonCodes)
{
    // The two strings passed in are expected to play no part, since the title and content checked
    // next are the widget's built-in texts.
    CRenameConfirmWidget offer(nullptr, "unused", "unused");
    EXPECT_EQ(offer.TitleText(), QString::fromUtf8("扫描完成！"));
    EXPECT_TRUE(offer.ContentText().startsWith(QString::fromUtf8("深度扫描已完成")));
    QSignalSpy codes(&offer, &CRenameConfirmWidget::signalRenameConfirmReturn);
    offer.findChild<QPushButton*>("messageOkBtn")->click();
    offer.findChild<QPushButton*>("updateCloseBtn")->click();
    ASSERT_EQ(codes.count(), 2);
    // The OK button reports 1 and the close button 2; these are the codes the dialog cases below
    // feed in as confirmCode.
    EXPECT_EQ(codes.at(0).at(0).toInt(), 1);
    EXPECT_EQ(codes.at(1).at(0).toInt(), 2);
}

TEST(RenameTaskStageTest, EndOfTaskShowsRepairCompleteAndOk)
{
    QTreeItemModelEx tree(kPathTree, false);
    CRenameTaskWidget stage(nullptr);
    // Before Initialize, the stage shows 0 % and no OK button.
    EXPECT_EQ(stage.TipsText(), QString::fromUtf8("正在重命名文件，已完成 0 %"));
    EXPECT_FALSE(stage.OkButtonShown());
    stage.Initialize(&tree);
    // The tree is empty, so the task has nothing to rename and should finish well within the
    // budget. The ASSERT stops the case there if it does not.
    ASSERT_TRUE(WaitTaskFinished(stage));
    EXPECT_EQ(stage.TipsText(), QString::fromUtf8("修复完成"));
    EXPECT_EQ(stage.ProgressValue(), 100);
    EXPECT_TRUE(stage.OkButtonShown());
    QSignalSpy returned(&stage, &CRenameTaskWidget::signalRenameTaskReturn);
    stage.findChild<QPushButton*>("openPathBtn")->click();
    ASSERT_EQ(returned.count(), 1);
    EXPECT_TRUE(returned.at(0).at(0).toBool());
}

TEST(FileRenameDialogTest, OutcomeOfEachWayOut)
{
    struct Case {
        const char* why;
        bool startAtOnce;
        int confirmCode;  // 0: the offer is not answered
        bool waitForEnd;
        bool useOk;  // else the title bar closes
        int expected;
    };
    // For example, the third row starts at once, waits for the end and then closes by the title
    // bar, and still expects 1. The fourth row closes before any poll and expects 0.
    const Case kCases[] = {
        {"view directly from the offer", false, 2, false, false, 0},
        {"repair from the offer, then OK", false, 1, true, true, 1},
        {"at once, title bar after the end", true, 0, true, false, 1},
        {"at once, title bar before any poll", true, 0, false, false, 0},
    };
    QTreeItemModelEx tree(kPathTree, false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, c.startAtOnce);
        EXPECT_EQ(dialog->size(), QSize(420, 215));
        EXPECT_EQ(dialog->ConfirmStage()->isHidden(), c.startAtOnce);
        EXPECT_EQ(dialog->TaskStage()->isHidden(), !c.startAtOnce);
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->Initialize(&tree);
        // The confirm stage's signal is emitted directly, as its buttons would, with 1 for repair
        // and 2 for viewing directly.
        if (c.confirmCode != 0) dialog->ConfirmStage()->signalRenameConfirmReturn(c.confirmCode);
        if (c.confirmCode == 1) {
            EXPECT_TRUE(dialog->ConfirmStage()->isHidden());
            EXPECT_FALSE(dialog->TaskStage()->isHidden());
        }
        if (c.waitForEnd) {
            ASSERT_TRUE(WaitTaskFinished(*dialog->TaskStage()));
        }
        // Some answers may already have finished the dialog. The way out is taken only when it has
        // not, so exactly one finished signal is expected.
        if (finished.isEmpty()) {
            if (c.useOk)
                dialog->TaskStage()->findChild<QPushButton*>("openPathBtn")->click();
            else
                dialog->slotCloseBtnClicked(false);
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), c.expected);
        delete dialog.data();
        // The scan driver is shared by the whole process, so each deleted dialog must leave no
        // rename task running for the next row.
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadRename), kThreadStateNotRunning);
    }
}

TEST(RenameGuideTest, OnlyItsButtonClosesTheOverlay)
{
    QWidget host;
    host.resize(800, 600);
    auto* guide = new CRenameGuideWidget(&host);
    guide->resize(host.size());
    host.show();
    guide->show();
    // The button rectangle stays invalid until the first paint, and grab() forces that paint.
    EXPECT_FALSE(guide->ButtonRect().isValid());
    guide->grab();  // paints, which places the button
    const QRect button = guide->ButtonRect();
    ASSERT_EQ(button.size(), QSize(94, 30));
    // The button is centred in the 800-pixel width: its left edge is (800 − 94) / 2 = 353, its
    // right edge 353 + 93 = 446, and QRect::center gives (353 + 446) / 2 = 399.
    EXPECT_EQ(button.center().x(), 399);

    struct Case {
        const char* why;
        QPoint at;
        Qt::MouseButton button;
        bool closes;
    };
    // The rows run in order against the same overlay, so the only closing row comes last. Each
    // earlier click must leave the overlay visible.
    const Case kCases[] = {
        {"left of the button", button.topLeft() - QPoint(3, 0), Qt::LeftButton, false},
        {"on the picture", QPoint(400, 100), Qt::LeftButton, false},
        {"right button on the button", button.center(), Qt::RightButton, false},
        {"left button on the button", button.center(), Qt::LeftButton, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        QTest::mouseClick(guide, c.button, Qt::NoModifier, c.at);
        EXPECT_EQ(guide->isVisible(), !c.closes);
    }
}

}  // namespace
