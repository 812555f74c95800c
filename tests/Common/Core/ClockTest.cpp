#include "Core/Clock.h"

#include <gtest/gtest.h>

namespace BaseCore {
namespace {

TEST(CoreClock, TicksStartAtZeroAndFollowSleeps)
{
    CTickCounter counter;
    EXPECT_LT(counter.ElapsedMs(), 20u);  // short of the sleep below, with room for a busy machine
    uint64_t before = counter.ElapsedMs();
    Sleep(20);
    EXPECT_GE(counter.ElapsedMs() - before, 20u);
}

}  // namespace
}  // namespace BaseCore
