/*
 * Tests the feedback dialog and CSendDataThread. The fixture fills a dialog through its child
 * widgets, clicks submit and reads the tip label. A valid submission emits signalCommitCompleted,
 * queues a request on the sender and closes the dialog, which is deleted only when Settle flushes
 * deferred deletions. Later tests post to the fixture's local host to check request order and body
 * content. They also check queuing behind a slow reply and dropping on destruction.
 */
#include "CFeekbackDialog.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "CSendDataThread.h"
#include "ShellSettingScope.h"
#include "SupportHostFixture.h"

namespace {

const char kEmptyTip[] = "请您先输入反馈的内容！";
const char kLengthTip[] = "您反馈的内容超过了1000字，请将反馈的内容缩减到1000字以内！";
const char kEmailTip[] = "您输入的邮箱格式有误，请重新输入！";
const char kPhoneTip[] = "您输入的手机号格式有误，请重新输入！";

// n characters outside the basic plane: 2n UTF-16 units.
QString Astral(int n)
{
    QString text;
    for (int i = 0; i < n; ++i) text += QString::fromUcs4(U"\U0001F600", 1);
    return text;
}

class CFeekbackDialogTest : public SupportHostFixture {
protected:
    // A dialog filled as a user would; owned by the test until it closes.
    QPointer<CFeekbackDialog> Fill(CSendDataThread& sender, const QString& text, const QString& email,
                                   const QString& phone, const std::string& userId = "")
    {
        auto* dialog = new CFeekbackDialog(nullptr, userId, &sender);
        dialog->findChild<QTextEdit*>("feekbackContentEdit")->setPlainText(text);
        // The first line edit is taken as the e-mail and the second as the phone, so this relies
        // on the order findChildren returns them in.
        QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        EXPECT_EQ(edits.size(), 2);
        edits[0]->setText(email);
        edits[1]->setText(phone);
        return dialog;
    }
    static QString Tip(CFeekbackDialog* dialog) { return dialog->findChild<QLabel*>("feekbackTipsLabel")->text(); }
    static void Submit(CFeekbackDialog* dialog) { dialog->findChild<QPushButton*>("commonBtn")->click(); }
    // Feedback replies come ms after the request.
    void AnswerAfter(int ms)
    {
        // Only the delay is set, so the host answers this path late and a post stays in flight
        // while the test queues more.
        tagTestReply slow;
        slow.delayMs = ms;
        Script("/feedback/save", slow);
    }
    // Runs the deferred deletion of closed dialogs.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    CShellSettingScope m_scope;
};

TEST_F(CFeekbackDialogTest, SubmitChecksTextThenEmailThenPhone)
{
    struct Case {
        const char* why;
        QString text;
        const char* email;
        const char* phone;
        const char* tip;  // empty: queued and closed
    };
    // The checks run text, length, e-mail, phone, and only the first failing tip shows. Length
    // counts characters, not UTF-16 units: 1000 astral characters are 2000 units and still pass,
    // while 1001 fail.
    const Case cases[] = {
        {"empty text, contacts not looked at", "", "bad", "bad", kEmptyTip},
        {"1000 characters outside the basic plane", Astral(1000), "", "", ""},
        {"1001 characters", Astral(1001), "", "", kLengthTip},
        {"over-long text with a bad e-mail: only the length tip", Astral(1001), "bad@", "", kLengthTip},
        {"bad e-mail", "慢", "a@b", "", kEmailTip},
        {"bad phone", "慢", "", "12ab", kPhoneTip},
        {"bad e-mail and phone: e-mail first", "慢", "x", "1", kEmailTip},
        {"good contacts", "慢", "a@b.cn", "+8613800138000", ""},
        {"no contacts", "慢", "", "", ""},
    };
    // Valid cases queue into this sender, so no host reply is involved.
    CSendDataThread dropping{tagSupportPost{}};  // no host: drops what it gets
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QPointer<CFeekbackDialog> dialog =
            Fill(dropping, c.text, QString::fromUtf8(c.email), QString::fromUtf8(c.phone));
        QSignalSpy committed(dialog.data(), &CFeekbackDialog::signalCommitCompleted);
        Submit(dialog);
        EXPECT_EQ(Tip(dialog), QString::fromUtf8(c.tip));
        // An empty tip means one commit signal and a deleted dialog after Settle. Any tip means no
        // signal and a dialog still open, which the delete below removes.
        EXPECT_EQ(committed.count(), *c.tip ? 0 : 1);
        Settle();
        EXPECT_EQ(dialog.isNull(), *c.tip == '\0') << "closed only once queued";
        delete dialog.data();
    }
}

TEST_F(CFeekbackDialogTest, TypingClearsTheTip)
{
    CSendDataThread dropping{tagSupportPost{}};
    QPointer<CFeekbackDialog> dialog = Fill(dropping, "", "", "");
    Submit(dialog);
    ASSERT_EQ(Tip(dialog), QString::fromUtf8(kEmptyTip));
    // One typed character empties the tip.
    QTest::keyClicks(dialog->findChild<QTextEdit*>("feekbackContentEdit"), "a");
    EXPECT_TRUE(Tip(dialog).isEmpty());
    delete dialog.data();
}

TEST_F(CFeekbackDialogTest, ThreeDialogsReachTheHostInOrderWithTheirMembers)
{
    CSendDataThread sender(Post(1));
    const char* texts[] = {"第一条 with \"quotes\"", "second\nline", "third"};
    // All three dialogs share one sender, so their requests must reach the host in submission
    // order.
    for (const char* text : texts) {
        QPointer<CFeekbackDialog> dialog =
            Fill(sender, QString::fromUtf8(text), "me@mail.example", "+123456789", "user-7");
        Submit(dialog);
    }
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return Received("/feedback/save").size() == 3; }));
    const std::vector<tagReceivedRequest> requests = Received("/feedback/save");
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        // The opened body must be styled JSON with exactly the members extend, qduid and
        // suggestion, and extend must hold only email and phone.
        const std::string opened = m_sealing.OpenRequest(requests[i]);
        EXPECT_EQ(opened.rfind("{\n\t", 0), 0u) << "styled JSON: " << opened;
        Json::Value body;
        ASSERT_TRUE(Json::Reader().parse(opened, body));
        EXPECT_EQ(body.getMemberNames(), (std::vector<std::string>{"extend", "qduid", "suggestion"}));
        EXPECT_EQ(body["qduid"], Json::Value("user-7"));
        EXPECT_EQ(body["suggestion"], Json::Value(texts[i]));
        EXPECT_EQ(body["extend"]["email"], Json::Value("me@mail.example"));
        EXPECT_EQ(body["extend"]["phone"], Json::Value("+123456789"));
        EXPECT_EQ(body["extend"].size(), 2u);
    }
}

TEST_F(CFeekbackDialogTest, ARequestQueuedWhileOneIsPostedFollowsIt)
{
    // The 600 ms reply delay keeps the first post open while the second is queued, and the second
    // must still follow it.
    AnswerAfter(600);
    CSendDataThread sender(Post(1));
    sender.AddNetworkInfo("/feedback/save", "{\"n\":1}", "");
    ASSERT_TRUE(WaitUntil([&] { return Received("/feedback/save").size() == 1; }));
    sender.AddNetworkInfo("/feedback/save", "{\"n\":2}", "");
    ASSERT_TRUE(WaitUntil([&] { return Received("/feedback/save").size() == 2; }));
    EXPECT_EQ(m_sealing.OpenRequest(Received("/feedback/save")[1]), "{\"n\":2}");
}

TEST_F(CFeekbackDialogTest, DestroyingTheSenderDropsWhatIsStillQueued)
{
    AnswerAfter(800);
    {
        // The sender is destroyed while the first post waits 800 ms for its reply. The two later
        // requests are dropped, so 300 ms after the scope ends only one has arrived.
        CSendDataThread sender(Post(1));
        sender.AddNetworkInfo("/feedback/save", "{}", "");
        ASSERT_TRUE(WaitUntil([&] { return Received("/feedback/save").size() == 1; }));
        sender.AddNetworkInfo("/feedback/save", "{}", "");
        sender.AddNetworkInfo("/feedback/save", "{}", "");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Received("/feedback/save").size(), 1u);
}

TEST_F(CFeekbackDialogTest, TheProcessSenderPostsOnceToTheConfiguredUserCenter)
{
    // Instance hands back the same object on every call.
    EXPECT_EQ(CSendDataThread::Instance(), CSendDataThread::Instance());
    CAppSetting::GetAppSetting()->m_userCenterHost = "uc.test";
    // The host is read from the setting at call time; port 443, a 5000 ms timeout and one try are
    // fixed.
    const tagSupportPost post = CSendDataThread::ConfiguredUserCenterPost();
    EXPECT_EQ(post.host, "uc.test");
    EXPECT_EQ(post.port, 443);
    EXPECT_EQ(post.timeoutMs, 5000);
    EXPECT_EQ(post.tries, 1);
}

}  // namespace
