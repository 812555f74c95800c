#include "ProgressPercent.h"

#include <algorithm>

namespace {

// A running task's bar ends one short of full.
constexpr int kRunningPercentMax = 99;

}  // namespace

int ProgressPercent(uint64_t done, uint64_t total)
{
    if (total == 0) return 0;
    if (done >= total) return 100;
    // 128 bits keep done * 100 exact for any 64-bit done.
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

int RunningPercent(int shown, uint64_t done, uint64_t total)
{
    return std::min(std::max(shown, ProgressPercent(done, total)), kRunningPercentMax);
}
