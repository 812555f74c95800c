// Waiting for what a recording elevator wrote: the elevator is not waited
// for by the code under test, so its record appears some time later.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RecordingOpener.h"

// The record's lines once the elevator has written them (up to 5 seconds).
inline std::vector<std::string> AwaitRecord(const CRecordingOpener& elevator, size_t lines)
{
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> got = elevator.Lines();
        if (got.size() >= lines) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return elevator.Lines();
}
