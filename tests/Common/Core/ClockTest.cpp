#include "Core/Clock.h"

#include <gtest/gtest.h>

namespace BaseCore {
namespace {

TEST(CoreClock, TicksStartAtZeroAndFollowSleeps)
{
    CTickCounter counter;
    EXPECT_LT(counter.ElapsedMs(), 10u);
    uint64_t before = counter.ElapsedMs();
    Sleep(20);
    EXPECT_GE(counter.ElapsedMs() - before, 20u);
}

}  // namespace
}  // namespace BaseCore
