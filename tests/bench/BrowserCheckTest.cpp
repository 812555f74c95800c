// browser_check says how its scan ended, and a scan that lost its source ends
// it with a status of its own rather than holding it at a box nobody answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "BenchRun.h"
#include "DiskImageTools.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A run's bound: the scan of a small image and the page over it take
// seconds, and a machine kept busy stretches them many times over.
constexpr std::chrono::seconds kRunWithin{300};

TEST(BrowserCheck, SaysHowTheScanEndedAndEndsWhenItLostItsSource)
{
    struct tagCase {
        const char* name;
        bool cut;
        const char* end;
        const char* said;  // what the scanning page told in a box; null: no box
        int status;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a whole FAT32 volume", false, "scan end: complete\n", nullptr, 0},
        {"the volume cut to 1 MiB, its boot sector intact", true, "scan end: source lost\n", "the scanning page said: ", 3},
    };
    // clang-format on
    // The offscreen platform never frees its screens (see WidgetTests.supp).
    CScopedEnv env;
    env.Set("LSAN_OPTIONS", "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0");
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder folder;
        const std::string image = folder.File("volume.img");
        ASSERT_TRUE(MakeFat32Image(image, 40 * kMiB, 512, 1));
        if (c.cut) {
            ASSERT_EQ(::truncate(image.c_str(), static_cast<off_t>(kMiB)), 0);
        }
        const tagBenchRun run = RunBench(folder, {BuiltProgram(BROWSER_CHECK_PROGRAM), image}, kRunWithin);
        ASSERT_TRUE(run.ended) << "browser_check did not end within " << kRunWithin.count() << " s: " << run.output;
        EXPECT_NE(run.output.find(c.end), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("the scanning page said: ") != std::string::npos, c.said != nullptr) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
    }
}

}  // namespace
