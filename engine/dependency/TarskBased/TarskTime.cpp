#include "TarskBased/TarskTime.h"

#include <chrono>
#include <mutex>
#include <thread>

void TarskBased_Sleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<uint64_t>(ms) * 1000));
}

uint64_t TarskBased_GetTicks()
{
    using Clock = std::chrono::steady_clock;
    static std::once_flag once;
    static Clock::time_point origin;
    std::call_once(once, [] { origin = Clock::now(); });
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
}
