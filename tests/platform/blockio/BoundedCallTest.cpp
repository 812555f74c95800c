// Work that may never come back, run on a thread of its own and waited a
// bound: the caller is let go at the bound, whatever the work does; the
// thread left behind carries its name; what the work finds once left goes
// to the late handler and never to the caller; a key that hangs is not
// tried again while other keys are.
#include "blockio/BoundedCall.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestClock.h"
#include "TestGate.h"

namespace {

using blockio::BoundedCall;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWithin{100};
// Far past kWithin: a caller held this long waited on the work.
constexpr std::chrono::seconds kWaitedOnTheWork{2};

// The names of this process's threads.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (const dirent* task = ::readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    ::closedir(tasks);
    return names;
}

bool ThreadNamed(const std::string& name)
{
    const std::vector<std::string> names = ThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(BoundedCall, HowTheCallerIsLetGo)
{
    enum class eWork { Returns, Hangs };
    // clang-format off
    const struct {
        const char* name;
        eWork work;
        std::chrono::milliseconds within;
        bool answering;  // what the wait's question answers while the work runs
        BoundedCall::eEnd end;
    } kCases[] = {
        {"work that returns is waited for", eWork::Returns, kWithin, true, BoundedCall::eEnd::Returned},
        {"work that hangs is left at the bound", eWork::Hangs, kWithin, true, BoundedCall::eEnd::Left},
        {"work whose calls stop answering is left before the bound", eWork::Hangs, BoundedCall::kNoBound, false, BoundedCall::eEnd::Left},
        {"work that returns while its calls answer has no bound of its own", eWork::Returns, BoundedCall::kNoBound, true, BoundedCall::eEnd::Returned},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<CTestGate>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        const BoundedCall call(std::string(), "case-call");
        const bool answering = c.answering;
        std::future<BoundedCall::eEnd> ending = std::async(std::launch::async, [&] {
            return call.Run(
                [gate, ended, hangs = c.work == eWork::Hangs] {
                    if (hangs) gate->Pass();
                    ended->store(true);
                },
                BoundedCall::tagWait{c.within, [answering](pthread_t) { return answering; }});
        });
        const bool inTime = ending.wait_for(kWaitedOnTheWork) == std::future_status::ready;
        EXPECT_TRUE(inTime) << "the caller waited on the work";
        if (inTime) {
            EXPECT_EQ(ending.get(), c.end);
            EXPECT_EQ(ended->load(), c.end == BoundedCall::eEnd::Returned);
        }
        gate->Open();
        EXPECT_TRUE(WaitUntil([&] { return ended->load(); })) << "the work never ended";
    }
}

TEST(BoundedCall, TheThreadLeftBehindIsNamedAndItsLateFindGoesToTheLateHandlerAlone)
{
    auto gate = std::make_shared<CTestGate>();
    auto late = std::make_shared<std::atomic<int>>(0);
    const BoundedCall call(std::string(), "named-call-cut-here");
    const std::optional<int> found = call.Find<int>(
        [gate] {
            gate->Pass();
            return std::optional<int>(42);
        },
        kWithin, [late](int& value) { late->store(value); });
    EXPECT_FALSE(found) << "a call left behind answered the caller";
    EXPECT_TRUE(ThreadNamed("named-call-cut-")) << "no thread left behind carries the call's name";
    gate->Open();
    EXPECT_TRUE(WaitUntil([&] { return late->load() == 42; })) << "the late find was not handed to the late handler";
    EXPECT_TRUE(WaitUntil([] { return !ThreadNamed("named-call-cut-"); })) << "the thread outlived its call";

    // A call that returns in time hands its find to the caller, not the handler.
    auto lateToo = std::make_shared<std::atomic<bool>>(false);
    const std::optional<int> served =
        call.Find<int>([] { return std::optional<int>(7); }, kWithin, [lateToo](int&) { lateToo->store(true); });
    EXPECT_EQ(served, std::optional<int>(7));
    EXPECT_FALSE(lateToo->load());
}

TEST(BoundedCall, AKeyThatHangsIsNotTriedAgainWhileOtherKeysAre)
{
    auto gate = std::make_shared<CTestGate>();
    const BoundedCall hanging("key that hangs", "case-hang");
    const BoundedCall other("another key", "case-other");
    EXPECT_EQ(hanging.Run([gate] { gate->Pass(); }, {kWithin, nullptr}), BoundedCall::eEnd::Left);

    std::atomic<bool> tried{false};
    EXPECT_EQ(hanging.Run([&tried] { tried = true; }, {kWithin, nullptr}), BoundedCall::eEnd::NotTried);
    EXPECT_FALSE(tried) << "the key that hangs was tried again";
    EXPECT_EQ(other.Run([] {}, {kWithin, nullptr}), BoundedCall::eEnd::Returned);

    gate->Open();
    EXPECT_TRUE(WaitUntil([&] {
        return hanging.Run([] {}, {kWithin, nullptr}) == BoundedCall::eEnd::Returned;
    })) << "the key was not tried again once its call returned";
}

}  // namespace
