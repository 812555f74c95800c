// Waiting for another thread and measuring the CPU time it burns.
#pragma once

#include <time.h>

#include <chrono>
#include <thread>

// Polls `reached` until it holds or `patience` runs out: a thread that never
// gets there fails its test instead of hanging the suite.
template <class Condition>
bool WaitUntil(Condition reached, std::chrono::milliseconds patience = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// CPU time of the whole process, every thread counted: a thread that spins
// where it should wait shows here.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
