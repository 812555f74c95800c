// The progress record the pages poll during a scan, a partition search and
// the rebuild of the result trees; the page clears it before the first call.
#pragma once

#include <cstdint>

// Kinds of what the record describes.
enum eProgressKind : uint32_t {
    kProgressScanning = 1,    // scanning or searching
    kProgressStepping = 4,    // scanning, the task reports a step
    kProgressRebuilding = 9,  // filling the result trees
};

struct tagProgessInfo {
    uint64_t firstResult = 0;
    uint64_t notWritten = 0;
    uint64_t secondResult = 0;
    uint64_t done = 0;
    uint64_t total = 0;
    uint64_t totalShown = 0;    // 10 while a task reports fewer than 10 units
    uint64_t leftShown = 0;     // never 0 while the task runs
    uint64_t rebuildTotal = 0;  // written once the scan task has ended
    uint64_t rebuildLeft = 0;
    uint32_t kind = 0;
    char statusText[1024] = {};
};
