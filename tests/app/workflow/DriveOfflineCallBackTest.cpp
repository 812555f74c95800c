// The disconnected-drive callback the scanning page hands to the engine: it
// asks the page's prompt from an engine thread, and once the page is left
// or gone it answers cancel without waiting for anyone.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "CDataScanWidget.h"
#include "ModalDialog.h"

namespace {

class DriveOfflineCallBackTest : public ::testing::Test {
protected:
    // Runs the callback on a thread of its own, as the engine would.
    void Ask()
    {
        m_thread = std::thread([this] {
            m_answer = CDataScanWidget::DriveOfflineCallBack();
            m_answered = true;
        });
    }
    void TearDown() override
    {
        if (m_thread.joinable()) m_thread.join();
    }

    std::thread m_thread;
    std::atomic<unsigned> m_answer{99};
    std::atomic<bool> m_answered{false};
};

TEST_F(DriveOfflineCallBackTest, ThePromptsAnswerReachesTheEngineThread)
{
    struct Case {
        const char* why;
        int dialogResult;
        unsigned answer;
    };
    const Case kCases[] = {{"retry", 1, 2}, {"cancel", 0, 0}, {"closed", 2, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDataScanWidget page(nullptr);
        m_answered = false;
        OnModalDialog([&](QDialog* dialog) { dialog->done(c.dialogResult); });
        Ask();
        for (int i = 0; i < 500 && !m_answered; ++i) QTest::qWait(10);
        m_thread.join();
        EXPECT_EQ(m_answer, c.answer);
        page.Uninitialize(false);
    }
}

TEST_F(DriveOfflineCallBackTest, LeavingThePageAnswersAWaitingCallbackWithCancel)
{
    CDataScanWidget page(nullptr);
    Ask();
    // The interface thread does not run its events, so the prompt never opens:
    // the callback waits as it would while the page waits for the engine.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(m_answered);
    page.Uninitialize(false);
    m_thread.join();
    EXPECT_EQ(m_answer, 0u);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "an answered request must not open the prompt";
}

TEST_F(DriveOfflineCallBackTest, AfterLeavingOrDestructionCancelAtOnce)
{
    {
        CDataScanWidget page(nullptr);
        page.Uninitialize(false);
        EXPECT_EQ(CDataScanWidget::DriveOfflineCallBack(), 0u);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CDataScanWidget::DriveOfflineCallBack(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(DriveOfflineCallBackTest, DestroyingThePageAnswersAWaitingCallback)
{
    auto* page = new CDataScanWidget(nullptr);
    Ask();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    delete page;
    m_thread.join();
    EXPECT_EQ(m_answer, 0u);
    QTest::qWait(50);
}

}  // namespace
