/*
 * Tests CDRNtfsRunList, which decodes NTFS run lists. In each entry, the header byte's low nibble
 * gives the width of the length field and its high nibble the width of a signed start offset,
 * taken relative to the previous run. Decode stops at the first damaged or out-of-range entry and
 * keeps the runs before it. SumLengths and FirstOffset walk the same list.
 */
#include "FileSystemCommon/CDRNtfsRunList.h"

#include <gtest/gtest.h>

#include <vector>

namespace NORV {

// Found by the vector comparison through the run's own namespace.
static bool operator==(const tagNTFS_RUN& a, const tagNTFS_RUN& b)
{
    return a.firstCluster == b.firstCluster && a.lengthClusters == b.lengthClusters && a.sparse == b.sparse;
}

namespace {

constexpr uint64_t kCluster = 4096;
constexpr uint64_t kPlenty = 1000;

struct RunCase {
    const char* why;
    std::vector<uint8_t> list;
    int64_t budget;
    uint64_t need;
    uint64_t allocatedClusters;
    std::vector<tagNTFS_RUN> expected;
};

// An offset's sign comes from its top byte, so 0xFF is -1 and the second run starts at 10 - 1 = 9.
// An entry with no offset field gives a sparse run at the previous start, 10, and the next offset
// is added to 10 again, giving 15. With 3 clusters allocated, the first run of 4 is still kept and
// nothing after it is read.
TEST(CDRNtfsRunListTest, DecodesAndStopsAtDamage)
{
    // clang-format off
    const RunCase kCases[] = {
        {"two runs, the second one cluster back", {0x11, 4, 10, 0x11, 2, 0xFF, 0}, 64, kPlenty, kPlenty,
         {{10, 4, false}, {9, 2, false}}},
        {"a header of 0 ends the list", {0x11, 4, 10, 0x00, 0x11, 2, 1}, 64, kPlenty, kPlenty, {{10, 4, false}}},
        {"a header above 0x8F stops", {0x11, 4, 10, 0x91, 2, 1}, 64, kPlenty, kPlenty, {{10, 4, false}}},
        {"a length field wider than 8 bytes stops", {0x11, 4, 10, 0x09, 2}, 64, kPlenty, kPlenty,
         {{10, 4, false}}},
        {"fields past the budget stop", {0x11, 4, 10, 0x11, 2, 1}, 4, kPlenty, kPlenty, {{10, 4, false}}},
        {"a negative budget reads nothing", {0x11, 4, 10}, -8, kPlenty, kPlenty, {}},
        {"a start before cluster 0 stops", {0x11, 4, 10, 0x11, 2, 0xF0}, 64, kPlenty, kPlenty, {{10, 4, false}}},
        {"a first run with a negative start is no run", {0x11, 4, 0x80}, 64, kPlenty, kPlenty, {}},
        {"no offset field: a sparse run", {0x11, 4, 10, 0x01, 3, 0x11, 1, 5}, 64, kPlenty, kPlenty,
         {{10, 4, false}, {10, 3, true}, {15, 1, false}}},
        {"the need is met after the first run", {0x11, 4, 10, 0x11, 2, 1}, 64, 4, kPlenty, {{10, 4, false}}},
        {"bytes past the allocated size stop", {0x11, 4, 10, 0x11, 2, 1, 0x11, 1, 1}, 64, kPlenty, 3,
         {{10, 4, false}}},
        {"an 8-byte offset field is read whole", {0x81, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 64, kPlenty, kPlenty,
         {{1, 1, false}}},
        {"a list cut by the record's end", {0x21, 4}, 64, kPlenty, kPlenty, {}},
    };
    // clang-format on
    for (const RunCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::vector<tagNTFS_RUN> runs =
            CDRNtfsRunList::Decode(ByteSpan(c.list), 0, c.budget, c.need, c.allocatedClusters * kCluster, kCluster);
        EXPECT_EQ(runs, c.expected);
    }
}

TEST(CDRNtfsRunListTest, ListOutsideTheRecordAndClusterSizeZeroGiveNothing)
{
    const std::vector<uint8_t> list = {0x11, 4, 10, 0};
    // A start equal to the list's size, 4, and a cluster size of 0 each decode to no runs.
    EXPECT_TRUE(CDRNtfsRunList::Decode(ByteSpan(list), 4, 64, kPlenty, kPlenty * kCluster, kCluster).empty());
    EXPECT_TRUE(CDRNtfsRunList::Decode(ByteSpan(list), 0, 64, kPlenty, kPlenty * kCluster, 0).empty());
}

TEST(CDRNtfsRunListTest, SumAndFirstOffset)
{
    // The first run has length 4 and the offset bytes 0xFF 0x80, and the second adds 2 for a sum
    // of 6. A limit of 3 is already passed after the first run, so the sum stops at 4.
    const std::vector<uint8_t> list = {0x21, 4, 0xFF, 0x80, 0x11, 2, 1, 0};
    EXPECT_EQ(CDRNtfsRunList::SumLengths(ByteSpan(list), 0, 64, kPlenty), 6u);
    EXPECT_EQ(CDRNtfsRunList::SumLengths(ByteSpan(list), 0, 64, 3), 4u) << "stops once the limit is reached";
    uint64_t first = 0;
    ASSERT_TRUE(CDRNtfsRunList::FirstOffset(ByteSpan(list), 0, 64, first));
    EXPECT_EQ(first, 0x80FFu) << "read unsigned";
    // Byte 7 is the terminating 0, so there is no first offset to read.
    EXPECT_FALSE(CDRNtfsRunList::FirstOffset(ByteSpan(list), 7, 64, first));
}

}  // namespace
}  // namespace NORV
