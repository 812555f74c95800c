// The main window over a running scan: the workflow may veto every close,
// the drawn button's and the window manager's alike, and a window that goes
// without a close still ends the scan through the workflow's teardown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CMainWidget.h"
#include "ModalDialog.h"
#include "QListModelCommon.h"
#include "RecoveryManagerProbe.h"
#include "ShellSettingScope.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CRecoveryManagerWidgetProbe;
const char kExitQuestion[] = "数据正在扫描中，退出后扫描结果不会保留，确定要退出吗？数据丢失越早恢复效果越好！";
const char kSavedRecordQuestion[] = "本次扫描结果已帮您保存到本地，下次扫描同一磁盘时选择“确认复用”即可快速读取。";

// Answers the question once with answer; any other dialog is closed for as
// long as the case lasts, so none waits for a user.
class CExitAnswer : public QObject {
public:
    explicit CExitAnswer(int answer, const char* question = kExitQuestion) : m_answer(answer), m_question(question)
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
        if (m_seen || !texts.contains(QString::fromUtf8(m_question))) {
            dialog->close();
            return;
        }
        m_seen = true;
        dialog->done(m_answer);
    }

    int m_answer;
    const char* m_question;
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
        EXPECT_TRUE(WaitForScanRunning());
        // Paused, so the small disk's scan is still under way when the case closes the window.
        Probe::Scan(*m_window->RecoveryManager())->slotPauseScan(false);
        return *m_window;
    }

    CShellSettingScope m_scope;
    QListModelCommon m_rows;
    std::unique_ptr<CMainWidget> m_window;
};

// The window manager's close (its title bar, Alt+F4) reaches the window as a
// close event; it asks as the drawn button does.
TEST_F(CMainWindowScanTest, EveryCloseAsksTheWorkflowAndAVetoKeepsTheWindow)
{
    struct Way {
        const char* why;
        std::function<void(CMainWidget&)> close;
    };
    const Way ways[] = {
        {"the drawn close button", [](CMainWidget& window) { window.slotTitleBarCloseBtnClicked(false); }},
        {"the window manager's close", [](CMainWidget& window) { CloseFromWindowSystem(&window); }},
    };
    struct Row {
        const char* why;
        int answer;
        bool closes;
    };
    const Row rows[] = {{"cancel keeps the window", 0, false},
                        {"the message box's own close keeps it", 2, false},
                        {"OK closes it", 1, true}};
    for (const Way& way : ways)
        for (const Row& row : rows) {
            SCOPED_TRACE(way.why);
            SCOPED_TRACE(row.why);
            CMainWidget& window = WindowScanning();
            CExitAnswer answer(row.answer);
            way.close(window);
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

// Once the deep scan has reached its results, the window manager's close asks
// about the saved record as the drawn button does; only OK closes.
TEST_F(CMainWindowScanTest, OnTheResultsPageTheWindowManagersCloseAsksAboutTheRecord)
{
    CMainWidget& window = WindowScanning();
    CRecoveryManagerWidget& manager = *window.RecoveryManager();
    {
        CExitAnswer greeting(1, "");  // closes the greeting of the finished scan
        Probe::Scan(manager)->slotContinueScan(false);
        ASSERT_TRUE(WaitForPage(manager, Probe::kResults));
        QTest::qWait(100);
    }
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer == 1 ? "OK closes it" : "the message box's own close keeps it");
        CExitAnswer exit(answer, kSavedRecordQuestion);
        CloseFromWindowSystem(&window);
        EXPECT_TRUE(exit.Seen());
        EXPECT_EQ(window.isVisible(), answer != 1);
    }
}

TEST_F(CMainWindowScanTest, AWindowGoneWithoutACloseEndsTheScanAtTeardown)
{
    CMainWidget& window = WindowScanning();
    window.hide();  // as a program ends without closing its window: no question
    EXPECT_FALSE(window.isVisible());
    window.UninitializeWorkflow();
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStateNotRunning);
}

}  // namespace
