#include "FileSystem/CDRNtfsBitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace NORV {
namespace {

// 70 clusters over 9 bytes: the first word all in use but cluster 5, the
// second word free from cluster 66 on, and the stray bits of the last byte
// past cluster 69 clear as a damaged bitmap may leave them.
CDRNtfsBitmap MakeBitmap()
{
    std::vector<uint8_t> bytes(9, 0xFF);
    bytes[0] = 0xDF;  // cluster 5 free
    bytes[8] = 0x03;  // clusters 64 and 65 in use, 66 to 71 clear
    return CDRNtfsBitmap(bytes, 70);
}

TEST(CDRNtfsBitmapTest, WordsAreTheBitmapBytesFromClusterZero)
{
    const CDRNtfsBitmap bitmap = MakeBitmap();
    EXPECT_EQ(bitmap.Origin(), 0u);
    EXPECT_EQ(bitmap.EndCluster(), 70u) << "the stray clear bits past the volume are not free";
    uint64_t word = 0;
    ASSERT_TRUE(bitmap.ReadWord(0, word));
    EXPECT_EQ(word, ~(1ull << 5));
    ASSERT_TRUE(bitmap.ReadWord(1, word));
    EXPECT_EQ(word & 0xFF, 0x03u);
    EXPECT_EQ(word >> 8, 0xFFFFFFFFFFFFFFull) << "bytes past the bitmap read as in use";
    EXPECT_EQ(CDRNtfsBitmap({0x00}, 100).EndCluster(), 8u) << "a volume larger than its bitmap ends with the bitmap";
}

TEST(CDRNtfsBitmapTest, NextFreeAndCountStopAtTheLastCluster)
{
    const CDRNtfsBitmap bitmap = MakeBitmap();
    struct Case {
        const char* why;
        uint64_t after;
        long long expected;
    };
    const Case kCases[] = {
        {"free cluster inside the first word", 0, 5},
        {"a used word is passed over", 5, 66},
        {"next cluster is free", 66, 67},
        {"last cluster of the volume", 68, 69},
        {"nothing past the volume", 69, -1},
        {"the cluster after ~0 does not wrap to 0", ~0ull, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(bitmap.NextFree(c.after), c.expected);
    }
    EXPECT_EQ(bitmap.CountFree(), 5u) << "cluster 5 and 66 to 69";
    EXPECT_TRUE(bitmap.IsFree(69));
    EXPECT_FALSE(bitmap.IsFree(70));
    EXPECT_EQ(CDRNtfsBitmap().NextFree(0), -1);
    EXPECT_EQ(CDRNtfsBitmap().CountFree(), 0u);
}

}  // namespace
}  // namespace NORV
