// How the room reads the engine's progress record into what the pages show:
// the engine's figures as they stand, found files known once either count
// moves, the rebuild's count derived without wrapping, and a status text that
// fills its whole field read no further than the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "EngineProgressRecord.h"
#include "ProductAdapter/DRProgressRecords.h"

namespace {

constexpr uint64_t kMax = UINT64_MAX;

struct tagRecordCase {
    const char* why;
    tagProgessInfo record;
    bool running;
    EngineProgress expected;
};

tagProgessInfo Record(uint32_t kind, uint64_t files, uint64_t bytes, uint64_t done, uint64_t total, uint64_t left,
                      uint64_t rebuildTotal = 0, uint64_t rebuildLeft = 0)
{
    tagProgessInfo record;
    record.kind = kind;
    record.firstResult = files;
    record.secondResult = bytes;
    record.done = done;
    record.total = total;
    record.totalShown = total;
    record.leftShown = left;
    record.rebuildTotal = rebuildTotal;
    record.rebuildLeft = rebuildLeft;
    return record;
}

EngineProgress Shown(bool running, bool rebuilding, bool foundKnown, uint64_t files, uint64_t bytes, uint64_t done,
                     uint64_t total, uint64_t left, uint64_t rebuilt = 0, uint64_t rebuildTotal = 0)
{
    EngineProgress progress;
    progress.running = running;
    progress.rebuilding = rebuilding;
    progress.foundKnown = foundKnown;
    progress.foundFiles = files;
    progress.foundBytes = bytes;
    progress.done = done;
    progress.total = total;
    progress.left = left;
    progress.rebuilt = rebuilt;
    progress.rebuildTotal = rebuildTotal;
    return progress;
}

// clang-format off
const tagRecordCase kCases[] = {
    {"a scan under way", Record(kProgressScanning, 12, 34567, 40, 100, 60), true,
     Shown(true, false, true, 12, 34567, 40, 100, 60)},
    {"a step of the scan is no rebuild", Record(kProgressStepping, 1, 2, 3, 10, 7), true,
     Shown(true, false, true, 1, 2, 3, 10, 7)},
    {"nothing found yet: the page keeps what it showed", Record(kProgressScanning, 0, 0, 0, 10, 10), true,
     Shown(true, false, false, 0, 0, 0, 10, 10)},
    {"bytes without files are a find", Record(kProgressScanning, 0, 512, 0, 10, 10), true,
     Shown(true, false, true, 0, 512, 0, 10, 10)},
    {"zero total", Record(kProgressScanning, 0, 0, 0, 0, 0), true,
     Shown(true, false, false, 0, 0, 0, 0, 0)},
    {"done above the total stays the engine's figure", Record(kProgressScanning, 3, 4, 20, 10, 1), true,
     Shown(true, false, true, 3, 4, 20, 10, 1)},
    {"the rebuild under way", Record(kProgressRebuilding, 5, 6, 0, 10, 4, 10, 4), true,
     Shown(true, true, true, 5, 6, 0, 10, 4, 6, 10)},
    {"the rebuild ended", Record(kProgressRebuilding, 5, 6, 0, 10, 1, 10, 0), false,
     Shown(false, true, true, 5, 6, 0, 10, 1, 10, 10)},
    {"a rebuild left above its total reads as nothing built", Record(kProgressRebuilding, 0, 0, 0, 10, 10, 10, 11), true,
     Shown(true, true, false, 0, 0, 0, 10, 10, 0, 10)},
    {"hostile sizes pass as they are", Record(kProgressRebuilding, kMax, kMax, kMax, kMax, kMax, kMax, kMax), true,
     Shown(true, true, true, kMax, kMax, kMax, kMax, kMax, 0, kMax)},
    {"a task that has ended", Record(kProgressScanning, 7, 8, 10, 10, 1), false,
     Shown(false, false, true, 7, 8, 10, 10, 1)},
};
// clang-format on

TEST(EngineProgressRecord, FiguresAreTheEnginesAndOnlyTheRebuildIsDerived)
{
    for (const tagRecordCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const EngineProgress shown = ProgressFromRecord(c.record, c.running);
        EXPECT_EQ(shown.running, c.expected.running);
        EXPECT_EQ(shown.rebuilding, c.expected.rebuilding);
        EXPECT_EQ(shown.foundKnown, c.expected.foundKnown);
        EXPECT_EQ(shown.foundFiles, c.expected.foundFiles);
        EXPECT_EQ(shown.foundBytes, c.expected.foundBytes);
        EXPECT_EQ(shown.done, c.expected.done);
        EXPECT_EQ(shown.total, c.expected.total);
        EXPECT_EQ(shown.left, c.expected.left);
        EXPECT_EQ(shown.rebuilt, c.expected.rebuilt);
        EXPECT_EQ(shown.rebuildTotal, c.expected.rebuildTotal);
        EXPECT_TRUE(shown.statusText.isEmpty());
    }
}

TEST(EngineProgressRecord, StatusTextIsReadAsUtf8WithinItsField)
{
    tagProgessInfo record;
    const char kName[] = "\xE7\x85\xA7\xE7\x89\x87/IMG_0001.jpg";  // 照片/IMG_0001.jpg
    std::memcpy(record.statusText, kName, sizeof(kName));
    EXPECT_EQ(ProgressFromRecord(record, true).statusText, QStringLiteral("照片/IMG_0001.jpg"));

    // An engine record is not trusted to end its text; nor is what lies
    // past the field (the record's padding, the end of its block) a NUL.
    std::vector<char> block(sizeof(tagProgessInfo), 'a');
    tagProgessInfo* full = new (block.data()) tagProgessInfo;
    std::memset(full->statusText, 'a', sizeof(full->statusText));
    EXPECT_EQ(ProgressFromRecord(*full, true).statusText, QString(sizeof(full->statusText), QLatin1Char('a')));
}

}  // namespace
