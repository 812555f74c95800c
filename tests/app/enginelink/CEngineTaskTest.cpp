// The handle a page holds on an engine task, over tasks of the process's scan
// driver that the test stands in for: followed, it hands on the end once and
// stops looking; asked to end and wait, it returns only once the task's
// thread has returned.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "CDeviceOfflineGuard.h"
#include "CDeviceOfflineManager.h"
#include "CEngineTask.h"
#include "Common/CDRTaskCtrl.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "TarskBased/TarskTime.h"
#include "TaskKindOverride.h"
#include "productadaptermac/DREngineWiring.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Long against the handle's look at the end, so a handle that does not wait
// returns well before the thread does.
constexpr unsigned kClosingMs = 100;
constexpr int kWaitMs = 10000;

std::atomic<bool> g_released{false};
std::atomic<bool> g_returned{false};
// The state the task read as it left its work.
std::atomic<int> g_endState{NORV::kTaskIdle};
// Whether the task asks the recovery's disconnected-drive prompt as it starts,
// as the engine does for a drive gone, and what it was answered.
std::atomic<bool> g_ask{false};
std::atomic<bool> g_asking{false};
std::atomic<unsigned> g_answer{CDeviceOfflineManager::AnswerRetry};

// A task that runs, paused or not, until it is released or asked to end, and
// then takes a while to close the step in hand before its thread returns.
class CHeldTask final : public NORV::CDRTaskCtrl {
public:
    CHeldTask() { ResumeTask(); }
    int Execute() override
    {
        if (g_ask) {
            g_asking = true;
            g_answer = CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindExport);
        }
        while (!g_released && !m_end && Holding()) TarskBased_Sleep(1);
        g_endState = GetState();
        TarskBased_Sleep(kClosingMs);
        g_returned = true;
        return 0;
    }

protected:
    // The body must end before the base waits for it.
    void BeforeDestroy() override
    {
        m_end = true;
        CDRTaskCtrl::BeforeDestroy();
    }

private:
    bool Holding()
    {
        const int state = GetState();
        return state == NORV::kTaskRunning || state == NORV::kTaskPaused;
    }

    std::atomic<bool> m_end{false};
};

NORV::IDRTaskCtrl* MakeHeldTask(NORV::CDRProductAdapter*, void*, int)
{
    return new CHeldTask();
}

tagRecoverProgessInfo g_progress;

// Starts a held task of the kind through the driver, as the pages' calls do.
void StartHeld(eEngineTask task)
{
    g_released = false;
    g_returned = false;
    g_endState = NORV::kTaskIdle;
    g_asking = false;
    IDataRecoveryScanDriver* driver = GetScanDrive();
    if (task == eEngineTask::Rename) {
        driver->StartRenameFiles(nullptr);
        return;
    }
    char folder[] = "";
    tagCALLFUNCTIONPARA para{};
    tagTreeListInfo views;
    driver->StartRecover(folder, &para, &g_progress, &views);
}

class CEngineTaskTest : public ::testing::Test {
protected:
    // The engine is wired before the test replaces a kind of its tasks.
    static void SetUpTestSuite() { NORV::InstallEngine(); }
    static void TearDownTestSuite() { DelScanDrive(GetScanDrive()); }
    void TearDown() override { g_released = true; }

    const CTaskKindOverride m_rename{NORV::kTaskRename, &MakeHeldTask};
    const CTaskKindOverride m_recovery{NORV::kTaskRecover, &MakeHeldTask};
};

TEST_F(CEngineTaskTest, FollowedTaskEndsOnceAndIsNoLongerFollowed)
{
    const struct {
        const char* name;
        eEngineTask task;
        bool started;
    } kCases[] = {
        {"rename", eEngineTask::Rename, true},
        {"recovery", eEngineTask::Recovery, true},
        {"partition search never started", eEngineTask::PartitionSearch, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.started) StartHeld(c.task);
        CEngineTask task(c.task, nullptr);
        QSignalSpy progress(&task, &CEngineTask::signalProgress);
        QSignalSpy ended(&task, &CEngineTask::signalEnded);
        task.Follow(1);
        if (c.started) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty(); }, kWaitMs)) << "never seen running";
            EXPECT_TRUE(ended.isEmpty());
            g_released = true;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the end never handed on";
        EXPECT_FALSE(task.IsFollowed());
        // Many periods later, still the one end.
        QTest::qWait(50);
        EXPECT_EQ(ended.size(), 1);
    }
}

TEST_F(CEngineTaskTest, EndedAndWaitedForTaskHasReturnedItsThread)
{
    const struct {
        const char* name;
        eEngineTask task;
        bool paused;
        bool exit;
    } kCases[] = {
        {"recovery stopped", eEngineTask::Recovery, false, false},
        {"paused recovery stopped", eEngineTask::Recovery, true, false},
        {"rename exited", eEngineTask::Rename, false, true},
        {"paused rename exited", eEngineTask::Rename, true, true},
        {"rename stopped", eEngineTask::Rename, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StartHeld(c.task);
        CEngineTask task(c.task, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return task.IsRunning(); }, kWaitMs));
        if (c.paused) task.Pause();
        if (c.exit)
            task.ExitAndWait();
        else
            task.StopAndWait();
        EXPECT_TRUE(g_returned) << "returned while the task's thread still ran";
        EXPECT_FALSE(task.IsRunning());
    }
}

// A page that goes leaves its task in one call: no longer followed, ended by
// the rule of its kind and waited for.
TEST_F(CEngineTaskTest, LeavingUnfollowsAndEndsTheTaskByItsKind)
{
    const struct {
        const char* name;
        eEngineTask task;
        int endState;
    } kCases[] = {
        {"recovery stops", eEngineTask::Recovery, NORV::kTaskStopRequested},
        {"rename exits", eEngineTask::Rename, NORV::kTaskForcedExit},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StartHeld(c.task);
        CEngineTask task(c.task, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return task.IsRunning(); }, kWaitMs));
        task.Follow(1);
        task.Leave();
        EXPECT_FALSE(task.IsFollowed());
        EXPECT_TRUE(g_returned) << "returned while the task's thread still ran";
        EXPECT_EQ(g_endState, c.endState);
    }
}

// A task that waits for the disconnected-drive prompt while the interface
// thread waits for the task would hold both for ever: the wait answers the
// prompt with cancel first, and the page is asked again afterwards.
TEST_F(CEngineTaskTest, WaitingForATaskLetsThePromptItWaitsForGo)
{
    CDeviceOfflineManager page(nullptr);
    CDeviceOfflineGuard& guard = CDeviceOfflineGuard::Instance();
    guard.Attach(&page, CDeviceOfflineGuard::KindExport);
    g_ask = true;
    StartHeld(eEngineTask::Recovery);
    // No events are handled here: the prompt stays unanswered until the wait
    // lets it go.
    for (int waited = 0; !g_asking && waited < kWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(g_asking);
    CEngineTask(eEngineTask::Recovery, nullptr).StopAndWait();
    g_ask = false;
    EXPECT_TRUE(g_returned);
    EXPECT_EQ(g_answer, CDeviceOfflineManager::AnswerCancel);
    // Given back: a later ask waits for the page's answer (no events are
    // handled, so none comes) until the page goes.
    std::atomic<bool> answered{false};
    std::thread later([&] {
        guard.Ask(CDeviceOfflineGuard::KindExport);
        answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(kClosingMs));
    EXPECT_FALSE(answered) << "the page was not asked again";
    guard.Detach(&page, CDeviceOfflineGuard::KindExport);
    later.join();
    QTest::qWait(10);
}

}  // namespace
