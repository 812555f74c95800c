// Holding, releasing, waiting and the abandoned thread are the shared core's
// (tests/Common/Core/HeldThreadTest.cpp); here is what this library adds.
#include "VelmoraBasedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "FunctionThread.h"
#include "VelmoraBasedSystem.h"

using namespace VelmoraBased;

namespace {

using CFunctionThread = ::CFunctionThread<CVelmoraBasedThread>;

TEST(VelmoraBasedThread, ExecuteGivesTheExitCodeAndWhateverItRaisesMinusOne)
{
    struct Case {
        const char* why;
        std::function<int()> body;
        int expected;
    } cases[] = {
        {"returns", [] { return 5; }, 5},
        {"standard exception", []() -> int { throw std::runtime_error("network down"); }, -1},
        {"thrown text, as the network workers end", []() -> int { throw "cancelled"; }, -1},
        {"thrown number", []() -> int { throw 42; }, -1},
    };
    // Each body runs in a thread that stays held until Resume; any thrown type (standard
    // exception, text or number) ends the thread with exit code -1, and executed is still set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CFunctionThread thread(c.body);
        thread.Resume();
        ASSERT_TRUE(thread.Wait(kVelmoraInfinite));
        EXPECT_TRUE(thread.executed);
        unsigned code = 0;
        ASSERT_TRUE(thread.GetExitCode(code));
        // The unsigned exit code is cast back to int so that -1 compares equal.
        EXPECT_EQ(static_cast<int>(code), c.expected);
    }
}

}  // namespace
