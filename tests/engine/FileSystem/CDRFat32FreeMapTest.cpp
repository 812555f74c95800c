/*
 * Tests the free-map helpers on a bitmap supplied through a ByteSource callback, where bit k % 8
 * of byte k / 8 is set when cluster k is in use. FindRunEnd walks free clusters from a first one
 * until a byte length is covered. CountFreeBytes sums the bytes of free clusters up to a point in
 * a last cluster. Both stop where the source returns no byte.
 */
#include "FileSystem/CDRFat32FreeMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace NORV {
namespace {

// Copies the vector into the lambda and answers nullopt past its end, which is how a case makes
// the map run out.
CDRFat32FreeMap::ByteSource Bytes(std::vector<uint8_t> map)
{
    return [map](unsigned long long index) -> std::optional<uint8_t> {
        if (index >= map.size()) return std::nullopt;
        return map[index];
    };
}

// Cluster size 10 bytes keeps the arithmetic readable.
constexpr unsigned long long kCluster = 10;

TEST(CDRFat32FreeMapTest, RunEndsStepOverWholeBytes)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> map;
        unsigned long long first;
        unsigned long long length;
        bool ends;
        unsigned long long cluster;
        unsigned long long bytesInCluster;
    };
    // Worked case: {0x03, 0x00} leaves clusters 2 to 7 free (60 bytes), then cluster 8 gives 10
    // more and cluster 9 the last 5 of 75. A run that fills a cluster exactly ends in that
    // cluster, not at the start of the next.
    const Case kCases[] = {
        {"inside the first free cluster", {0x00}, 2, 5, true, 2, 5},
        {"exactly one cluster", {0x00}, 2, 10, true, 2, 10},
        {"a free byte is one piece", {0x03, 0x00}, 2, 75, true, 9, 5},
        {"allocated bytes are skipped whole", {0xFF, 0xFF, 0x00}, 2, 11, true, 17, 1},
        {"only clear bits count in mixed bytes", {0xAB}, 2, 20, true, 4, 10},  // free: 2, 4, 6
        {"the map ends first", {0x0F}, 2, 41, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const auto end = CDRFat32FreeMap::FindRunEnd(Bytes(c.map), c.first, c.length, kCluster);
        ASSERT_EQ(end.has_value(), c.ends);
        if (!end) continue;
        EXPECT_EQ(end->cluster, c.cluster);
        EXPECT_EQ(end->bytesInCluster, c.bytesInCluster);
    }
}

TEST(CDRFat32FreeMapTest, CountsFreeBytesUpToAPlaceInTheLastCluster)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> map;
        unsigned long long first;
        unsigned long long last;
        unsigned long long lastBytes;
        unsigned long long bytes;
    };
    // In the last case byte 0 frees clusters 4 to 7 (40 bytes); from cluster 8 on there is no
    // byte, so nothing up to cluster 40 adds to the count.
    const Case kCases[] = {
        {"free bytes in one step", {0x00, 0x00}, 2, 12, 3, 10 * kCluster + 3},
        {"allocated last cluster adds nothing of itself", {0x00, 0x01}, 2, 8, 3, 6 * kCluster},
        {"mixed byte, allocated last cluster", {0xAB}, 2, 7, 4, 3 * kCluster},  // 2, 4 and 6 free
        {"nothing past the map is free", {0x00}, 4, 40, 5, 4 * kCluster},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CDRFat32FreeMap::CountFreeBytes(Bytes(c.map), c.first, c.last, c.lastBytes, kCluster), c.bytes);
    }
}

}  // namespace
}  // namespace NORV
