/*
 * Checks the exFAT allocation-table parser's node behaviour: alone it opens a volume group, and a
 * second table is single and never chains behind the first. It also needs at least three nodes and
 * carries no file info.
 */
#include "FileParser/CDRFileParserExfatFat.h"

#include <gtest/gtest.h>

#include <vector>

#include "StructureScan.h"

namespace NORV {
namespace {

CDRRefPtr<IDRFileParser> TableAt(unsigned long long offset)
{
    return CreateAt(CreateFileParserExfatFat, offset, "ExFATFAT");
}

TEST(CDRFileParserExfatFatTest, OpensAGroupOfItsOwn)
{
    CDRRefPtr<IDRFileParser> first = TableAt(4096);
    CDRRefPtr<IDRFileParser> second = TableAt(8192);
    EXPECT_EQ(NodeOf(*first)->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_VOLUME);
    EXPECT_EQ(NodeOf(*second)->GetNodeGroupType(NodeOf(*first)), FILE_NODE_GROUP_TYPE_SINGLE);
    EXPECT_FALSE(NodeOf(*second)->CanBeInsertAfter(NodeOf(*first), 0));
    EXPECT_EQ(NodeOf(*first)->GetMinNodes(), 3);
    EXPECT_FALSE(first->GetFileInfo());
    long long size = 0;
    std::vector<uint8_t> sector(512, 0);
    // One byte short of a sector rates 0, though the same zeroed bytes rate 2 at 512.
    EXPECT_EQ(first->CheckFileFormat(sector.data(), 511, size, 0), 0);
    EXPECT_EQ(first->CheckFileFormat(sector.data(), 512, size, 0), 2);
}

}  // namespace
}  // namespace NORV
