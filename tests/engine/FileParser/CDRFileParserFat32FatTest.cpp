/*
 * Tests the FAT32 allocation-table parser. A second table copy pairs behind the first unless a
 * boot sector lies between them, and once paired it takes node index 1 and a maximum size equal to
 * the distance between the copies. Only two copies pair, and entry 1 of the table may have its top
 * bits set or clear.
 */
#include "FileParser/CDRFileParserFat32Fat.h"

#include <gtest/gtest.h>

#include <vector>

#include "StructureScan.h"

namespace NORV {
namespace {

CDRRefPtr<IDRFileParser> TableAt(unsigned long long offset)
{
    return CreateAt(CreateFileParserFat32Fat, offset, "FAT32FAT");
}

TEST(CDRFileParserFat32FatTest, SecondCopyRecordsTheTableSize)
{
    struct tagCase {
        const char* why;
        unsigned long long bootOffset;
        bool follows;
    };
    // The copies sit at 16384 and 1,064,960; a boot offset of 4096 lies before both, and 524,288
    // lies between them.
    const tagCase kCases[] = {
        {"no boot sector between", 0, true},
        {"a boot sector before both", 4096, true},
        {"a boot sector between", 1 << 19, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> first = TableAt(16384);
        CDRRefPtr<IDRFileParser> second = TableAt(16384 + (1 << 20));
        EXPECT_EQ(NodeOf(*second)->CanBeInsertAfter(NodeOf(*first), c.bootOffset), c.follows);
        EXPECT_EQ(NodeOf(*second)->GetNodeIndex(), c.follows ? 1u : 0u);
        // Unpaired, the copy keeps index 0 and an unbounded size of ~0.
        EXPECT_EQ(second->GetMaxFileSize(), c.follows ? 1ull << 20 : ~0ull);
    }
}

TEST(CDRFileParserFat32FatTest, OnlyTwoCopiesPair)
{
    CDRRefPtr<IDRFileParser> first = TableAt(16384);
    CDRRefPtr<IDRFileParser> second = TableAt(16384 + (1 << 20));
    CDRRefPtr<IDRFileParser> third = TableAt(16384 + (2 << 20));
    ASSERT_TRUE(NodeOf(*second)->CanBeInsertAfter(NodeOf(*first), 0));
    // A third copy cannot pair with the second, and the first cannot follow a later node or no
    // node at all.
    EXPECT_FALSE(NodeOf(*third)->CanBeInsertAfter(NodeOf(*second), 0)) << "the previous copy is the second";
    EXPECT_FALSE(NodeOf(*first)->CanBeInsertAfter(NodeOf(*third), 0)) << "not after a later node";
    EXPECT_FALSE(NodeOf(*first)->CanBeInsertAfter(nullptr, 0));
    EXPECT_EQ(NodeOf(*first)->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_TABLE);
    EXPECT_EQ(NodeOf(*second)->GetNodeGroupType(NodeOf(*first)), FILE_NODE_GROUP_TYPE_SINGLE);
    EXPECT_EQ(NodeOf(*first)->GetMinNodes(), 3);
}

TEST(CDRFileParserFat32FatTest, EntryOneMayKeepItsReservedBitsClear)
{
    struct tagCase {
        const char* why;
        uint8_t topByte;
        int expected;
    };
    const tagCase kCases[] = {
        {"0xFFFFFFFF", 0xFF, 2},
        {"0x0FFFFFFF, as mkfs.vfat writes it", 0x0F, 2},
        {"not an end-of-chain mark", 0x7F, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Entry 0 stays fixed and only entry 1's top byte varies; 0x7F there rates 0.
        std::vector<uint8_t> sector = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, c.topByte};
        sector.resize(512, 0);
        long long size = 0;
        EXPECT_EQ(TableAt(0)->CheckFileFormat(sector.data(), 512, size, 0), c.expected);
    }
}

}  // namespace
}  // namespace NORV
