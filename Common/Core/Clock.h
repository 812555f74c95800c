// Sleeping and a monotonic millisecond count, for the timed waits of the core.
#pragma once

#include <chrono>
#include <cstdint>

namespace BaseCore {

// The time-out value that means "no limit" for every timed wait.
constexpr unsigned kInfinite = 0xFFFFFFFFu;
// How long each polling wait of the core sleeps between looks.
constexpr unsigned kPollMs = 10;

void Sleep(unsigned ms);

// Milliseconds since the counter was made; monotonic. Each library keeps its
// own, made on its first call, so that call reads 0.
class CTickCounter {
public:
    CTickCounter() : m_origin(std::chrono::steady_clock::now()) {}
    uint64_t ElapsedMs() const;

private:
    std::chrono::steady_clock::time_point m_origin;
};

}  // namespace BaseCore
