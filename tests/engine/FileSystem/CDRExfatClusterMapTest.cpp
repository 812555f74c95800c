#include "FileSystem/CDRExfatClusterMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace NORV {
namespace {

TEST(CDRExfatClusterMapTest, AllocationBitmapBitsMoveTwoClustersOn)
{
    // 10 clusters: on-disk bits 0 (cluster 2) and 7 (cluster 9) and 9 (cluster 11) set;
    // the stray bits past the last cluster must not count.
    const std::vector<uint8_t> disk = {0x81, 0xFE};
    CDRExfatClusterMap map;
    ASSERT_TRUE(map.FromAllocationBitmap(disk, 10));
    EXPECT_TRUE(map.IsFromAllocationBitmap());
    EXPECT_EQ(map.ByteCount(), 2u);
    EXPECT_FALSE(map.IsFree(0));
    EXPECT_FALSE(map.IsFree(1));
    EXPECT_FALSE(map.IsFree(2));
    for (uint64_t c = 3; c < 9; ++c) EXPECT_TRUE(map.IsFree(c)) << c;
    EXPECT_FALSE(map.IsFree(9));
    EXPECT_TRUE(map.IsFree(10));
    EXPECT_FALSE(map.IsFree(11));
    EXPECT_FALSE(map.IsFree(12)) << "past the volume";
    EXPECT_FALSE(map.IsFree(16)) << "past the map";
}

TEST(CDRExfatClusterMapTest, StandInCountsEveryClusterFree)
{
    CDRExfatClusterMap map;
    EXPECT_FALSE(map.Exists());
    map.AllFree(20);
    EXPECT_TRUE(map.Exists());
    EXPECT_FALSE(map.IsHeld());
    EXPECT_TRUE(map.IsFree(5));
    EXPECT_FALSE(map.IsFree(24)) << "past the map";
    map.Clear();
    EXPECT_FALSE(map.Exists());
}

}  // namespace
}  // namespace NORV
