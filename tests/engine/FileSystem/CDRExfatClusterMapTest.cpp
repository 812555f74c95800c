/*
 * Tests CDRExfatClusterMap, a free-or-in-use map built from an exFAT allocation bitmap, from a
 * loaded CDRExfatFatTable, or with every cluster free. IsFree and ReadByte index by cluster number
 * from 0, so clusters 0 and 1 and every cluster past EndCluster read as in use. ReadWord instead
 * returns the stored bits starting at Origin. When the source is shorter than the count claimed,
 * clusters it does not cover read as free for a bitmap, but as in use for a FAT.
 */
#include "FileSystem/CDRExfatClusterMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "FileSystemCommon/CDRExfatFatTable.h"
#include "MemoryDevice.h"
#include "PutBytes.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {
namespace {

TEST(CDRExfatClusterMapTest, AllocationBitmapBitIIsClusterIPlusTwo)
{
    // 10 clusters: on-disk bits 0 (cluster 2) and 7 (cluster 9) and 9 (cluster 11) set;
    // the stray bits past the last cluster must not count.
    const std::vector<uint8_t> disk = {0x81, 0xFE};
    CDRExfatClusterMap map;
    // A count of 10 puts the volume at clusters 2 to 11, so EndCluster is 12. It also means
    // cluster-indexed bits 0 to 11 fill two bytes.
    ASSERT_TRUE(map.FromAllocationBitmap(disk, 10));
    EXPECT_TRUE(map.IsFromAllocationBitmap());
    EXPECT_EQ(map.ByteCount(), 2u);
    uint8_t bits = 0;
    ASSERT_TRUE(map.ReadByte(0, bits));
    // Bits 0 and 1 stand for clusters 0 and 1, and bit 2 for cluster 2, from on-disk bit 0 of
    // 0x81. Bits 3 to 7 are free, which gives 0x07.
    EXPECT_EQ(bits, 0x07) << "clusters 0 and 1 in use, and cluster 2";
    ASSERT_TRUE(map.ReadByte(1, bits));
    EXPECT_EQ(bits, 0xFA) << "cluster 9 in use, 10 free, 11 in use, the rest past the volume";
    EXPECT_FALSE(map.ReadByte(2, bits));
    EXPECT_EQ(map.Origin(), 2u);
    EXPECT_EQ(map.EndCluster(), 12u);
    uint64_t word = 0;
    ASSERT_TRUE(map.ReadWord(0, word));
    // On-disk bits 0, 7 and 9 give 0x1 + 0x80 + 0x200 = 0x281. The mask keeps only the ten
    // clusters of the volume.
    EXPECT_EQ(word & 0x3FF, 0x281u) << "the walks read the on-disk bits as they are";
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

TEST(CDRExfatClusterMapTest, ABitmapShorterThanTheVolumeKeepsOnlyItsBytes)
{
    // Clusters past the bytes given are free, those past the volume in use;
    // the count may claim far more than any device holds.
    struct Case {
        const char* why;
        uint64_t clusterCount;
        uint64_t wordIndex;
        uint64_t word;
    };
    const Case kCases[] = {
        {"the bytes given", 100, 0, 0x0181ull},
        {"past the bytes given, inside the volume", 100, 1, 0xFFFFFF0000000000ull},
        {"past the volume", 100, 2, ~0ull},
        {"a count of 2^44 clusters", 1ull << 44, 0, 0x0181ull},
        {"far past the bytes given", 1ull << 44, 1ull << 36, 0},
    };
    // On-disk bits 0, 7 and 8 are set, so clusters 2, 9 and 10 are in use. Every other cluster
    // covered by these 16 bits is free.
    const std::vector<uint8_t> disk = {0x81, 0x01};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRExfatClusterMap map;
        ASSERT_TRUE(map.FromAllocationBitmap(disk, c.clusterCount));
        EXPECT_EQ(map.EndCluster(), c.clusterCount + 2);
        uint64_t word = 0;
        ASSERT_TRUE(map.ReadWord(c.wordIndex, word));
        EXPECT_EQ(word, c.word) << std::hex << word;
        EXPECT_FALSE(map.IsFree(2));
        EXPECT_TRUE(map.IsFree(3));
        EXPECT_FALSE(map.IsFree(10));
        // Cluster 20 is on-disk bit 18, beyond the 16 bits given, so it reads free, as does the
        // volume's last cluster.
        EXPECT_TRUE(map.IsFree(20)) << "past the bytes given";
        EXPECT_TRUE(map.IsFree(c.clusterCount + 1)) << "the last cluster";
        EXPECT_FALSE(map.IsFree(c.clusterCount + 2)) << "past the volume";
    }
}

TEST(CDRExfatClusterMapTest, FatEntriesOfZeroAreFreeClusters)
{
    // Five clusters: 2 ends a chain, 3 is free, 4 -> 5 -> end, 6 is free.
    std::vector<uint8_t> disk(2 * 512, 0);
    // Entries 0 and 1 are the FAT's head. Entry 2 ends a chain, 4 points to 5 and 5 ends. Entries
    // 3 and 6 stay zero, so those clusters are free.
    PutLe32(disk, 0, 0xFFFFFFF8);
    PutLe32(disk, 4, 0xFFFFFFFF);
    PutLe32(disk, 8, 0xFFFFFFFF);
    PutLe32(disk, 16, 5);
    PutLe32(disk, 20, 0xFFFFFFFF);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(disk, 512);
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    CDRExfatFatTable fat;
    fat.Load(handle.Get(), 0, 1, 512, 5, 1 << 20, 0);
    ASSERT_TRUE(fat.IsValid());
    CDRExfatClusterMap map;
    ASSERT_TRUE(map.FromFat(fat, 5));
    EXPECT_FALSE(map.IsFromAllocationBitmap());
    for (uint64_t c = 0; c < 9; ++c) EXPECT_EQ(map.IsFree(c), c == 3 || c == 6) << "cluster " << c;
    uint8_t bits = 0;
    ASSERT_TRUE(map.ReadByte(0, bits));
    // Bits 0 to 2 and 4 to 5 are in use, bits 3 and 6 are free. Bit 7 is cluster 7, past the
    // five-cluster volume, so it reads in use: 0xB7.
    EXPECT_EQ(bits, 0xB7);
}

// A boot sector may claim billions of clusters over a one-sector FAT: the
// map is built from the entries read, and the rest is never laid over.
TEST(CDRExfatClusterMapTest, ClustersPastTheFatReadCountAsInUse)
{
    std::vector<uint8_t> disk(512, 0);
    PutLe32(disk, 0, 0xFFFFFFF8);
    PutLe32(disk, 4, 0xFFFFFFFF);
    PutLe32(disk, 8, 0xFFFFFFFF);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(disk, 512);
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    CDRExfatFatTable fat;
    const uint64_t claimed = 4000000000ull;
    fat.Load(handle.Get(), 0, 1, 512, claimed, 1 << 20, 0);
    ASSERT_TRUE(fat.IsValid());
    // One 512-byte sector holds at most 128 four-byte entries, whatever count the boot sector
    // claims.
    ASSERT_LE(fat.EntryCount(), 128u);
    CDRExfatClusterMap map;
    ASSERT_TRUE(map.FromFat(fat, claimed));
    EXPECT_FALSE(map.IsFree(2));
    EXPECT_TRUE(map.IsFree(3));
    EXPECT_TRUE(map.IsFree(fat.EntryCount() - 1));
    // Each cluster from the first entry not read, up to and beyond the claimed end, reads in use.
    // The same holds for a whole word far inside the claimed range.
    for (uint64_t c : {fat.EntryCount(), fat.EntryCount() + 8, claimed / 2, claimed + 1}) {
        EXPECT_FALSE(map.IsFree(c)) << "cluster " << c;
    }
    uint64_t word = 0;
    ASSERT_TRUE(map.ReadWord(claimed / 64, word));
    EXPECT_EQ(word, ~0ull);
}

TEST(CDRExfatClusterMapTest, StandInCountsEveryClusterFree)
{
    CDRExfatClusterMap map;
    EXPECT_FALSE(map.Exists());
    // A map of 20 free clusters with origin 0. Its end, 24, lies past the count, and every bit of
    // word 0 reads free.
    map.AllFree(20);
    EXPECT_TRUE(map.Exists());
    EXPECT_FALSE(map.IsHeld());
    EXPECT_TRUE(map.IsFree(5));
    EXPECT_EQ(map.Origin(), 0u);
    EXPECT_EQ(map.EndCluster(), 24u);
    uint64_t word = ~0ull;
    ASSERT_TRUE(map.ReadWord(0, word));
    EXPECT_EQ(word, 0u);
    EXPECT_FALSE(map.IsFree(24)) << "past the map";
    map.Clear();
    EXPECT_FALSE(map.Exists());
}

}  // namespace
}  // namespace NORV
