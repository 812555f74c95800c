// Two bits per cluster: bounds, values, and the task's remaining count that
// each mark set counts down.
#include "Scaner/CDRExfatScanMarks.h"

#include <gtest/gtest.h>

#include "FastScanHarness.h"

namespace NORV {
namespace {

// The cases run in order on one map, so each remaining count builds on the one before. With two
// bits per cluster, clusters 4 and 5 share a byte, and a map of 10 clusters ends at cluster 9.
TEST(CDRExfatScanMarksTest, MarksKeepTheirTwoBitsAndIgnoreWhatIsOutside)
{
    CDRRefPtr<CHandTask> task = MakeHandTask(kTaskRunning);
    CDRExfatScanMarks marks;
    // Reset sets both the task's count and its remaining count to the cluster count, here 10.
    marks.Reset(10, task.Get());
    EXPECT_EQ(task->GetTaskCount(), 10u);
    EXPECT_EQ(task->GetTaskLeft(), 10u);

    struct tagCase {
        const char* why;
        unsigned long long cluster;
        uint8_t value;
        uint8_t readBack;
        unsigned long long left;  // the task's remaining count afterwards
    };
    const tagCase kCases[] = {
        {"a folder mark", 5, kExfatMarkOpenFolder, kExfatMarkOpenFolder, 9},
        {"its neighbour in the same byte keeps its own bits", 4, kExfatMarkFileData, kExfatMarkFileData, 8},
        {"a value above 3 is ignored", 6, 4, kExfatMarkNone, 8},
        {"the last cluster", 9, kExfatMarkFileData, kExfatMarkFileData, 7},
        {"past the map is ignored", 10, kExfatMarkFileData, kExfatMarkNone, 7},
        {"clearing one mark of a byte that holds another still counts", 5, kExfatMarkNone, kExfatMarkNone, 6},
        {"clearing the byte's last mark does not count", 4, kExfatMarkNone, kExfatMarkNone, 6},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        marks.Set(c.cluster, c.value);
        EXPECT_EQ(marks.Get(c.cluster), c.readBack);
        EXPECT_EQ(task->GetTaskLeft(), c.left);
    }
}

// With zero clusters, Reset leaves the remaining count at the 7 set beforehand. A later Set
// neither stores a mark nor changes that count.
TEST(CDRExfatScanMarksTest, WithoutClustersThereIsNoMap)
{
    CDRRefPtr<CHandTask> task = MakeHandTask(kTaskRunning);
    task->SetTaskLeft(7);
    CDRExfatScanMarks marks;
    marks.Reset(0, task.Get());
    marks.Set(0, kExfatMarkFileData);
    EXPECT_EQ(marks.Get(0), kExfatMarkNone);
    EXPECT_EQ(task->GetTaskLeft(), 7u) << "no map: the progress count does not move";
}

}  // namespace
}  // namespace NORV
