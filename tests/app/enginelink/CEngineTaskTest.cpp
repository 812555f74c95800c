// The handle of one run of an engine task, as the room's start calls hand it
// out, over tasks of the process's scan driver that the test stands in for:
// followed, it hands on the end once and stops looking; asked to end and
// wait, or freed, it returns only once the task's thread has returned; it
// speaks for its own run only, and a start the engine refused reads as never
// started.
#include "CEngineTask.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "CDeviceOfflineGuard.h"
#include "CDeviceOfflineManager.h"
#include "CEngineRecovery.h"
#include "Common/CDRTaskCtrl.h"
#include "EngineScanCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ScopedNoAnswerBound.h"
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
// then takes a while to close the step in hand before its thread returns. A
// recovery records that step in the page's record as its last act, as the
// engine's recovery records the file in hand.
class CHeldTask final : public NORV::CDRTaskCtrl {
public:
    explicit CHeldTask(tagRecoverProgessInfo* record) : m_record(record) { ResumeTask(); }
    int Execute() override
    {
        if (g_ask) {
            g_asking = true;
            g_answer = CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindExport);
        }
        while (!g_released && !m_end && Holding()) TarskBased_Sleep(1);
        g_endState = GetState();
        TarskBased_Sleep(kClosingMs);
        if (m_record) m_record->nextIndex.fetch_add(1);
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

    tagRecoverProgessInfo* m_record;
    std::atomic<bool> m_end{false};
};

NORV::IDRTaskCtrl* MakeHeldTask(NORV::CDRProductAdapter*, void* para, int)
{
    return new CHeldTask(para ? static_cast<NORV::tagSTARTRECOVERPARA*>(para)->progress : nullptr);
}

// The engine takes no task of the kind.
NORV::IDRTaskCtrl* MakeNoTask(NORV::CDRProductAdapter*, void*, int) { return nullptr; }

// Starts a task of the kind through the room's start call, as the pages do.
std::unique_ptr<CEngineTask> StartHeld(eEngineTask task)
{
    g_released = false;
    g_returned = false;
    g_endState = NORV::kTaskIdle;
    g_asking = false;
    g_answer = CDeviceOfflineManager::AnswerRetry;
    if (task == eEngineTask::Rename) return EngineLink::StartRenameFiles(nullptr);
    return EngineLink::StartRecovery(QByteArray(), 1, tagExportSelection());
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

TEST_F(CEngineTaskTest, FollowedRunEndsOnceAndIsNoLongerFollowed)
{
    for (eEngineTask kind : {eEngineTask::Rename, eEngineTask::Recovery}) {
        SCOPED_TRACE(kind == eEngineTask::Rename ? "rename" : "recovery");
        const std::unique_ptr<CEngineTask> task = StartHeld(kind);
        QSignalSpy progress(task.get(), &CEngineTask::signalProgress);
        QSignalSpy ended(task.get(), &CEngineTask::signalEnded);
        task->Follow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty(); }, kWaitMs)) << "never seen running";
        EXPECT_TRUE(ended.isEmpty());
        EXPECT_EQ(task->State(), CEngineTask::eRun::Running);
        g_released = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the end never handed on";
        EXPECT_FALSE(task->IsFollowed());
        EXPECT_EQ(task->State(), CEngineTask::eRun::Ended);
        // Many periods later, still the one end.
        QTest::qWait(50);
        EXPECT_EQ(ended.size(), 1);
    }
}

// The end is handed on once per handle, saying how the run ended, and the
// handle reads the same; looking or following again afterwards hands on
// nothing more. How it ended is fixed as it ends: a run that ran to its end
// before a later start of its kind reads so when looked at afterwards. A run
// that lost its source reads a disk: its rows are in
// CEngineTaskSourceLossTest.cpp, over a disk image.
TEST_F(CEngineTaskTest, EndIsHandedOnOnceSayingHowTheRunEnded)
{
    enum class eHow { Release, ReleaseThenStartAnother, Stop, StopAndWait, Leave, StartAnother, Refuse };
    // clang-format off
    const struct {
        const char* name;
        eHow how;
        CEngineTask::eEnd end;
    } kCases[] = {
        {"ran to its end", eHow::Release, CEngineTask::eEnd::Finished},
        {"ran to its end, looked at after a later start", eHow::ReleaseThenStartAnother, CEngineTask::eEnd::Finished},
        {"stopped by the page", eHow::Stop, CEngineTask::eEnd::Stopped},
        {"stopped by the page, which waited for it", eHow::StopAndWait, CEngineTask::eEnd::Stopped},
        {"left by the page", eHow::Leave, CEngineTask::eEnd::Stopped},
        {"let go for a later start", eHow::StartAnother, CEngineTask::eEnd::Replaced},
        {"never taken", eHow::Refuse, CEngineTask::eEnd::Refused},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CEngineTask> task;
        if (c.how == eHow::Refuse) {
            const CTaskKindOverride noRename{NORV::kTaskRename, &MakeNoTask};
            task = StartHeld(eEngineTask::Rename);
        } else {
            task = StartHeld(eEngineTask::Rename);
            ASSERT_TRUE(QTest::qWaitFor([&] { return task->IsRunning(); }, kWaitMs));
        }
        EXPECT_EQ(task->End(), c.how == eHow::Refuse ? std::optional(CEngineTask::eEnd::Refused) : std::nullopt);
        std::unique_ptr<CEngineTask> later;
        if (c.how == eHow::ReleaseThenStartAnother) {
            g_released = true;
            ASSERT_TRUE(QTest::qWaitFor([&] { return !task->IsRunning(); }, kWaitMs)) << "the run never ended";
            later = StartHeld(eEngineTask::Rename);
        }
        QSignalSpy ended(task.get(), &CEngineTask::signalEnded);
        task->Follow(1);
        switch (c.how) {
        case eHow::Release: g_released = true; break;
        case eHow::ReleaseThenStartAnother: break;
        case eHow::Stop:
            task->Stop();
            // Asked, not yet ended: the run drains with no end of its own.
            EXPECT_TRUE(task->StopAsked());
            EXPECT_EQ(task->End(), std::nullopt);
            break;
        case eHow::StopAndWait: task->StopAndWait(); break;
        case eHow::Leave:
            // A page that leaves follows no more: it looks once itself.
            task->Leave();
            task->LookNow();
            break;
        case eHow::StartAnother: later = StartHeld(eEngineTask::Rename); break;
        case eHow::Refuse: break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the end never handed on";
        EXPECT_EQ(ended.at(0).at(1).value<CEngineTask::eEnd>(), c.end);
        EXPECT_EQ(task->End(), c.end);
        task->LookNow();
        task->Follow(1);
        QTest::qWait(20);
        EXPECT_EQ(ended.size(), 1) << "the end was handed on again";
        g_released = true;
    }
}

// A start the engine refused is no run: it never reads as running or as the
// end of one, gives nothing to stop or wait for and, followed, is handed on
// as ended at the first look so that a page moves on.
TEST_F(CEngineTaskTest, RefusedStartReadsAsNeverStarted)
{
    const CTaskKindOverride noRename{NORV::kTaskRename, &MakeNoTask};
    const CTaskKindOverride noRecovery{NORV::kTaskRecover, &MakeNoTask};
    for (eEngineTask kind : {eEngineTask::Rename, eEngineTask::Recovery}) {
        SCOPED_TRACE(kind == eEngineTask::Rename ? "rename" : "recovery");
        std::unique_ptr<CEngineTask> task = StartHeld(kind);
        EXPECT_EQ(task->State(), CEngineTask::eRun::NotStarted);
        EXPECT_FALSE(task->IsRunning());
        EXPECT_FALSE(task->Read().running);
        QSignalSpy progress(task.get(), &CEngineTask::signalProgress);
        QSignalSpy ended(task.get(), &CEngineTask::signalEnded);
        task->Follow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the page was never let go";
        QTest::qWait(20);
        EXPECT_EQ(ended.size(), 1);
        EXPECT_TRUE(progress.isEmpty());
        EXPECT_EQ(task->State(), CEngineTask::eRun::NotStarted);
        task->StopAndWait();
        task.reset();
    }
}

// The engine keeps one task of a kind and lets the earlier one go as another
// starts: a handle steers its own run only, never the one after it.
TEST_F(CEngineTaskTest, HandleSpeaksForItsOwnRunOnly)
{
    std::unique_ptr<CEngineTask> first = StartHeld(eEngineTask::Rename);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->IsRunning(); }, kWaitMs));
    const std::unique_ptr<CEngineTask> second = StartHeld(eEngineTask::Rename);
    g_returned = false;  // the first run's thread has returned
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->IsRunning(); }, kWaitMs));
    EXPECT_EQ(first->State(), CEngineTask::eRun::Ended);
    EXPECT_FALSE(first->Read().running);
    first->Pause();
    first->Stop();
    first.reset();
    EXPECT_TRUE(second->IsRunning()) << "the first run's handle steered the second run";
    EXPECT_FALSE(g_returned);
}

// The wait sleeps until the engine tells of the end: with no disk call to
// look at again, it returns as the thread does, not at the next look.
TEST_F(CEngineTaskTest, EndedAndWaitedForTaskHasReturnedItsThread)
{
    // The next look for a disk that does not answer comes only this late.
    constexpr std::chrono::seconds kNextLook{20};
    const CScopedNoAnswerBound bound(kNextLook);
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
        const std::unique_ptr<CEngineTask> task = StartHeld(c.task);
        ASSERT_TRUE(QTest::qWaitFor([&] { return task->IsRunning(); }, kWaitMs));
        if (c.paused) task->Pause();
        const auto asked = std::chrono::steady_clock::now();
        if (c.exit)
            task->ExitAndWait();
        else
            task->StopAndWait();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(kWaitMs))
            << "the wait was not woken by the end";
        EXPECT_TRUE(g_returned) << "returned while the task's thread still ran";
        EXPECT_FALSE(task->IsRunning());
    }
}

// A page that goes leaves its run in one call, or by freeing the handle: no
// longer followed, ended by the rule of its kind and waited for. A recovery
// writes into the handle's own record until its thread returns, so freeing
// its handle while it runs is safe.
TEST_F(CEngineTaskTest, LeavingOrFreeingEndsTheRunByItsKindAndWaits)
{
    const struct {
        const char* name;
        eEngineTask task;
        bool freed;
        bool paused;
        int endState;
    } kCases[] = {
        {"recovery left stops", eEngineTask::Recovery, false, false, NORV::kTaskStopRequested},
        {"rename left exits", eEngineTask::Rename, false, false, NORV::kTaskForcedExit},
        {"recovery freed stops", eEngineTask::Recovery, true, false, NORV::kTaskStopRequested},
        {"paused recovery freed stops", eEngineTask::Recovery, true, true, NORV::kTaskStopRequested},
        {"rename freed exits", eEngineTask::Rename, true, false, NORV::kTaskForcedExit},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CEngineTask> task = StartHeld(c.task);
        ASSERT_TRUE(QTest::qWaitFor([&] { return task->IsRunning(); }, kWaitMs));
        if (c.paused) task->Pause();
        task->Follow(1);
        if (c.freed) {
            task.reset();
        } else {
            task->Leave();
            EXPECT_FALSE(task->IsFollowed());
        }
        EXPECT_TRUE(g_returned) << "returned while the task's thread still ran";
        EXPECT_EQ(g_endState, c.endState);
    }
}

// A task that waits for the disconnected-drive prompt while the interface
// thread waits for the task would hold both for ever: the handle freed while
// its run waits so answers the prompt with cancel first, and the page is
// asked again afterwards.
TEST_F(CEngineTaskTest, FreedHandleLetsThePromptItsRunWaitsForGo)
{
    CDeviceOfflineManager page(nullptr);
    CDeviceOfflineGuard& guard = CDeviceOfflineGuard::Instance();
    guard.Attach(&page, CDeviceOfflineGuard::KindExport);
    g_ask = true;
    for (eEngineTask kind : {eEngineTask::Recovery, eEngineTask::Rename}) {
        SCOPED_TRACE(kind == eEngineTask::Rename ? "rename" : "recovery");
        std::unique_ptr<CEngineTask> task = StartHeld(kind);
        // No events are handled here: the prompt stays unanswered until the
        // wait lets it go.
        for (int waited = 0; !g_asking && waited < kWaitMs; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(g_asking);
        task.reset();
        EXPECT_TRUE(g_returned);
        EXPECT_EQ(g_answer, CDeviceOfflineManager::AnswerCancel);
    }
    g_ask = false;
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
