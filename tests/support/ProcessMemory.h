// The process's own memory figures, for the measurements of the walks and
// benchmarks.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A "Vm...:" or "Rss...:" figure of /proc/self/status, in KiB; 0 when not read.
inline unsigned long long ProcessStatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::stoull(line.substr(length));
    return 0;
}

// Starts the peak resident size (VmHWM) afresh from the present one.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
