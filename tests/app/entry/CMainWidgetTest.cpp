// The main window without a window system: the labels it hands the engine,
// where its dialogs go, one feedback or about dialog at a time, closing,
// the title bar's menu and minimise buttons and the workflow's size.
#include "CMainWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CAboutDialog.h"
#include "CFeekbackDialog.h"
#include "CMainTitleBarWidget.h"
#include "CRecoveryManagerWidget.h"
#include "CUpdateDialog.h"
#include "MainWindowLabels.h"
#include "ModalDialog.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ShellSettingScope.h"

namespace {

// A code the update dialog never sends.
constexpr int kUnknownUpdateCode = 7;

// clang-format off
const std::vector<std::pair<int, std::string>> kPartLabels = {
    {2, "未知路径-文件夹"}, {8, "未知路径-文件"}, {0, "文件类型"}, {1, "正在重建目录，请稍后。。。"},
    {3, "格式扫描找到的文件"}, {4, "根目录"}, {5, "分区"}, {6, "磁盘"}, {7, "文件格式扫描"},
    {9, "长文件名"}, {10, "回收站"}, {11, "外置磁盘"}, {12, "个文件"}, {13, "桌面"},
};
// clang-format on

std::vector<std::pair<int, std::string>>& Handed()
{
    // A function-local static lets RecordLabel, a plain function pointer that cannot capture,
    // append to it. It outlives each case, so a case clears it before use.
    static std::vector<std::pair<int, std::string>> handed;
    return handed;
}

int RecordLabel(int index, const char* text)
{
    Handed().emplace_back(index, text);
    return 1;
}

TEST(CMainWidget, TheFourteenLabelsReachTheEngineInOrder)
{
    Handed().clear();
    // The recorder must see exactly the fourteen pairs in kPartLabels order: index 2, then 8, then
    // the rest from 0 to 13.
    HandNodeLabelsToEngine(&RecordLabel);
    EXPECT_EQ(Handed(), kPartLabels);

    // Every label is first set to a marker, so any label still holding it afterwards shows that
    // the window's constructor did not write it.
    for (int i = 0; i < NORV::kNodeLabelCount; ++i) NORV::SetTransString(i, "untranslated");
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    for (const auto& [index, text] : kPartLabels) {
        SCOPED_TRACE(index);
        EXPECT_EQ(NORV::GetNodeLabel(index), text);
    }
    EXPECT_EQ(NORV::GetNodeLabel(NORV::kLabelShortcut), "untranslated") << "the window leaves label 14 alone";
}

TEST(CMainWidget, DialogsAreCentredOnTheWindowByIntegerHalves)
{
    struct Row {
        const char* why;
        QRect window;
        QSize dialog;
        QPoint expected;
    };
    // x = (x1 + x2) / 2 - (dx2 - dx1) / 2 over inclusive corners.
    const Row rows[] = {
        {"even sizes", QRect(100, 50, 1044, 700), QSize(400, 300), QPoint(100 + 521 - 199, 50 + 349 - 149)},
        {"odd sizes", QRect(0, 0, 1045, 701), QSize(401, 301), QPoint(522 - 200, 350 - 150)},
        {"a dialog larger than the window", QRect(10, 10, 1044, 700), QSize(1200, 900), QPoint(531 - 599, 359 - 449)},
    };
    CShellSettingScope scope;
    // One window serves every row; each row only changes its geometry and creates a fresh dialog
    // that is destroyed at the end of the iteration.
    CMainWidget window(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        window.setGeometry(row.window);
        QDialog dialog;
        dialog.resize(row.dialog);
        window.CentreDialog(&dialog);
        EXPECT_EQ(dialog.pos(), row.expected);
    }
}

// A second request while the dialog runs opens nothing; once it has gone,
// the next request opens a new one.
TEST(CMainWidget, OneFeedbackOrAboutDialogAtATime)
{
    struct Row {
        const char* why;
        void (CMainWidget::*open)();
        const char* className;
    };
    // A null open member means the feedback dialog is reached through slotDataReviewStateUpdate(1)
    // rather than a menu slot.
    const Row rows[] = {
        {"feedback from the results page", nullptr, "CFeekbackDialog"},
        {"feedback from the menu", &CMainWidget::slotMenuGotoFeedback, "CFeekbackDialog"},
        {"about", &CMainWidget::slotMenuGotoAbout, "CAboutDialog"},
    };
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    window.setGeometry(100, 100, 1100, 760);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto open = [&] {
            if (row.open != nullptr)
                (window.*row.open)();
            else
                window.slotDataReviewStateUpdate(1);
        };
        int dialogsSeen = 0;
        OnModalDialog([&](QDialog* dialog) {
            // The second request comes while the first dialog is still running. Counting the
            // visible top-level widgets of the class must then give one, which proves the request
            // opened nothing.
            open();  // returns at once: no second modal loop
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->inherits(row.className) && widget->isVisible()) ++dialogsSeen;
            }
            const QRect w = window.geometry();
            const QRect d = dialog->geometry();
            EXPECT_EQ(d.topLeft(), QPoint((w.left() + w.right()) / 2 - (d.right() - d.left()) / 2,
                                          (w.top() + w.bottom()) / 2 - (d.bottom() - d.top()) / 2))
                << "centred on the window";
            // Closing the dialog ends its modal loop, which lets the open() call below return.
            dialog->close();
        });
        open();
        EXPECT_EQ(dialogsSeen, 1);
        bool openedAgain = false;
        OnModalDialog([&](QDialog* dialog) {
            openedAgain = dialog->inherits(row.className);
            dialog->close();
        });
        // A new dialog appears here only if the window dropped its reference to the first one when
        // that dialog ended.
        open();
        EXPECT_TRUE(openedAgain) << "the reference was cleared when the dialog ended";
    }
}

// Return code 0 (a new version was found) enters the update operation again
// from inside the running dialog: it is centred again and left running.
TEST(CMainWidget, ANewVersionRecentresTheRunningUpdateDialogWithoutASecondOne)
{
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    window.setGeometry(100, 100, 1100, 760);
    QPoint centred;
    QPoint afterReturn;
    int updateDialogs = 0;
    OnModalDialog([&](QDialog* dialog) {
        centred = dialog->pos();
        // The dialog is moved away first, so that afterReturn equals centred only if the return
        // code really placed it again.
        dialog->move(0, 0);
        window.slotUpdateDialogReturn(CUpdateDialog::kNewVersionFound);  // returns at once
        afterReturn = dialog->pos();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("CUpdateDialog") && widget->isVisible()) ++updateDialogs;
        }
        // If the running dialog is still the active modal widget, no nested update dialog was
        // started.
        EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "still the same modal loop";
        // done(0) ends the modal loop, so slotMenuGotoUpdate returns and the counts can be
        // checked.
        dialog->done(0);
    });
    window.slotMenuGotoUpdate();
    EXPECT_EQ(updateDialogs, 1);
    EXPECT_EQ(afterReturn, centred);
}

TEST(CMainWidget, AResultsStateOfZeroOpensNothing)
{
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    window.slotDataReviewStateUpdate(0);
    // No modal widget may be active. This contrasts with state 1, which opens the feedback dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(CMainWidget, UpdateOutcomesThatEndTheApplicationCloseTheWindow)
{
    struct Row {
        const char* why;
        std::function<void(CMainWidget&)> act;
        bool closes;
    };
    const Row rows[] = {
        {"forced update refused", [](CMainWidget& w) { w.slotUpdateDialogReturn(CUpdateDialog::kForcedUpdateRefused); },
         true},
        {"close the software", [](CMainWidget& w) { w.slotUpdateDialogCloseSoftware(); }, true},
        {"another return code", [](CMainWidget& w) { w.slotUpdateDialogReturn(kUnknownUpdateCode); }, false},
    };
    CShellSettingScope scope;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row builds its own shown window, so a close in one row cannot hide the result of
        // the next. The return code 7 must leave the window visible.
        CMainWidget window(nullptr);
        window.show();
        row.act(window);
        EXPECT_EQ(window.isVisible(), !row.closes);
    }
}

TEST(CMainWidget, TheMenuButtonOpensTheHomePage)
{
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    // The signal is emitted directly rather than through a click. CShellSettingScope::Opened
    // records what the window asked to open, and it must hold exactly the home page URL.
    emit window.TitleBar()->signalTitleBarGotoMenu();
    ASSERT_EQ(CShellSettingScope::Opened().size(), 1u);
    EXPECT_EQ(CShellSettingScope::Opened()[0], CAppSetting::GetAppSetting()->m_homePageUrl);
}

TEST(CMainWidget, TheTitleBarsMinimiseButtonMinimisesTheWindow)
{
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    window.show();
    // Processing events lets show() take effect, so isMinimized is checked against a real starting
    // state.
    QApplication::processEvents();
    ASSERT_FALSE(window.isMinimized());
    // The button is found by its object name "minBtn"; ASSERT ends the case if the title bar has
    // none.
    QPushButton* minimise = window.TitleBar()->findChild<QPushButton*>("minBtn");
    ASSERT_NE(minimise, nullptr);
    minimise->click();
    EXPECT_TRUE(window.isMinimized());
}

TEST(CMainWidget, TheWorkflowFillsTheWindowBelowTheShadowBand)
{
    CShellSettingScope scope;
    CMainWidget window(nullptr);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(window.RecoveryManager(), nullptr);
    EXPECT_EQ(window.RecoveryManager()->width(), 1200);
    // With an 800-pixel window the workflow gets 760, so 40 pixels of height lie outside it, while
    // its width is the window's full 1200.
    EXPECT_EQ(window.RecoveryManager()->height(), 760);
    EXPECT_EQ(window.TitleRow()->contentsMargins(), QMargins(10, 10, 10, 0));
    // These minimums are the 1044 × 700 sizes used in the centring rows.
    EXPECT_GE(window.minimumWidth(), 1044);
    EXPECT_GE(window.minimumHeight(), 700);
}

}  // namespace
