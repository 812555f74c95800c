/*
 * Tests the update dialog against a local host scripted to answer the upgrade request, and against
 * the check outcome stored in the globals g_bUpdateCompleted, g_latestUpdateInformation and
 * g_historyUpdateInformation. The dialog shows one of four pages: checking, failed, up to date or
 * new version. The fixture finds the visible page by type, waits for a page and records emitted
 * return codes. The globals are reset before and after each test, so a stored outcome never leaks
 * into the next test; with a stored outcome a new dialog sends no request.
 */
#include "CUpdateDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "CCheckUpdateFailedWidget.h"
#include "CCheckUpdateWidget.h"
#include "CNewVersionWidget.h"
#include "CNoUpdateWidget.h"
#include "ShellSettingScope.h"
#include "SupportHostFixture.h"

namespace {

// None means no page is visible; PageOf returns null for it.
enum class ePage { Check, Failed, NoUpdate, NewVersion, None };

const char kUpgrade[] = "/version/upgrade";

class CUpdateDialogTest : public SupportHostFixture {
protected:
    CUpdateDialogTest() { ForgetCheck(); }
    ~CUpdateDialogTest() override
    {
        // A closed and deleted dialog leaves a null QPointer, so deleting it does nothing.
        for (QPointer<CUpdateDialog>& dialog : m_dialogs) delete dialog.data();
        ForgetCheck();
    }
    static void ForgetCheck()
    {
        g_bUpdateCompleted = false;
        g_latestUpdateInformation.ClearData();
        // The history holds raw pointers, so each record is deleted before the vector is cleared.
        for (UpdateInformation* record : g_historyUpdateInformation) delete record;
        g_historyUpdateInformation.clear();
    }
    // A dialog that checks against the local host at once; its return codes
    // are recorded.
    CUpdateDialog* Open()
    {
        auto* dialog = new CUpdateDialog(nullptr, Post(1), 0);
        QObject::connect(dialog, &CUpdateDialog::signalUpdateDialogReturn,
                         [this](int code) { m_returns.push_back(code); });
        m_dialogs.push_back(dialog);
        return dialog;
    }
    static QWidget* PageOf(CUpdateDialog* dialog, ePage page)
    {
        switch (page) {
        case ePage::Check: return dialog->findChild<CCheckUpdateWidget*>();
        case ePage::Failed: return dialog->findChild<CCheckUpdateFailedWidget*>();
        case ePage::NoUpdate: return dialog->findChild<CNoUpdateWidget*>();
        case ePage::NewVersion: return dialog->findChild<CNewVersionWidget*>();
        case ePage::None: break;
        }
        return nullptr;
    }
    static ePage Shown(CUpdateDialog* dialog)
    {
        std::vector<ePage> shown;
        // More than one visible page fails the test, and no visible page gives ePage::None.
        for (ePage page : {ePage::Check, ePage::Failed, ePage::NoUpdate, ePage::NewVersion})
            if (!PageOf(dialog, page)->isHidden()) shown.push_back(page);
        EXPECT_LE(shown.size(), 1u) << "one page at a time";
        return shown.empty() ? ePage::None : shown[0];
    }
    static bool WaitForPage(CUpdateDialog* dialog, ePage page)
    {
        // Polls for up to 20 s while Qt processes events, so host replies can be handled in the
        // meantime.
        return QTest::qWaitFor([&] { return Shown(dialog) == page; }, 20000);
    }
    static QPushButton* Button(QWidget* page, const char* text)
    {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (button->text() == QString::fromUtf8(text)) return button;
        }
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }
    static QString Title(CUpdateDialog* dialog) { return dialog->findChild<QLabel*>("popLabelName")->text(); }
    static bool Closed(QPointer<CUpdateDialog>& dialog)
    {
        // A close is seen as a deletion only after the deferred deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    // A completed check that found release.
    static void Remember(const UpdateInformation& release)
    {
        g_latestUpdateInformation = release;
        g_bUpdateCompleted = true;
    }

    CShellSettingScope m_scope;
    std::vector<QPointer<CUpdateDialog>> m_dialogs;
    std::vector<int> m_returns;
};

TEST_F(CUpdateDialogTest, AFailedCheckThenARetryThatFindsANewVersion)
{
    Script(kUpgrade, m_sealing.Envelope(R"({"status":1})", 1));
    CUpdateDialog* dialog = Open();
    EXPECT_EQ(Shown(dialog), ePage::Check) << "no check yet";
    // The failed check shows the failed page, leaves the check incomplete and emits no code.
    ASSERT_TRUE(WaitForPage(dialog, ePage::Failed));
    EXPECT_FALSE(CCheckUpdateWidget::IsCheckCompleted());
    EXPECT_TRUE(m_returns.empty());

    // With a version in the reply, the retry goes back to the checking page at once and then to
    // the new-version page. The check completes and emits 0, and the host has seen both requests.
    Script(kUpgrade, m_sealing.Envelope(R"({"status":1,"version":"2.0.0","description":"faster"})"));
    Button(dialog->findChild<CCheckUpdateFailedWidget*>(), "重试")->click();
    EXPECT_EQ(Shown(dialog), ePage::Check);
    ASSERT_TRUE(WaitForPage(dialog, ePage::NewVersion));
    EXPECT_TRUE(CCheckUpdateWidget::IsCheckCompleted());
    EXPECT_EQ(m_returns, std::vector<int>{0});
    EXPECT_TRUE(Title(dialog).contains(QString::fromUtf8("发现新版本")));
    EXPECT_TRUE(dialog->findChild<QTextEdit*>("update_info_Edit")->toPlainText().contains("faster"));
    EXPECT_EQ(Received(kUpgrade).size(), 2u);
    // The short wait confirms that no second 0 arrives later.
    QTest::qWait(100);
    EXPECT_EQ(m_returns, std::vector<int>{0}) << "emitted once";
}

// The pages that end a check without a new version close on their own
// button and report nothing.
TEST_F(CUpdateDialogTest, TheCloseButtonOfAFailedOrUpToDateCheckClosesAndEmitsNothing)
{
    struct tagCase {
        const char* why;
        std::string reply;
        ePage page;
    };
    // A status 1 reply with no version ends on the failed page, and status 0 ends on the
    // up-to-date page.
    const tagCase kCases[] = {
        {"the check failed", m_sealing.Envelope(R"({"status":1})", 1), ePage::Failed},
        {"no new version", m_sealing.Envelope(R"({"status":0})"), ePage::NoUpdate},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Script(kUpgrade, c.reply);
        QPointer<CUpdateDialog> dialog = Open();
        ASSERT_TRUE(WaitForPage(dialog, c.page));
        Button(PageOf(dialog, c.page), "关闭")->click();
        EXPECT_TRUE(Closed(dialog));
    }
    EXPECT_TRUE(m_returns.empty());
}

TEST_F(CUpdateDialogTest, ALaterDialogOpensOnTheStoredOutcomeWithoutARequest)
{
    Script(kUpgrade, m_sealing.Envelope(R"({"status":1,"version":"2.0.0"})"));
    QPointer<CUpdateDialog> first = Open();
    ASSERT_TRUE(WaitForPage(first, ePage::NewVersion));
    Button(first->findChild<CNewVersionWidget*>(), "下次再说")->click();
    EXPECT_TRUE(Closed(first));

    // Stored outcome: the second dialog opens straight on the new-version page without a request.
    CUpdateDialog* second = Open();
    EXPECT_EQ(Shown(second), ePage::NewVersion);
    // Clearing hasUpdate in the stored outcome is enough to send later dialogs to the up-to-date
    // page.
    g_latestUpdateInformation.hasUpdate = false;
    CUpdateDialog* third = Open();
    EXPECT_EQ(Shown(third), ePage::NoUpdate);
    QTest::qWait(200);
    EXPECT_EQ(Received(kUpgrade).size(), 1u);
    EXPECT_EQ(m_returns, std::vector<int>{0}) << "only the check emits 0";
}

TEST_F(CUpdateDialogTest, ClosingWhileTheCheckRunsStopsItUnsent)
{
    // With 5000 as the third argument, where Open passes 0, nothing is sent before the close
    // click.
    QPointer<CUpdateDialog> dialog = new CUpdateDialog(nullptr, Post(1), 5000);
    EXPECT_EQ(Shown(dialog), ePage::Check);
    Button(dialog->findChild<CCheckUpdateWidget*>(), "关闭")->click();
    EXPECT_TRUE(Closed(dialog));
    EXPECT_TRUE(Received(kUpgrade).empty());
    EXPECT_FALSE(CCheckUpdateWidget::IsCheckCompleted());
}

TEST_F(CUpdateDialogTest, AForcedUpdateEndsTheApplicationOnEveryWayOfClosing)
{
    // Status 2 gives the new-version page with the tip line and a changed title.
    Script(kUpgrade, m_sealing.Envelope(R"({"status":2,"version":"3.0"})"));
    QPointer<CUpdateDialog> checked = Open();
    ASSERT_TRUE(WaitForPage(checked, ePage::NewVersion));
    auto* page = checked->findChild<CNewVersionWidget*>();
    EXPECT_FALSE(page->findChildren<QLabel*>()[0]->isHidden()) << "tip line";
    EXPECT_TRUE(page->findChildren<QLabel*>()[0]->text().contains(QString::fromUtf8("您的版本过低已不能使用")));
    EXPECT_TRUE(Title(checked).contains(QString::fromUtf8("已检测到新版本，请尽快更新")));
    Button(page, "关闭软件")->click();
    EXPECT_TRUE(Closed(checked));
    // 0 comes from the finished check and 1 from closing the application.
    EXPECT_EQ(m_returns, (std::vector<int>{0, 1}));

    m_returns.clear();
    QPointer<CUpdateDialog> later = Open();
    // A later dialog opens on the stored forced update. Escape is ignored, and the title bar close
    // emits only 1 because no check ran.
    ASSERT_EQ(Shown(later), ePage::NewVersion);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(later, &escape);
    EXPECT_FALSE(Closed(later)) << "Escape is ignored";
    later->findChild<QPushButton*>("popwindCloseBtn")->click();
    EXPECT_TRUE(Closed(later));
    EXPECT_EQ(m_returns, std::vector<int>{1}) << "title bar close";
}

TEST_F(CUpdateDialogTest, TheTitleBarCloseEmitsNothingWithoutAForcedUpdate)
{
    UpdateInformation release;
    release.hasUpdate = true;
    Remember(release);
    QPointer<CUpdateDialog> dialog = Open();
    // With a stored update that is not forced, the title bar close emits nothing.
    dialog->findChild<QPushButton*>("popwindCloseBtn")->click();
    EXPECT_TRUE(Closed(dialog));
    EXPECT_TRUE(m_returns.empty());
}

TEST_F(CUpdateDialogTest, UpdateNowAndRetryEndOnTheFailureRow)
{
    UpdateInformation release;
    release.hasUpdate = true;
    release.url = "https://dl.test/../../evil.pkg";
    Remember(release);
    CUpdateDialog* dialog = Open();
    auto* page = dialog->findChild<CNewVersionWidget*>();
    QPushButton* close = dialog->findChild<QPushButton*>("popwindCloseBtn");
    // The close button is hidden first so the test can see the failure path show it again.
    close->hide();
    QPushButton* update = Button(page, "立即更新");
    QPushButton* retry = Button(page, "重试一次");
    EXPECT_TRUE(retry->parentWidget()->isHidden());
    // Update hides the button row and shows the failure row and the close button. Retry keeps the
    // failure row, and nothing is opened through the settings scope.
    update->click();
    EXPECT_TRUE(update->parentWidget()->isHidden()) << "button row";
    EXPECT_FALSE(retry->parentWidget()->isHidden()) << "failure row";
    EXPECT_FALSE(close->isHidden()) << "the user can leave";
    retry->click();
    EXPECT_FALSE(retry->parentWidget()->isHidden());
    EXPECT_TRUE(CShellSettingScope::Opened().empty());
}

TEST_F(CUpdateDialogTest, NotesAreOneParagraphPerLineAfterTheVersionAndAClosingOne)
{
    // The expected HTML is a bold 14px version paragraph, then one 12px paragraph per non-empty
    // line, then a closing "</br>" paragraph. For example, "\n\na\n\n\nb\n" gives the paragraphs "
    // a" and " b".
    const QString version =
        "<p style=\"color:#666666;font-family:Arial;font-size:14px;font-weight:bold\">&nbsp;2.1</p>";
    const QString note = "<p style=\"color:#666666;font-family:'Microsoft YaHei';font-size:12px\">&nbsp;%1</p>";
    struct Case {
        const char* why;
        const char* description;
        QString notes;
    };
    const Case cases[] = {
        {"one line without a newline", "Faster scans", note.arg(" Faster scans")},
        {"blank lines give no paragraph", "\n\na\n\n\nb\n", note.arg(" a") + note.arg(" b")},
        {"empty description", "", ""},
        {"markup from the server is escaped", "<img src=x> & <b>", note.arg(" &lt;img src=x&gt; &amp; &lt;b&gt;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        UpdateInformation release;
        release.version = "2.1";
        release.description = c.description;
        EXPECT_EQ(CNewVersionWidget::NotesHtml(release), version + c.notes + note.arg("</br>"));
    }
    UpdateInformation hostile;
    hostile.version = "<b>9</b>";
    // The version is escaped too, and appears as entities right after the version paragraph's
    // opening tag.
    EXPECT_TRUE(CNewVersionWidget::NotesHtml(hostile).startsWith(version.left(version.indexOf("2.1")) +
                                                                 "&lt;b&gt;9&lt;/b&gt;</p>"));

    UpdateInformation shown;
    shown.hasUpdate = true;
    shown.version = "<i>2.2</i>";
    shown.description = "<script>x</script>";
    Remember(shown);
    CUpdateDialog* dialog = Open();
    // The escaped markup renders as literal text, so the plain text shows the tags themselves.
    const QString plain = dialog->findChild<QTextEdit*>("update_info_Edit")->toPlainText();
    EXPECT_TRUE(plain.contains("<i>2.2</i>")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("<script>x</script>")) << plain.toStdString();
}

}  // namespace
