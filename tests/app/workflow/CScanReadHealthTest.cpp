// The read-health classifier over sequences of readings, as the scanning
// page hands them every five minutes.
#include "CScanReadHealth.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kGiB = uint64_t(1) << 30;
constexpr uint64_t kMiB = uint64_t(1) << 20;

// Each step moves the offset by 4096 and the done amount by 10, so consecutive steps never look
// stuck. With 900 of 1000 left, the reading is only a tenth done, which keeps it out of the
// past-halfway slow check.
tagScanHealthReading Moving(uint64_t sizeBytes, int step)
{
    tagScanHealthReading reading;
    reading.deviceSizeBytes = sizeBytes;
    reading.lastOffset = uint64_t(step) * 4096;
    reading.lastLength = 4096;
    reading.done = uint64_t(step) * 10;
    reading.progressTotal = 1000;
    reading.progressLeft = 900;
    return reading;
}

// Reads that get slower every interval: the overall rate stays above 1.5
// times the recent one.
tagScanHealthReading Slowing(uint64_t sizeBytes, int step)
{
    tagScanHealthReading reading = Moving(sizeBytes, step);
    // Each interval adds 1 MiB over 10 s, a recent rate of 0.1 MiB/s. At step 1 the overall rate
    // is 1001 MiB over 20 s, about 50 MiB/s. At step 20 it is 1020 MiB over 210 s, about 4.9
    // MiB/s, still far above the recent rate.
    reading.readBytes = 1000 * kMiB + uint64_t(step) * kMiB;
    reading.readTimeUs = 10000000 + uint64_t(step) * 10000000;
    return reading;
}

int FirstReadErrorAt(uint64_t sizeBytes)
{
    CScanReadHealth health;
    // Step 0 is only the baseline, since a first reading has nothing to compare against. The
    // result is the first step that yields ReadError, or -1 if none of the 20 does.
    health.Classify(Slowing(sizeBytes, 0));
    for (int step = 1; step <= 20; ++step)
        if (health.Classify(Slowing(sizeBytes, step)) == eScanHealth::ReadError) return step;
    return -1;
}

TEST(CScanReadHealthTest, SlowIntervalsBeforeTheReadErrorTipBySize)
{
    struct Case {
        const char* why;
        uint64_t size;
        int intervals;
    };
    // clang-format off
    const Case kCases[] = {
        {"100 GiB", 100 * kGiB, 6},
        {"just below 256 GiB", 256 * kGiB - 1, 6},
        {"exactly 256 GiB", 256 * kGiB, 9},
        {"300 GiB", 300 * kGiB, 9},
        {"exactly 512 GiB", 512 * kGiB, 12},
        {"1 TiB", 1024 * kGiB, 12},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The limit is 6 below 256 GiB, 9 from exactly 256 GiB, and 12 from exactly 512 GiB. Each
        // boundary counts with the larger size.
        EXPECT_EQ(CScanReadHealth::SlowIntervalLimit(c.size), uint32_t(c.intervals));
        // Every Slowing step counts as one slow interval, so the tip lands exactly on the step
        // equal to the limit.
        EXPECT_EQ(FirstReadErrorAt(c.size), c.intervals);
    }
}

TEST(CScanReadHealthTest, StuckAtTheSixthUnchangedReading)
{
    CScanReadHealth health;
    const tagScanHealthReading still = Moving(100 * kGiB, 3);
    EXPECT_EQ(health.Classify(still), eScanHealth::Normal);  // the first reading has nothing to compare
    std::vector<eScanHealth> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(health.Classify(still));
    // The first reading sets the base. The next five identical readings stay Normal, the sixth in
    // a row turns Stuck, and Stuck holds while nothing changes.
    const std::vector<eScanHealth> expected = {eScanHealth::Normal, eScanHealth::Normal, eScanHealth::Normal,
                                               eScanHealth::Normal, eScanHealth::Normal, eScanHealth::Stuck,
                                               eScanHealth::Stuck};
    EXPECT_EQ(seen, expected);
}

TEST(CScanReadHealthTest, AnyChangeRestartsTheStuckCount)
{
    struct Case {
        const char* why;
        void (*change)(tagScanHealthReading&);
    };
    const Case kCases[] = {
        {"offset", [](tagScanHealthReading& r) { r.lastOffset += 512; }},
        {"length", [](tagScanHealthReading& r) { r.lastLength += 512; }},
        {"done amount", [](tagScanHealthReading& r) { r.done += 1; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CScanReadHealth health;
        tagScanHealthReading still = Moving(100 * kGiB, 3);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(health.Classify(still), eScanHealth::Normal);
        // One changed field is enough. The changed reading becomes the new base, and it takes the
        // full run of five Normal readings and then a sixth Stuck one again.
        c.change(still);
        EXPECT_EQ(health.Classify(still), eScanHealth::Normal);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(health.Classify(still), eScanHealth::Normal);
        EXPECT_EQ(health.Classify(still), eScanHealth::Stuck);
    }
}

TEST(CScanReadHealthTest, AReadOfLengthZeroIsNeverStuck)
{
    CScanReadHealth health;
    tagScanHealthReading idle = Moving(100 * kGiB, 3);
    // With no bytes in the last read there is nothing to be stuck on, even across ten identical
    // readings.
    idle.lastLength = 0;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(health.Classify(idle), eScanHealth::Normal);
}

TEST(CScanReadHealthTest, ReadSlowPastHalfwayBelowTenMiBPerSecond)
{
    struct Case {
        const char* why;
        uint64_t left;
        uint64_t bytes;
        uint64_t timeUs;
        eScanHealth expected;
    };
    // Slow needs two things at once: strictly less than half left (400 of 1000, not 500), and a
    // rate under 10 MiB/s. For example, 50 MiB over 10 s is 5 MiB/s. No read time gives no rate,
    // and a left count above the total never counts as past halfway.
    const Case kCases[] = {
        {"past halfway, 5 MiB/s", 400, 50 * kMiB, 10000000, eScanHealth::ReadSlow},
        {"exactly halfway", 500, 50 * kMiB, 10000000, eScanHealth::Normal},
        {"past halfway, 20 MiB/s", 400, 200 * kMiB, 10000000, eScanHealth::Normal},
        {"no read time: no rate at all", 100, 0, 0, eScanHealth::Normal},
        {"left above total", 2000, 50 * kMiB, 10000000, eScanHealth::Normal},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CScanReadHealth health;
        tagScanHealthReading reading = Moving(100 * kGiB, 1);
        reading.progressLeft = c.left;
        reading.readBytes = c.bytes;
        reading.readTimeUs = c.timeUs;
        // The rate here comes from a single reading's totals, with no earlier interval to compare.
        EXPECT_EQ(health.Classify(reading), c.expected);
    }
}

TEST(CScanReadHealthTest, ProgressTotalOfZeroIsNotSlow)
{
    CScanReadHealth health;
    tagScanHealthReading reading = Moving(100 * kGiB, 1);
    // With a total of zero, no fraction done exists, so even 0.1 MiB/s is not judged slow.
    reading.progressTotal = 0;
    reading.progressLeft = 0;
    reading.readBytes = kMiB;
    reading.readTimeUs = 10000000;
    EXPECT_EQ(health.Classify(reading), eScanHealth::Normal);
}

// The landed file handle counts unreadable sectors in its first word and
// keeps its read time at 0: only a growing count shows the tip.
TEST(CScanReadHealthTest, GrowingUnreadableCountShowsTheReadErrorTip)
{
    CScanReadHealth health;
    std::vector<eScanHealth> seen;
    const uint64_t counts[] = {0, 0, 8, 8, 24, 24};
    int step = 0;
    for (uint64_t count : counts) {
        tagScanHealthReading reading = Moving(2000 * kGiB, ++step);
        reading.unreadableSectors = count;
        seen.push_back(health.Classify(reading));
    }
    // Only a reading whose count rose is flagged: 0 to 8 and 8 to 24. A count that holds drops
    // back to Normal on the next reading.
    const std::vector<eScanHealth> expected = {eScanHealth::Normal, eScanHealth::Normal,    eScanHealth::ReadError,
                                               eScanHealth::Normal, eScanHealth::ReadError, eScanHealth::Normal};
    EXPECT_EQ(seen, expected);
}

TEST(CScanReadHealthTest, UnchangedReadTimeNeverCountsASlowInterval)
{
    CScanReadHealth health;
    // Twenty steps exceed the 6-interval limit for 100 GiB. So if bytes without any new read time
    // counted as slow, ReadError would appear by step 6.
    for (int step = 1; step <= 20; ++step) {
        tagScanHealthReading reading = Moving(100 * kGiB, step);
        reading.readBytes = uint64_t(step) * kMiB;  // bytes without time: no rate
        EXPECT_EQ(health.Classify(reading), eScanHealth::Normal) << step;
    }
}

}  // namespace
