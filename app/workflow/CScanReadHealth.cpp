/*
 * Turns periodic samples of device read statistics and scan progress into one health verdict.
 * HealthReading gathers a sample. Classify updates the slow-interval and stuck counters against
 * the kept previous sample and then replaces it, so each verdict depends on the run of samples
 * before it.
 */
#include "CScanReadHealth.h"

#include "EngineProgress.h"
#include "EngineScanCalls.h"

namespace {

constexpr uint64_t kGiB = uint64_t(1) << 30;
// The stuck tip shows at the sixth unchanged reading in a row.
constexpr uint32_t kStuckReadings = 5;
constexpr double kSlowMiBPerSecond = 10.0;

// Bytes per microsecond, or 0 when no time was measured, so no caller divides by zero.
double Rate(uint64_t bytes, uint64_t timeUs) { return timeUs == 0 ? 0.0 : double(bytes) / double(timeUs); }

}  // namespace

tagScanHealthReading HealthReading(const EngineLink::DeviceReading& device, const EngineProgress& progress)
{
    tagScanHealthReading reading;
    reading.deviceSizeBytes = device.deviceSizeBytes;
    reading.lastOffset = device.lastOffset;
    reading.lastLength = device.lastLength;
    reading.unreadableSectors = device.unreadableSectors;
    reading.readTimeUs = device.readTimeUs;
    reading.done = progress.done;
    reading.progressTotal = progress.total;
    reading.progressLeft = progress.left;
    return reading;
}

uint32_t CScanReadHealth::SlowIntervalLimit(uint64_t deviceSizeBytes)
{
    if (deviceSizeBytes < 256 * kGiB) return 6;
    if (deviceSizeBytes < 512 * kGiB) return 9;
    return 12;
}

void CScanReadHealth::CountSlowInterval(const tagScanHealthReading& reading)
{
    const double overall = Rate(reading.readBytes, reading.readTimeUs);
    double threshold = 0.0;
    // Counters that went back (a new handle) give no recent rate.
    if (reading.readTimeUs > m_previous.readTimeUs && reading.readBytes >= m_previous.readBytes)
        threshold = Rate(reading.readBytes - m_previous.readBytes, reading.readTimeUs - m_previous.readTimeUs) * 1.5;
    // An interval counts as slow when its rate falls below two-thirds of the overall rate: overall
    // 2.0 and recent 1.0 give a threshold of 1.5, a slow interval, while recent 1.5 gives 2.25 and
    // resets the run. With no recent rate the threshold stays 0.
    m_slowCount = overall > threshold ? m_slowCount + 1 : 0;
}

bool CScanReadHealth::CountStuck(const tagScanHealthReading& reading)
{
    const bool unchanged = reading.lastLength != 0 && reading.lastOffset == m_previous.lastOffset &&
                           reading.lastLength == m_previous.lastLength && reading.done == m_previous.done;
    if (!unchanged) {
        m_stuckCount = 0;
        return false;
    }
    // Post-increment: the first unchanged sample compares 0, the sixth compares 5 and answers
    // true, and so does every later one. A zero lastLength means no read was recorded, and it
    // never counts.
    return m_stuckCount++ >= kStuckReadings;
}

bool CScanReadHealth::ReadsSlowly(const tagScanHealthReading& reading)
{
    if (reading.progressTotal == 0 || reading.readTimeUs == 0 || reading.progressLeft > reading.progressTotal)
        return false;
    const float percent = float(reading.progressTotal - reading.progressLeft) * 100.0f / float(reading.progressTotal);
    const double mibPerSecond = (double(reading.readBytes) / double(1 << 20)) / (double(reading.readTimeUs) / 1e6);
    // Example: total 1000 and left 400 is 60% done, and 3 GiB read in 600 s is 5.12 MiB/s, so the
    // scan reads slowly.
    return percent > 50.0f && mibPerSecond < kSlowMiBPerSecond;
}

eScanHealth CScanReadHealth::Classify(const tagScanHealthReading& reading)
{
    // Both counters and the unreadable comparison read m_previous, so they run before it is
    // replaced. Stuck outranks read errors, which outrank slowness.
    CountSlowInterval(reading);
    const bool stuck = CountStuck(reading);
    const bool moreUnreadable = reading.unreadableSectors > m_previous.unreadableSectors;
    m_previous = reading;
    if (stuck) return eScanHealth::Stuck;
    if (moreUnreadable || m_slowCount >= SlowIntervalLimit(reading.deviceSizeBytes)) return eScanHealth::ReadError;
    if (ReadsSlowly(reading)) return eScanHealth::ReadSlow;
    return eScanHealth::Normal;
}
