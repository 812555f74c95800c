/*
 * Wraps std::this_thread sleeping and a steady_clock interval in milliseconds.
 */
#include "Core/Clock.h"

#include <thread>

namespace BaseCore {

void Sleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t CTickCounter::ElapsedMs() const
{
    // steady_clock never goes back, so the difference is never negative and the unsigned cast
    // keeps its value.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_origin).count());
}

}  // namespace BaseCore
