// scan_image says how its scan ended and exits with a status of its own when
// the scan lost its source, so that a script tells the figures of a scan cut
// short from those of a whole one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "BenchRun.h"
#include "DiskImageTools.h"
#include "TestFolder.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A run's bound: the scan and recovery of a small image take seconds, and a
// machine kept busy stretches them many times over.
constexpr std::chrono::seconds kRunWithin{300};

TEST(ScanImage, SaysHowTheScanEndedAndFailsWhenItLostItsSource)
{
    struct tagCase {
        const char* name;
        bool cut;
        bool device;  // scanned through a loop device of its own, not as a file
        const char* end;
        int status;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a whole FAT32 volume", false, false, "scan end: complete\n", 0},
        {"the volume cut to 1 MiB, its boot sector intact", true, false, "scan end: source lost\n", 3},
        {"a whole FAT32 volume on a loop device", false, true, "scan end: complete\n", 0},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.device && !CAttachedLoop::Available()) continue;
        CTestFolder folder;
        const std::string image = folder.File("volume.img");
        ASSERT_TRUE(MakeFat32Image(image, 40 * kMiB, 512, 1));
        if (c.cut) {
            ASSERT_EQ(::truncate(image.c_str(), static_cast<off_t>(kMiB)), 0);
        }
        std::optional<CAttachedLoop> loop;
        if (c.device) {
            ASSERT_FALSE(loop.emplace(image).Node().empty());
        }
        const tagBenchRun run = RunBench(folder,
                                         {BuiltProgram(SCAN_IMAGE_PROGRAM), "--mode", "deep",
                                          c.device ? loop->Node() : image, folder.File("recovered")},
                                         kRunWithin);
        ASSERT_TRUE(run.ended) << "scan_image did not end within " << kRunWithin.count() << " s: " << run.output;
        EXPECT_NE(run.output.find(c.end), std::string::npos) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
        // A device it scans is not named as skipped.
        EXPECT_EQ(run.output.find("skipped"), std::string::npos) << run.output;
    }
}

}  // namespace
