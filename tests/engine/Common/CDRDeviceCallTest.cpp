// Calls on disks that may hang, kept by the run that makes them: a run that
// leaves its stuck call leaves no other run's, and work run answering is
// let go for its own calls only, whatever another run waits on.
#include "Common/CDRDeviceCall.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaseLog.h"
#include "TestClock.h"
#include "TestGate.h"

namespace NORV {
namespace {

using Clock = std::chrono::steady_clock;

// Short, so a call that hangs on purpose is left at once.
constexpr std::chrono::milliseconds kBound{100};
// Far past kBound: a caller held this long waited on the disk.
constexpr std::chrono::seconds kWaitedOnTheDisk{2};
// Long enough that a call let go at once never reaches it.
constexpr std::chrono::milliseconds kStallBound{500};

// The name a thread carries; empty when it cannot be read.
std::string ThreadName(pthread_t thread)
{
    char name[16] = {};
    return ::pthread_getname_np(thread, name, sizeof(name)) == 0 ? std::string(name) : std::string();
}

// A run whose thread makes one call on its own disk, held at the gate; the
// run goes on past the call once the gate opens, unless it was left.
struct tagRun {
    std::shared_ptr<CTestGate> gate = std::make_shared<CTestGate>();
    CDRDeviceCall::Unanswered disk = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> calling = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> wentOn = std::make_shared<std::atomic<bool>>(false);
    pthread_t thread{};

    void Start(const std::string& name)
    {
        std::thread run([gate = gate, disk = disk, calling = calling, wentOn = wentOn, name] {
            {
                const CDRDeviceCall call(disk, name);
                calling->store(true);
                gate->Pass();
            }
            wentOn->store(true);
        });
        thread = run.native_handle();
        // A run left stays parked for good.
        run.detach();
    }
};

class CDRDeviceCallTest : public ::testing::Test {
protected:
    void SetUp() override { CDRDeviceCall::SetNoAnswerBound(kBound); }
    void TearDown() override { CDRDeviceCall::SetNoAnswerBound(CDRDeviceCall::kNoAnswer); }
};

TEST_F(CDRDeviceCallTest, ARunLeavingItsStuckCallLeavesNoOtherRunsCall)
{
    tagRun left;
    tagRun other;
    left.Start("/dev/disk7");
    other.Start("/dev/disk8");
    ASSERT_TRUE(WaitUntil([&] { return left.calling->load() && other.calling->load(); })) << "a run never called";
    EXPECT_EQ(CDRDeviceCall::LeaveUnanswered(left.thread), 1u) << "the run's stuck call was not left";
    EXPECT_TRUE(left.disk->load()) << "the left call's disk is not marked unanswered";
    EXPECT_FALSE(other.disk->load()) << "the other run's disk was marked unanswered";
    const std::optional<CDRDeviceCall::tagWaiting> waiting = CDRDeviceCall::LongestWaiting(other.thread);
    ASSERT_TRUE(waiting) << "the other run's call no longer counts as waiting";
    EXPECT_EQ(waiting->name, "/dev/disk8");
    EXPECT_FALSE(CDRDeviceCall::LongestWaiting(left.thread)) << "the left call still counts as waiting";

    left.gate->Open();
    other.gate->Open();
    EXPECT_TRUE(WaitUntil([&] { return other.wentOn->load(); })) << "the other run was parked with the left one";
    EXPECT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; })) << "a call never returned";
    EXPECT_FALSE(left.wentOn->load()) << "the left run went on past its call";
    EXPECT_TRUE(WaitUntil([&] { return ThreadName(left.thread) == "dev-parked"; }))
        << "the parked thread is called " << ThreadName(left.thread);
}

TEST_F(CDRDeviceCallTest, WorkRunAnsweringIsLetGoForItsOwnCallsOnly)
{
    tagRun stuck;
    stuck.Start("/dev/disk7");
    ASSERT_TRUE(WaitUntil([&] { return stuck.calling->load(); })) << "the stuck run never called";
    const auto stuckSince = Clock::now();

    // Work whose calls answer, while another run's call hangs past the bound.
    const bool answered = CDRDeviceCall::RunAnswering([stuckSince] {
        WaitUntil([stuckSince] { return Clock::now() - stuckSince > 3 * kBound; });
        const CDRDeviceCall quick(std::make_shared<std::atomic<bool>>(false), "/dev/disk8");
    });
    EXPECT_TRUE(answered) << "work whose calls answer was let go for another run's";
    EXPECT_FALSE(stuck.disk->load()) << "the other run's call was left";

    // Work whose own call hangs is let go.
    auto gate = std::make_shared<CTestGate>();
    auto disk = std::make_shared<std::atomic<bool>>(false);
    const auto began = Clock::now();
    EXPECT_FALSE(CDRDeviceCall::RunAnswering([gate, disk] {
        const CDRDeviceCall call(disk, "/dev/disk9");
        gate->Pass();
    }));
    EXPECT_LT(Clock::now() - began, kWaitedOnTheDisk) << "the caller waited on the disk";
    EXPECT_TRUE(disk->load()) << "the hung call's disk is not marked unanswered";
    EXPECT_FALSE(stuck.disk->load()) << "the other run's call was left with it";

    gate->Open();
    stuck.gate->Open();
    EXPECT_TRUE(WaitUntil([&] { return stuck.wentOn->load(); })) << "the other run was parked";
    EXPECT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; })) << "a call never returned";
}

// Whether a run asked to end waits on a disk that does not answer is a fact
// about that run: its own stuck call, or a call left by another run on the
// disk it reads; never another run's call on another disk.
TEST_F(CDRDeviceCallTest, ARunWaitsOnNoDiskButItsOwn)
{
    tagRun left;
    left.Start("/dev/disk7");
    tagRun stuck;
    stuck.Start("/dev/disk8");
    ASSERT_TRUE(WaitUntil([&] { return left.calling->load() && stuck.calling->load(); })) << "a run never called";
    ASSERT_EQ(CDRDeviceCall::LeaveUnanswered(left.thread), 1u);
    // A run of the left call's disk that called it once, and one of another disk.
    auto sameDisk = std::make_shared<std::atomic<pthread_t>>();
    auto otherDisk = std::make_shared<std::atomic<pthread_t>>();
    auto done = std::make_shared<CTestGate>();
    for (const auto& [thread, disk] :
         {std::make_pair(sameDisk, left.disk), std::make_pair(otherDisk, std::make_shared<std::atomic<bool>>(false))}) {
        std::thread([thread = thread, disk = disk, done] {
            {
                const CDRDeviceCall call(disk, "/dev/disk9");
            }
            thread->store(::pthread_self());
            done->Pass();
        }).detach();
    }
    ASSERT_TRUE(WaitUntil([&] { return sameDisk->load() != pthread_t{} && otherDisk->load() != pthread_t{}; }))
        << "a run never called";
    const auto askedNow = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() - askedNow > 2 * kBound; }));
    const auto askedLongAgo = Clock::now() - 2 * kBound;
    EXPECT_TRUE(CDRDeviceCall::NoAnswer(stuck.thread, Clock::now())) << "a run's own stuck call did not count";
    EXPECT_TRUE(CDRDeviceCall::NoAnswer(sameDisk->load(), askedLongAgo)) << "the left call on its disk did not count";
    EXPECT_FALSE(CDRDeviceCall::NoAnswer(sameDisk->load(), Clock::now())) << "it counted before the bound";
    EXPECT_FALSE(CDRDeviceCall::NoAnswer(otherDisk->load(), askedLongAgo)) << "another disk's call counted";

    done->Open();
    left.gate->Open();
    stuck.gate->Open();
    EXPECT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; })) << "a call never returned";
}

// Calls on one device held together, as the reads of one stall are.
struct tagHeldCalls {
    std::shared_ptr<CTestGate> gate = std::make_shared<CTestGate>();
    std::shared_ptr<std::atomic<unsigned>> calling = std::make_shared<std::atomic<unsigned>>(0);
    std::shared_ptr<std::atomic<unsigned>> returned = std::make_shared<std::atomic<unsigned>>(0);
    std::vector<pthread_t> threads;

    void Start(unsigned count, CDRDeviceCall::eSide side, const CDRDeviceCall::Unanswered& device)
    {
        for (unsigned i = 0; i < count; ++i) {
            std::thread call([gate = gate, calling = calling, returned = returned, side, device] {
                {
                    const CDRDeviceCall held(side, device, "/dev/disk7");
                    ++*calling;
                    gate->Pass();
                }
                ++*returned;
            });
            threads.push_back(call.native_handle());
            call.detach();
        }
    }
};

// How many lines of the text hold `words`.
unsigned LinesWith(const std::string& text, const std::string& words)
{
    unsigned lines = 0;
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + words.size())) ++lines;
    return lines;
}

// A disk that stopped answering and then answered by itself is told once a
// stall, by whichever of its calls returns first; a call that answered
// within the bound, or one left, tells nothing of it.
TEST_F(CDRDeviceCallTest, AStallThatEndsByItselfIsLoggedOnce)
{
    enum class eHeld { WithinTheBound, PastTheBound, Left };
    // clang-format off
    const struct {
        const char* name;
        CDRDeviceCall::eSide side;
        unsigned calls;   // on one device, held together
        unsigned stalls;  // one after the other
        eHeld held;
        const char* told; // the line's start
        unsigned lines;
    } kCases[] = {
        {"a read that answered within the bound", CDRDeviceCall::eSide::kSource, 1, 1, eHeld::WithinTheBound,
         "/dev/disk7 answered again after ", 0},
        {"a read held past the bound", CDRDeviceCall::eSide::kSource, 1, 1, eHeld::PastTheBound,
         "/dev/disk7 answered again after ", 1},
        {"three reads of one stall", CDRDeviceCall::eSide::kSource, 3, 1, eHeld::PastTheBound,
         "/dev/disk7 answered again after ", 1},
        {"two stalls one after the other", CDRDeviceCall::eSide::kSource, 2, 2, eHeld::PastTheBound,
         "/dev/disk7 answered again after ", 2},
        {"a write held past the bound", CDRDeviceCall::eSide::kDestination, 1, 1, eHeld::PastTheBound,
         "the destination answered again after ", 1},
        {"a read left by its run", CDRDeviceCall::eSide::kSource, 1, 1, eHeld::Left,
         "/dev/disk7 answered again after ", 0},
    };
    // clang-format on
    CDRDeviceCall::SetNoAnswerBound(kStallBound);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCaseLog log;
        ASSERT_TRUE(log.Opened());
        const CDRDeviceCall::Unanswered disk = std::make_shared<std::atomic<bool>>(false);
        for (unsigned stall = 0; stall < c.stalls; ++stall) {
            tagHeldCalls calls;
            calls.Start(c.calls, c.side, disk);
            ASSERT_TRUE(WaitUntil([&] { return calls.calling->load() == c.calls; })) << "a call never began";
            if (c.held != eHeld::WithinTheBound)
                ASSERT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait() >= kStallBound; }))
                    << "the calls never waited the bound";
            if (c.held == eHeld::Left) ASSERT_EQ(CDRDeviceCall::LeaveUnanswered(calls.threads.front()), 1u);
            calls.gate->Open();
            ASSERT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; }))
                << "a call never returned";
            if (c.held != eHeld::Left)
                ASSERT_TRUE(WaitUntil([&] { return calls.returned->load() == c.calls; })) << "a call never went on";
        }
        const std::string text = log.Text();
        EXPECT_EQ(LinesWith(text, " answered again after "), c.lines) << text;
        EXPECT_EQ(LinesWith(text, c.told), c.lines) << text;
    }
}

}  // namespace
}  // namespace NORV
