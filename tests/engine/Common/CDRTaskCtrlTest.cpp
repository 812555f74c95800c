/*
 * Checks CDRTaskCtrl, the base for tasks whose Execute runs on a thread started by StartTask.
 * CTestTask runs a std::function body from Execute, counts runs, flags a normal return and can
 * report at destruction whether the body had finished. Tests drive tasks with StartTask, StopTask,
 * ForceExitTask, PauseTask, ResumeTask and Wait, then read the state the base settles on from the
 * body's return value, any exceptions, and states set by the body or the controller. Others cover
 * copying and fractions of the progress record, interface lookup, and the last Release while a
 * body runs, before any start, or right after a pause. Every wait is bounded by kDeadline, so a
 * hang fails its test instead of stalling the suite.
 */
#include "Common/CDRTaskCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TestClock.h"

namespace NORV {
namespace {

class CTestTask : public CDRTaskCtrl {
public:
    using Body = std::function<int(CTestTask&)>;
    // The optional flag pointer, when given, must outlive the task, since the destructor writes
    // through it.
    explicit CTestTask(Body body, std::atomic<bool>* bodyDoneAtDestruction = nullptr)
        : m_body(std::move(body)), m_bodyDoneAtDestruction(bodyDoneAtDestruction)
    {
    }
    ~CTestTask() override
    {
        // Records at destruction whether the body had returned, which lets the last-release test
        // show destruction waited for the body.
        if (m_bodyDoneAtDestruction) *m_bodyDoneAtDestruction = bodyDone.load();
    }

    std::atomic<int> runs{0};
    std::atomic<bool> bodyDone{false};

protected:
    // runs is bumped before the body, so a start is visible even if the body never returns;
    // bodyDone is set only on a normal return, and an exception skips it.
    int Execute() override
    {
        ++runs;
        int result = m_body(*this);
        bodyDone = true;
        return result;
    }

private:
    Body m_body;
    std::atomic<bool>* m_bodyDoneAtDestruction;
};

using TaskPtr = CDRRefPtr<CTestTask>;

// Adopt takes the reference from new, so the returned pointer is the task's only owner.
TaskPtr MakeTask(CTestTask::Body body) { return TaskPtr::Adopt(new CTestTask(std::move(body))); }

// Longest wait for a task to reach a point; a task that hangs fails its
// test instead of hanging the suite.
constexpr unsigned kDeadlineMs = 10000;
constexpr std::chrono::milliseconds kDeadline{kDeadlineMs};

// Polls GetState through WaitUntil until the state matches or kDeadline passes.
bool WaitForState(CTestTask& task, int state)
{
    return WaitUntil([&] { return task.GetState() == state; }, kDeadline);
}

// Releases the caller's reference on another thread: true when the release
// returned within the deadline.
bool ReleaseWithinDeadline(CTestTask* task)
{
    // The promise is shared with the thread, so it stays alive even when a hung releaser is
    // detached.
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    std::thread releaser([task, released] {
        task->Release();
        released->set_value();
    });
    const bool inTime = done.wait_for(kDeadline) == std::future_status::ready;
    if (inTime) {
        releaser.join();
    } else {
        releaser.detach();  // hung: it cannot be joined, and the test fails
    }
    return inTime;
}

// Works until a stop or forced exit arrives, as every task loop does.
int RunUntilAsked(CTestTask& task)
{
    // Announces running so tests can wait for kTaskRunning, then sleeps between polls until a stop
    // or forced exit shows in the state.
    task.SetState(kTaskRunning);
    for (;;) {
        int state = task.GetState();
        if (state == kTaskStopRequested || state == kTaskForcedExit) return 0;
        TarskBased_Sleep(1);
    }
}

TEST(CDRTaskCtrl, NewTaskIsIdleAndStartsOnce)
{
    TaskPtr task = MakeTask(RunUntilAsked);
    EXPECT_EQ(task->GetState(), kTaskIdle);
    EXPECT_TRUE(task->StartTask());
    ASSERT_TRUE(WaitForState(*task, kTaskRunning));
    // A second StartTask on a running task still returns true but does not run the body again;
    // runs stays 1.
    EXPECT_TRUE(task->StartTask());
    EXPECT_EQ(task->GetState(), kTaskRunning);
    task->StopTask();
    ASSERT_TRUE(task->Wait(kDeadlineMs));
    EXPECT_EQ(task->runs, 1);
    EXPECT_EQ(task->GetState(), kTaskFinished);
}

TEST(CDRTaskCtrl, StateAfterTheBodyEnds)
{
    // Sets when the control arrives: right after StartTask, possibly before the body runs, or only
    // once runs shows the body has started.
    enum Control { Start, StartThenStop, StartThenForce, StopAtOnce, ForceAtOnce };
    struct Case {
        const char* why;
        CTestTask::Body body;
        Control control;
        int expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"body returns without setting a state", [](CTestTask&) { return 0; }, Start, kTaskFinished},
        {"body sets finished", [](CTestTask& t) { t.SetState(kTaskFinished); return 0; }, Start,
         kTaskFinished},
        {"body sets failed", [](CTestTask& t) { t.SetState(kTaskFailed); return 0; }, Start, kTaskFailed},
        {"body left waiting for work", [](CTestTask& t) { t.SetState(kTaskWaiting); return 0; }, Start,
         kTaskFinished},
        {"body throws an engine exception",
         [](CTestTask&) -> int { TARSK_THROW(TarskBased::kErrFileSystemCall, "file_read error"); }, Start,
         kTaskFailed},
        {"body throws a standard exception", [](CTestTask&) -> int { throw std::runtime_error("boom"); },
         Start, kTaskFailed},
        {"body reports failure", [](CTestTask&) { return -1; }, Start, kTaskFailed},
        {"body claims finished but reports failure",
         [](CTestTask& t) { t.SetState(kTaskFinished); return -1; }, Start, kTaskFailed},
        {"stop request ends a running body", RunUntilAsked, StartThenStop, kTaskFinished},
        {"forced exit stays forced exit", RunUntilAsked, StartThenForce, kTaskForcedExit},
        {"stop before the body announces work is kept", RunUntilAsked, StopAtOnce, kTaskFinished},
        {"forced exit before the body announces work is kept", RunUntilAsked, ForceAtOnce,
         kTaskForcedExit},
        {"body waiting for work after a stop request",
         [](CTestTask& t) {
             while (t.GetState() != kTaskStopRequested) TarskBased_Sleep(1);
             // Setting waiting after a stop request must not replace it; the body returns 0 only
             // if the state is still kTaskStopRequested.
             t.SetState(kTaskWaiting);
             return t.GetState() == kTaskStopRequested ? 0 : -1;
         },
         StartThenStop, kTaskFinished},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        TaskPtr task = MakeTask(c.body);
        task->StartTask();
        // A stop sent this early must survive the body's own SetState(kTaskRunning); otherwise
        // RunUntilAsked loops on and Wait fails.
        if (c.control == StopAtOnce) task->StopTask();
        if (c.control == ForceAtOnce) task->ForceExitTask();
        if (c.control == StartThenStop || c.control == StartThenForce) {
            // Waiting for runs ensures the request reaches a body that is already running.
            ASSERT_TRUE(WaitUntil([&] { return task->runs > 0; }, kDeadline)) << "the body never ran";
            if (c.control == StartThenStop) task->StopTask();
            if (c.control == StartThenForce) task->ForceExitTask();
        }
        ASSERT_TRUE(task->Wait(kDeadlineMs));
        EXPECT_EQ(task->GetState(), c.expected);
        EXPECT_EQ(task->GetState(), c.expected) << "the state read must not change on a second read";
    }
}

TEST(CDRTaskCtrl, ControlsAfterTheEnd)
{
    TaskPtr finished = MakeTask([](CTestTask&) { return 0; });
    finished->StartTask();
    ASSERT_TRUE(finished->Wait(kDeadlineMs));
    ASSERT_EQ(finished->GetState(), kTaskFinished);
    // After finishing, Stop leaves kTaskFinished and Start does not run the body again, but
    // ForceExit does change the state.
    finished->StopTask();
    EXPECT_EQ(finished->GetState(), kTaskFinished);
    finished->StartTask();
    EXPECT_EQ(finished->runs, 1);
    finished->ForceExitTask();
    EXPECT_EQ(finished->GetState(), kTaskForcedExit);
    EXPECT_EQ(finished->GetState(), kTaskForcedExit);

    TaskPtr failed = MakeTask([](CTestTask& t) {
        t.SetState(kTaskFailed);
        return 0;
    });
    failed->StartTask();
    ASSERT_TRUE(failed->Wait(kDeadlineMs));
    ASSERT_EQ(failed->GetState(), kTaskFailed);
    // A stop also leaves a failed task in kTaskFailed.
    failed->StopTask();
    EXPECT_EQ(failed->GetState(), kTaskFailed);
}

TEST(CDRTaskCtrl, StopOnAPausedTaskReleasesItsThread)
{
    std::atomic<int> stateSeenByBody{-1};
    TaskPtr task = MakeTask([&](CTestTask& t) {
        stateSeenByBody = t.GetState();
        return 0;
    });
    // Pausing before any start holds the task's thread, so Wait fails; StopTask then frees it, and
    // the body runs and sees kTaskStopRequested.
    task->PauseTask();
    EXPECT_EQ(task->GetState(), kTaskPaused);
    EXPECT_FALSE(task->Wait(30)) << "a paused task that never started stays held";
    task->StopTask();
    // The released thread may already have run the body and ended.
    const int afterStop = task->GetState();
    EXPECT_TRUE(afterStop == kTaskStopRequested || afterStop == kTaskFinished) << afterStop;
    ASSERT_TRUE(task->Wait(5000));
    EXPECT_EQ(stateSeenByBody, kTaskStopRequested);
    EXPECT_EQ(task->GetState(), kTaskFinished);
}

TEST(CDRTaskCtrl, WaitTimesOutOrReturnsAtOnce)
{
    TaskPtr task = MakeTask(RunUntilAsked);
    task->StartTask();
    ASSERT_TRUE(WaitForState(*task, kTaskRunning));
    uint64_t start = TarskBased_GetTicks();
    // Wait(0) on a running task returns false at once, and Wait on an ended task returns true at
    // once, both within 10 ticks.
    EXPECT_FALSE(task->Wait(0));
    EXPECT_LT(TarskBased_GetTicks() - start, 10u);
    task->StopTask();
    ASSERT_TRUE(task->Wait(kDeadlineMs));
    start = TarskBased_GetTicks();
    EXPECT_TRUE(task->Wait(1000));
    EXPECT_LT(TarskBased_GetTicks() - start, 10u);
}

TEST(CDRTaskCtrl, ProgressTextsAreCutAndNeverTerminatedByTheTask)
{
    TaskPtr task = MakeTask([](CTestTask&) { return 0; });
    // GetProgress copies at most 255 characters of the description and writes no terminator; the
    // 0x7F fill shows the byte after the text is untouched, so readers must bound the text
    // themselves.
    task->SetTaskDescrible(std::string(300, 'd'));
    task->SetTaskStatDescrible("ten chars!");
    TASK_PROGRESS_INFO info;
    std::memset(&info, 0x7F, sizeof(info));  // shows what the task writes
    task->GetProgress(&info);
    EXPECT_EQ(std::string(info.desc, 255), std::string(255, 'd'));
    EXPECT_EQ(info.desc[255], 0x7F);
    EXPECT_EQ(std::string(info.statDesc, 10), "ten chars!");
    EXPECT_EQ(info.statDesc[10], 0x7F);
    // A null record gives a fraction of 0.
    EXPECT_EQ(task->GetProgress(nullptr), 0.0);
}

TEST(CDRTaskCtrl, SetProgressTakesTheWholeRecord)
{
    TaskPtr task = MakeTask([](CTestTask&) { return 0; });
    TASK_PROGRESS_INFO in{};
    in.count = 100;
    in.left = 25;
    in.result0 = 7;
    in.result1 = 8;
    // Step 0xFFFF is read back as 65535.
    in.step = 0xFFFF;
    in.subStep = 3;
    in.errorStat = -9;
    std::strcpy(in.desc, "scanning");
    // All 256 unterminated bytes come back, so SetProgress reads the text only up to the field's
    // size.
    std::memset(in.statDesc, 's', sizeof(in.statDesc));  // no terminator at all
    // Fraction done = (count − left) / count = (100 − 25) / 100 = 0.75.
    EXPECT_DOUBLE_EQ(task->SetProgress(&in), 0.75);
    EXPECT_EQ(task->GetTaskStep(), 65535);
    EXPECT_EQ(task->GetTaskSubStep(), 3);
    EXPECT_EQ(task->GetTaskErrorStat(), -9);
    EXPECT_EQ(task->GetTaskResult0(), 7u);
    EXPECT_EQ(task->GetTaskResult1(), 8u);
    EXPECT_EQ(task->GetTaskDescrible(), "scanning");
    EXPECT_EQ(task->GetTaskStatDescrible(), std::string(256, 's'));

    TASK_PROGRESS_INFO out{};
    task->GetProgress(&out);
    EXPECT_EQ(out.count, 100u);
    EXPECT_EQ(out.left, 25u);
    EXPECT_EQ(out.step, 0xFFFF);
    EXPECT_EQ(out.errorStat, -9);
    // A null record returns 0 and leaves the stored count of 100 untouched.
    EXPECT_EQ(task->SetProgress(nullptr), 0.0);
    EXPECT_EQ(task->GetTaskCount(), 100u);
}

TEST(CDRTaskCtrl, FractionOfTheWorkDone)
{
    struct Case {
        const char* why;
        unsigned long long count;
        unsigned long long left;
        double expected;
    };
    // Fraction = (count − left) / count, or 0 when count is 0 or left exceeds count; (2^64−1 −
    // (2^63−1)) / (2^64−1) ≈ 0.5 for the huge case.
    const Case kCases[] = {
        {"no work known", 0, 0, 0.0},
        {"no work known, left set", 0, 5, 0.0},
        {"all done", 40, 0, 1.0},
        {"nothing done", 40, 40, 0.0},
        {"left above count", 40, 90, 0.0},
        {"a quarter done", 40, 30, 0.25},
        {"huge counts", ~0ull, ~0ull / 2, 0.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        TaskPtr task = MakeTask([](CTestTask&) { return 0; });
        task->SetTaskCount(c.count);
        task->SetTaskLeft(c.left);
        TASK_PROGRESS_INFO info{};
        EXPECT_DOUBLE_EQ(task->GetProgress(&info), c.expected);
    }
}

TEST(CDRTaskCtrl, AnswersItsInterfaceNames)
{
    TaskPtr task = MakeTask([](CTestTask&) { return 0; });
    IDRTaskCtrl* control = task.Get();
    // The task-control and unknown names both return the control pointer, the reference name
    // returns the IDRReference side of the same object, and an unknown name returns null.
    EXPECT_EQ(control->GetInterface("IDRTaskCtrlInterface"), static_cast<void*>(control));
    EXPECT_EQ(control->GetInterface("IDRUnknownInterface"), static_cast<void*>(control));
    EXPECT_EQ(static_cast<IDRReference*>(control->GetInterface("IDRReferenceInterface")),
              static_cast<IDRReference*>(task.Get()));
    EXPECT_EQ(control->GetInterface("IDRDeviceInterface"), nullptr);
    EXPECT_EQ(control->GetDataPtr("anything"), nullptr);
    EXPECT_EQ(task->GetCount(), 1);
    {
        // Callers hold tasks by their control side; the count is found across bases.
        CDRRefPtr<IDRTaskCtrl> held = CDRRefPtr<IDRTaskCtrl>::Share(control);
        // Share through the control side reached the same count, raising it to 2.
        EXPECT_EQ(task->GetCount(), 2);
    }
    EXPECT_EQ(task->GetCount(), 1);
}

TEST(CDRTaskCtrl, LastReleaseWaitsForTheRunningBody)
{
    std::atomic<bool> bodyDoneAtDestruction{false};
    // Raw new keeps only the creator's reference; the body sleeps 50 before writing to the task,
    // so the last Release likely arrives mid-body and must wait for it.
    auto* task = new CTestTask(
        [](CTestTask& t) {
            TarskBased_Sleep(50);
            t.SetTaskResult0(1);  // touches the task after its owner let go
            return 0;
        },
        &bodyDoneAtDestruction);
    task->StartTask();
    ASSERT_TRUE(ReleaseWithinDeadline(task));
    EXPECT_TRUE(bodyDoneAtDestruction);
}

TEST(CDRTaskCtrl, ReleasingANeverStartedTaskDoesNotRunIt)
{
    std::atomic<bool> ran{false};
    auto* task = new CTestTask([&](CTestTask&) {
        ran = true;
        return 0;
    });
    // Releasing a task that was never started destroys it without running the body.
    task->Release();
    EXPECT_FALSE(ran);
}

TEST(CDRTaskCtrl, ReleasingATaskPausedRightAfterItsStartDoesNotHang)
{
    auto* task = new CTestTask([](CTestTask&) { return 0; });
    // Resume then pause at once; the last Release must still return within the deadline.
    task->ResumeTask();
    task->PauseTask();
    EXPECT_TRUE(ReleaseWithinDeadline(task)) << "the last release of a paused task hangs";
}

TEST(CDRTaskCtrl, PollersAndTheTaskShareStateAndProgress)
{
    // The body counts left down from 1000, updating the status text on each step and stopping
    // early on request, while four pollers read progress at the same time.
    TaskPtr task = MakeTask([](CTestTask& t) {
        t.SetState(kTaskRunning);
        t.SetTaskCount(1000);
        for (unsigned long long left = 1000; left > 0; --left) {
            if (t.GetState() == kTaskStopRequested) break;
            t.SetTaskLeft(left);
            t.SetTaskStatDescrible("block " + std::to_string(left));
        }
        t.SetState(kTaskFinished);
        return 0;
    });
    task->StartTask();
    std::vector<std::thread> pollers;
    for (int p = 0; p < 4; ++p) {
        pollers.emplace_back([&] {
            const uint64_t start = TarskBased_GetTicks();
            // Polling also ends at kDeadlineMs of ticks, so a task that never finishes cannot hang
            // the pollers.
            while (task->GetState() != kTaskFinished && TarskBased_GetTicks() - start <= kDeadlineMs) {
                TASK_PROGRESS_INFO info{};
                double done = task->GetProgress(&info);
                // Each fraction read while the body runs must lie between 0 and 1.
                EXPECT_GE(done, 0.0);
                EXPECT_LE(done, 1.0);
            }
        });
    }
    for (std::thread& poller : pollers) poller.join();
    ASSERT_TRUE(task->Wait(kDeadlineMs));
    EXPECT_EQ(task->GetState(), kTaskFinished);
}

}  // namespace
}  // namespace NORV
