/*
 * Checks that ProgressPercent turns a done count and a total into a whole percent between 0 and
 * 100 for any 64-bit figures: it rounds down, stops at 100 once done reaches or passes the total,
 * gives 0 for a total of 0, and stays right where done times 100 would not fit in 64 bits.
 */
#include "ProgressPercent.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// With kMax / 2 done of kMax, done * 100 wraps in 64 bits, yet the answer must be 49.
constexpr uint64_t kMax = UINT64_MAX;

TEST(ProgressPercent, StaysWithinTheBarForAnyFigures)
{
    struct tagCase {
        const char* why;
        uint64_t done;
        uint64_t total;
        int percent;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"nothing to do",                    0,            0,    0},
        {"nothing done",                     0,            400,  0},
        {"a quarter",                        100,          400,  25},
        {"rounded down",                     399,          400,  99},
        {"all done",                         400,          400,  100},
        {"done past the total",              401,          400,  100},
        {"done past the total by far",       kMax,         1,    100},
        {"done * 100 past 64 bits",          kMax / 2,     kMax, 49},
        {"done just short of a huge total",  kMax - 1,     kMax, 99},
        {"done with a total of 0",           7,            0,    0},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent);
    }
}

}  // namespace
