// How the room reads the engine's progress record into what the pages show:
// the engine's figures as they stand, found files known once either count
// moves, the rebuild's count derived without wrapping, and a status text that
// fills its whole field read no further than the field.
#include "EngineProgressRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "ProductAdapter/DRProgressRecords.h"

namespace {

// Largest unsigned 64-bit value, fed to every figure of one case to check that sizes pass through
// unchanged and the rebuild count does not wrap.
constexpr uint64_t kMax = UINT64_MAX;

// The engine's record of one row and whether its task still runs, each figure
// set by name; the engine shows the total as it is.
struct Given {
    // The kind decides whether the reading counts as a rebuild: only kProgressRebuilding cases
    // expect rebuilding true, while kProgressScanning and kProgressStepping expect false.
    explicit Given(uint32_t kind) { record.kind = kind; }
    // firstResult is the found-file count; a nonzero value here or in Bytes makes foundKnown true,
    // so 0 files with 512 bytes is a find, and 0 with 0 is not.
    Given& Files(uint64_t files)
    {
        record.firstResult = files;
        return *this;
    }
    Given& Bytes(uint64_t bytes)
    {
        record.secondResult = bytes;
        return *this;
    }
    Given& Done(uint64_t done)
    {
        record.done = done;
        return *this;
    }
    // Writes the same value to total and totalShown, so no case can tell which of the two fields
    // the reader takes.
    Given& Total(uint64_t total)
    {
        record.total = total;
        record.totalShown = total;
        return *this;
    }
    // Sets only leftShown; the shown figure must equal it even when done and left do not add up to
    // total, as in the ended task with 10 done and 1 left of 10.
    Given& Left(uint64_t left)
    {
        record.leftShown = left;
        return *this;
    }
    // The expected rebuilt count is rebuildTotal minus rebuildLeft, or 0 when left exceeds total:
    // 10 and 4 give 6, 10 and 0 give 10, 10 and 11 give 0, and kMax and kMax give 0.
    Given& RebuildTotal(uint64_t total)
    {
        record.rebuildTotal = total;
        return *this;
    }
    Given& RebuildLeft(uint64_t left)
    {
        record.rebuildLeft = left;
        return *this;
    }
    // This flag goes to ProgressFromRecord beside the record rather than inside it, and the shown
    // running flag follows it.
    Given& Running(bool taskRuns)
    {
        running = taskRuns;
        return *this;
    }

    tagProgessInfo record;
    bool running = false;
};

// What the pages must be shown, each figure set by name.
struct Shows {
    // Expected reading; any figure a case leaves unset keeps EngineProgress's own default, which
    // the comparison then demands.
    Shows& Running(bool running)
    {
        progress.running = running;
        return *this;
    }
    Shows& Rebuilding(bool rebuilding)
    {
        progress.rebuilding = rebuilding;
        return *this;
    }
    Shows& FoundKnown(bool foundKnown)
    {
        progress.foundKnown = foundKnown;
        return *this;
    }
    Shows& Files(uint64_t files)
    {
        progress.foundFiles = files;
        return *this;
    }
    Shows& Bytes(uint64_t bytes)
    {
        progress.foundBytes = bytes;
        return *this;
    }
    Shows& Done(uint64_t done)
    {
        progress.done = done;
        return *this;
    }
    Shows& Total(uint64_t total)
    {
        progress.total = total;
        return *this;
    }
    Shows& Left(uint64_t left)
    {
        progress.left = left;
        return *this;
    }
    Shows& Rebuilt(uint64_t rebuilt)
    {
        progress.rebuilt = rebuilt;
        return *this;
    }
    Shows& RebuildTotal(uint64_t total)
    {
        progress.rebuildTotal = total;
        return *this;
    }

    EngineProgress progress;
};

// One table row: why names the case in the failure trace, given feeds the reader, and expected
// holds every field it must produce.
struct tagRecordCase {
    const char* why;
    Given given;
    Shows expected;
};

// clang-format off
const tagRecordCase kCases[] = {
    {"a scan under way",
     Given(kProgressScanning).Files(12).Bytes(34567).Done(40).Total(100).Left(60).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(true).Files(12).Bytes(34567).Done(40).Total(100).Left(60)},
    {"a step of the scan is no rebuild",
     Given(kProgressStepping).Files(1).Bytes(2).Done(3).Total(10).Left(7).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(true).Files(1).Bytes(2).Done(3).Total(10).Left(7)},
    {"nothing found yet: the page keeps what it showed",
     Given(kProgressScanning).Files(0).Bytes(0).Done(0).Total(10).Left(10).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(false).Files(0).Bytes(0).Done(0).Total(10).Left(10)},
    {"bytes without files are a find",
     Given(kProgressScanning).Files(0).Bytes(512).Done(0).Total(10).Left(10).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(true).Files(0).Bytes(512).Done(0).Total(10).Left(10)},
    {"zero total",
     Given(kProgressScanning).Files(0).Bytes(0).Done(0).Total(0).Left(0).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(false).Files(0).Bytes(0).Done(0).Total(0).Left(0)},
    {"done above the total stays the engine's figure",
     Given(kProgressScanning).Files(3).Bytes(4).Done(20).Total(10).Left(1).Running(true),
     Shows().Running(true).Rebuilding(false).FoundKnown(true).Files(3).Bytes(4).Done(20).Total(10).Left(1)},
    {"the rebuild under way",
     Given(kProgressRebuilding).Files(5).Bytes(6).Done(0).Total(10).Left(4).RebuildTotal(10).RebuildLeft(4).Running(true),
     Shows().Running(true).Rebuilding(true).FoundKnown(true).Files(5).Bytes(6).Done(0).Total(10).Left(4).Rebuilt(6).RebuildTotal(10)},
    {"the rebuild ended",
     Given(kProgressRebuilding).Files(5).Bytes(6).Done(0).Total(10).Left(1).RebuildTotal(10).RebuildLeft(0).Running(false),
     Shows().Running(false).Rebuilding(true).FoundKnown(true).Files(5).Bytes(6).Done(0).Total(10).Left(1).Rebuilt(10).RebuildTotal(10)},
    {"a rebuild left above its total reads as nothing built",
     Given(kProgressRebuilding).Files(0).Bytes(0).Done(0).Total(10).Left(10).RebuildTotal(10).RebuildLeft(11).Running(true),
     Shows().Running(true).Rebuilding(true).FoundKnown(false).Files(0).Bytes(0).Done(0).Total(10).Left(10).Rebuilt(0).RebuildTotal(10)},
    {"hostile sizes pass as they are",
     Given(kProgressRebuilding).Files(kMax).Bytes(kMax).Done(kMax).Total(kMax).Left(kMax).RebuildTotal(kMax).RebuildLeft(kMax).Running(true),
     Shows().Running(true).Rebuilding(true).FoundKnown(true).Files(kMax).Bytes(kMax).Done(kMax).Total(kMax).Left(kMax).Rebuilt(0).RebuildTotal(kMax)},
    {"a task that has ended",
     Given(kProgressScanning).Files(7).Bytes(8).Done(10).Total(10).Left(1).Running(false),
     Shows().Running(false).Rebuilding(false).FoundKnown(true).Files(7).Bytes(8).Done(10).Total(10).Left(1)},
};
// clang-format on

TEST(EngineProgressRecord, FiguresAreTheEnginesAndOnlyTheRebuildIsDerived)
{
    // Compares field by field so a failure names the figure that differs, under the case's why
    // from SCOPED_TRACE.
    for (const tagRecordCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const EngineProgress shown = ProgressFromRecord(c.given.record, c.given.running);
        const EngineProgress& expected = c.expected.progress;
        EXPECT_EQ(shown.running, expected.running);
        EXPECT_EQ(shown.rebuilding, expected.rebuilding);
        EXPECT_EQ(shown.foundKnown, expected.foundKnown);
        EXPECT_EQ(shown.foundFiles, expected.foundFiles);
        EXPECT_EQ(shown.foundBytes, expected.foundBytes);
        EXPECT_EQ(shown.done, expected.done);
        EXPECT_EQ(shown.total, expected.total);
        EXPECT_EQ(shown.left, expected.left);
        EXPECT_EQ(shown.rebuilt, expected.rebuilt);
        EXPECT_EQ(shown.rebuildTotal, expected.rebuildTotal);
        // Each case expects an empty status text; text taken from the record is checked only in
        // the next test.
        EXPECT_TRUE(shown.statusText.isEmpty());
    }
}

TEST(EngineProgressRecord, StatusTextIsReadAsUtf8WithinItsField)
{
    tagProgessInfo record;
    const char kName[] = "\xE7\x85\xA7\xE7\x89\x87/IMG_0001.jpg";  // 照片/IMG_0001.jpg
    // Copying sizeof(kName) bytes includes the terminating NUL, so the text ends inside the field.
    std::memcpy(record.statusText, kName, sizeof(kName));
    EXPECT_EQ(ProgressFromRecord(record, true).statusText, QStringLiteral("照片/IMG_0001.jpg"));

    // An engine record is not trusted to end its text; nor is what lies
    // past the field (the record's padding, the end of its block) a NUL.
    std::vector<char> block(sizeof(tagProgessInfo), 'a');
    // The record is placed in a buffer already filled with 'a', so no zero byte lies directly
    // after statusText.
    tagProgessInfo* full = new (block.data()) tagProgessInfo;
    // Fills statusText to its last byte, leaving it with no NUL at all.
    std::memset(full->statusText, 'a', sizeof(full->statusText));
    // Exactly as many characters as the field holds must come back, showing the reader stops at
    // the field's end instead of hunting past it for a NUL.
    EXPECT_EQ(ProgressFromRecord(*full, true).statusText, QString(sizeof(full->statusText), QLatin1Char('a')));
}

}  // namespace
