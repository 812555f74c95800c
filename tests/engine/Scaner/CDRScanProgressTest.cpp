// The whole scan's progress: each pass's share by its bytes, the parts of a
// walk one after another, and the carving's count apart from the walks'.
#include "Scaner/CDRScanProgress.h"

#include <gtest/gtest.h>

#include <functional>

using NORV::CDRScanProgress;

namespace {

// One scripted step: an action on the shared progress object and the done figure expected right
// after it. The steps run on one object, so each one builds on all the steps before it.
struct tagStep {
    const char* why;
    std::function<void(CDRScanProgress&)> act;
    uint64_t done;
};

TEST(CDRScanProgressTest, PassesShareTheWholeByTheirBytesAndNeverGoBack)
{
    CDRScanProgress progress;
    // Two volumes of 100 and 300 bytes to walk, 600 bytes to carve.
    progress.Plan({100, 300}, 600);
    // clang-format off
    const tagStep kSteps[] = {
        {"nothing started", [](CDRScanProgress&) {}, 0},
        {"first walk counts 10 units", [](CDRScanProgress& p) { p.StartWalk(0); p.SetWalkCount(10); }, 0},
        {"half of them", [](CDRScanProgress& p) { p.SetWalkLeft(5); }, 50},
        {"left that rises does not send it back", [](CDRScanProgress& p) { p.SetWalkLeft(9); }, 50},
        {"more left than counted neither sends it back nor on", [](CDRScanProgress& p) { p.SetWalkLeft(15); }, 50},
        {"a second part takes the rest of the walk's share", [](CDRScanProgress& p) { p.SetWalkCount(4); }, 50},
        {"half of the second part", [](CDRScanProgress& p) { p.SetWalkLeft(2); }, 75},
        {"the next volume: the first counts as done", [](CDRScanProgress& p) { p.StartWalk(1); }, 100},
        {"a third of its walk", [](CDRScanProgress& p) { p.SetWalkCount(3); p.SetWalkLeft(2); }, 200},
        {"the carving over a range cut to 400 bytes", [](CDRScanProgress& p) { p.StartCarve(400); }, 400},
        {"a volume found while carving counts on its own", [](CDRScanProgress& p) { p.SetWalkCount(7); }, 400},
        {"a quarter carved", [](CDRScanProgress& p) { p.SetCarveLeft(300); }, 500},
        {"all carved", [](CDRScanProgress& p) { p.SetCarveLeft(0); }, 800},
    };
    // clang-format on
    for (const tagStep& step : kSteps) {
        SCOPED_TRACE(step.why);
        step.act(progress);
        // The planned total is 100 + 300 + 600 = 1000. Five of ten units left is half of the first
        // volume's 100 bytes, so done is 50. The second part's four units share the other 50, so
        // two left gives 75. Cutting the carving to 400 bytes makes the total 800, and 300 of 400
        // left adds 100 to the 400 already walked, giving 500.
        EXPECT_EQ(progress.Figures().done, step.done);
    }
    EXPECT_EQ(progress.Figures().total, 800u) << "the carving's share shrank with its range";
}

TEST(CDRScanProgressTest, WithoutAPlanOrWithHostileSizesTheFiguresHold)
{
    // Without Plan there are no shares to fill, so every call leaves both figures at 0.
    CDRScanProgress unplanned;
    unplanned.StartWalk(0);
    unplanned.SetWalkCount(10);
    unplanned.StartCarve(100);
    unplanned.SetCarveLeft(0);
    EXPECT_EQ(unplanned.Figures().total, 0u);
    EXPECT_EQ(unplanned.Figures().done, 0u);

    CDRScanProgress huge;
    // Summing three sizes of ~0 would wrap around in 64 bits, so the total is capped at ~0 and
    // done must stay within it.
    huge.Plan({~0ull, ~0ull}, ~0ull);
    huge.StartWalk(1);
    huge.SetWalkCount(~0ull);
    huge.SetWalkLeft(1);
    const CDRScanProgress::tagFigures figures = huge.Figures();
    EXPECT_EQ(figures.total, ~0ull) << "the sum is capped";
    EXPECT_LE(figures.done, figures.total);
}

}  // namespace
