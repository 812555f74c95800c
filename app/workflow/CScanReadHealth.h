// The read-health check of deep scans: every five minutes the scanning page
// hands it the device's read statistics and the scan's progress, and it
// tells whether the scan looks stuck, meets unreadable areas or reads
// slowly. It keeps the previous reading; it divides by nothing that can be 0.
#pragma once

#include <cstdint>

namespace EngineLink {
struct DeviceReading;
}
struct EngineProgress;

enum class eScanHealth { Normal, Stuck, ReadError, ReadSlow };

// One reading, in the engine's own figures.
struct tagScanHealthReading {
    uint64_t deviceSizeBytes = 0;
    uint64_t lastOffset = 0;
    uint64_t lastLength = 0;
    uint64_t unreadableSectors = 0;  // what the device's file handle counts
    uint64_t readBytes = 0;          // 0 when the handle does not count them
    uint64_t readTimeUs = 0;         // 0 when the handle does not time its reads
    uint64_t done = 0;               // the scan's done amount
    uint64_t progressTotal = 0;
    uint64_t progressLeft = 0;
};

// The reading of the scanned device's read record at the scan's progress.
tagScanHealthReading HealthReading(const EngineLink::DeviceReading& device, const EngineProgress& progress);

class CScanReadHealth {
public:
    // Classifies the reading against the previous one and keeps it.
    eScanHealth Classify(const tagScanHealthReading& reading);

    // Slow intervals in a row after which a device of this size shows the
    // read-error tip: 6 below 256 GiB, 9 below 512 GiB, 12 from there on.
    static uint32_t SlowIntervalLimit(uint64_t deviceSizeBytes);

private:
    void CountSlowInterval(const tagScanHealthReading& reading);
    bool CountStuck(const tagScanHealthReading& reading);
    static bool ReadsSlowly(const tagScanHealthReading& reading);

    tagScanHealthReading m_previous;
    uint32_t m_stuckCount = 0;
    uint32_t m_slowCount = 0;
};
