#include "CDeviceOfflineManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CMessageDialog.h"
#include "ModalDialog.h"

namespace {

const char kScanMessage[] = "未找到驱动器/连接设备已断开，请重新插入外置存储设备后重试，点击取消将终止扫描。";
const char kExportMessage[] = "未找到驱动器/连接设备已断开，请重新插入外置存储设备后重试。";

enum class eControl { Retry, Cancel, Close };

// Answers the prompt with one control and notes what it showed.
struct tagPromptSeen {
    QString message;
    QString retryText;
    QString cancelText;
    bool cancelLeftOfRetry = false;
};

void AnswerPrompt(eControl control, tagPromptSeen* seen)
{
    OnModalDialog([control, seen](QDialog* box) {
        QPushButton* retry = box->findChild<QPushButton*>("messageOkBtn");
        QPushButton* cancel = box->findChild<QPushButton*>("updateCloseBtn");
        QPushButton* close = box->findChild<QPushButton*>("popwindCloseBtn");
        QLabel* message = box->findChild<QLabel*>("pDescriptionContentLabel");
        ASSERT_TRUE(retry && cancel && close && message);
        seen->message = message->text();
        seen->retryText = retry->text();
        seen->cancelText = cancel->text();
        seen->cancelLeftOfRetry = cancel->x() < retry->x();
        (control == eControl::Retry ? retry : control == eControl::Cancel ? cancel : close)->click();
    });
}

// Asks on a thread of its own, as the engine does, while the user-interface
// thread runs its event loop.
unsigned OnEngineThread(const std::function<unsigned()>& ask)
{
    std::atomic<bool> done{false};
    unsigned answer = 99;
    std::thread engine([&] {
        answer = ask();
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
    engine.join();
    return answer;
}

struct tagAskWay {
    const char* why;
    std::function<unsigned(CDeviceOfflineManager&, int kind)> ask;
};

const tagAskWay kAskWays[] = {
    {"engine thread on the blocking queued signal",
     [](CDeviceOfflineManager& manager, int kind) {
         return OnEngineThread([&] {
             int answer = 0;  // as the pages' callbacks start
             emit manager.signalDeviceOffline(answer, kind);
             return static_cast<unsigned>(answer);
         });
     }},
    {"engine thread through AskDeviceOffline",
     [](CDeviceOfflineManager& manager, int kind) {
         return OnEngineThread([&] { return manager.AskDeviceOffline(kind); });
     }},
    // A blocking queued emission from this thread would deadlock.
    {"interface thread through AskDeviceOffline",
     [](CDeviceOfflineManager& manager, int kind) { return manager.AskDeviceOffline(kind); }},
};

struct tagAnswerCase {
    const char* why;
    eControl control;
    int kind;
    unsigned answer;
    const char* message;
};

const tagAnswerCase kAnswerCases[] = {
    {"retry during a scan", eControl::Retry, 0, 2, kScanMessage},
    {"cancel during an export", eControl::Cancel, 1, 0, kExportMessage},
    {"closed by the export task page", eControl::Close, 2, 1, kExportMessage},
};

TEST(CDeviceOfflineManager, EveryWayOfAskingGetsTheUsersAnswer)
{
    for (const tagAskWay& way : kAskWays) {
        SCOPED_TRACE(way.why);
        for (const tagAnswerCase& c : kAnswerCases) {
            SCOPED_TRACE(c.why);
            CDeviceOfflineManager manager(nullptr);
            tagPromptSeen seen;
            AnswerPrompt(c.control, &seen);
            EXPECT_EQ(way.ask(manager, c.kind), c.answer);
            EXPECT_EQ(seen.message, QString::fromUtf8(c.message));
            EXPECT_EQ(seen.retryText, QString::fromUtf8("重试"));
            EXPECT_EQ(seen.cancelText, QString::fromUtf8("取消"));
            EXPECT_TRUE(seen.cancelLeftOfRetry);
        }
    }
}

TEST(CDeviceOfflineManager, WithdrawingAnswersCancelToAWaitingRequestAndLaterOnes)
{
    CDeviceOfflineManager manager(nullptr);
    std::atomic<bool> asking{false};
    unsigned answer = 99;
    std::thread engine([&] {
        asking = true;
        answer = manager.AskDeviceOffline(0);
    });
    // The interface thread runs no events now: it is about to wait for the engine.
    while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    manager.WithdrawDeviceOffline();
    engine.join();
    EXPECT_EQ(answer, 0u);

    // The queued question must not pop up afterwards, nor a later one.
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            box->done(0);
        }
    });
    closer.start(5);
    QApplication::processEvents();
    EXPECT_EQ(manager.AskDeviceOffline(1), 0u);
    unsigned later = 99;
    std::thread another([&] { later = manager.AskDeviceOffline(2); });
    another.join();
    EXPECT_EQ(later, 0u);
    QApplication::processEvents();
    EXPECT_FALSE(shown);

    closer.stop();

    // Once the page asks again, the user answers again.
    manager.ResumeDeviceOffline();
    tagPromptSeen seen;
    AnswerPrompt(eControl::Retry, &seen);
    EXPECT_EQ(manager.AskDeviceOffline(1), 2u);
}

// A run's no-answer question is shown without a wait of its own: held back
// while another question is open (a click meant for that one never answers
// it), it comes once that one is answered; withdrawn, its box goes and no
// answer of it is handed on.
TEST(CDeviceOfflineManager, AShownQuestionWaitsForAnOpenOneAndGoesWhenWithdrawn)
{
    CDeviceOfflineManager manager(nullptr);
    // It deletes itself once answered.
    auto* open = new CMessageDialog(&manager, MESSAGE_TYPE_HINT, QString(),
                                    QStringLiteral("正在恢复数据，您确认要停止恢复吗？"), QString(), QString(), false);
    open->setWindowModality(Qt::ApplicationModal);
    open->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == open; }, 5000))
        << "the open question never showed";
    std::vector<unsigned> answers;
    const auto note = [&answers](unsigned answer) { answers.push_back(answer); };
    const ShownQuestion question = manager.ShowQuestion(QStringLiteral("源磁盘已停止响应"), note);
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->box.isNull()) << "the question was stacked over an open one";
    open->done(CMessageDialog::ResultOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->box && question->box->isVisible(); }, 5000))
        << "the question never came";
    CDeviceOfflineManager::WithdrawQuestion(question);
    EXPECT_TRUE(QTest::qWaitFor([&] { return question->box.isNull(); }, 5000)) << "the withdrawn box stayed";
    EXPECT_TRUE(answers.empty()) << "a withdrawn question handed on an answer";

    const ShownQuestion answered = manager.ShowQuestion(QStringLiteral("源磁盘已停止响应"), note);
    ASSERT_TRUE(answered && answered->box) << "the question was held back with nothing open";
    answered->box->findChild<QPushButton*>("messageOkBtn")->click();
    EXPECT_EQ(answers, std::vector<unsigned>{CDeviceOfflineManager::AnswerRetry});
}

}  // namespace
