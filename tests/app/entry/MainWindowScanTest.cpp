// The main window over a running scan: the workflow may veto the close
// button, and a close that asks nothing (the window manager's) still ends the
// scan through the workflow's teardown before the window goes.
#include <gtest/gtest.h>

#include <memory>

#include "CMainWidget.h"
#include "QListModelCommon.h"
#include "RecoveryManagerProbe.h"
#include "ShellSettingScope.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;
const char kExitQuestion[] = "数据正在扫描中，退出后扫描结果不会保留，确定要退出吗？数据丢失越早恢复效果越好！";

// Answers the exit question once with answer; any other dialog is closed for
// as long as the case lasts, so none waits for a user.
class CExitAnswer : public QObject {
public:
    explicit CExitAnswer(int answer) : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &CExitAnswer::Poll);
        m_timer.start(10);
    }
    bool Seen() const { return m_seen; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        QString texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text();
        if (m_seen || !texts.contains(QString::fromUtf8(kExitQuestion))) {
            dialog->close();
            return;
        }
        m_seen = true;
        dialog->done(m_answer);
    }

    int m_answer;
    bool m_seen = false;
    QTimer m_timer;
};

class CMainWindowScanTest : public CScanPageDiskTest {
protected:
    void TearDown() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GetScanDrive()->DeleteAllListItems(&m_rows, 0, kListTypeFiles);
    }

    // A window whose workflow shows a deep scan of the test disk.
    CMainWidget& WindowScanning()
    {
        m_window = std::make_unique<CMainWidget>(nullptr);
        m_window->show();
        const int row = ScanPageDiskRow(m_rows, 2, true);
        EXPECT_GE(row, 0);
        CHeldDeepScans held;
        Probe::StartFresh(*m_window->RecoveryManager(), &m_rows, kModeDeep, row);
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return GetScanDrive()->GetTaskState(kThreadScan) == kThreadStateRunning; }, 5000));
        // Paused, so the small disk's scan is still under way when the case closes the window.
        Probe::Scan(*m_window->RecoveryManager())->slotPauseScan(false);
        return *m_window;
    }

    CShellSettingScope m_scope;
    QListModelCommon m_rows;
    std::unique_ptr<CMainWidget> m_window;
};

TEST_F(CMainWindowScanTest, TheCloseButtonAsksTheWorkflowAndAVetoKeepsTheWindow)
{
    struct Row {
        const char* why;
        int answer;
        bool closes;
    };
    const Row rows[] = {{"cancel keeps the window", 0, false},
                        {"the message box's own close keeps it", 2, false},
                        {"OK closes it", 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CMainWidget& window = WindowScanning();
        CExitAnswer answer(row.answer);
        window.slotTitleBarCloseBtnClicked(false);
        EXPECT_TRUE(answer.Seen());
        EXPECT_EQ(window.isVisible(), !row.closes);
        // Consent ends the scan before the close.
        if (row.closes) {
            EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
        }
        window.UninitializeWorkflow();
        m_window.reset();
    }
}

TEST_F(CMainWindowScanTest, ACloseThatAsksNothingEndsTheScanAtTeardown)
{
    CMainWidget& window = WindowScanning();
    window.close();  // as the window manager closes it: no question
    EXPECT_FALSE(window.isVisible());
    window.UninitializeWorkflow();
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

}  // namespace
