/*
 * Checks how the object-map parser rates one 512-byte block and what it records on its file node.
 * Only the tree-type word at offset 40 changes between cases, so it alone decides whether the
 * block is rated 4 and whether the 64-bit value at offset 48 becomes the node index. A parser
 * created at offset 4096 with no data window is expected to finish at once, to report no node
 * group and to refuse insertion after itself.
 */
#include "FileParser/CDRFileParserObjMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

TEST(CDRFileParserObjMapTest, TakesMapsOfPhysicalTrees)
{
    struct tagCase {
        const char* why;
        uint32_t treeType;
        int rating;
    };
    const tagCase kCases[] = {
        {"a physical B-tree", 0x40000002u, 4},
        {"with a flag in bits 16-29", 0x40010002u, 4},
        {"a virtual B-tree", 0x00000002u, 0},
        {"an ephemeral B-tree", 0xC0000002u, 0},
        {"a physical object of type 3", 0x40000003u, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> block(512, 0);
        PutLe32(block, 24, 0x4000000B);
        // Each case writes its own tree type here; every other field of the block is the same in
        // every case.
        PutLe32(block, 40, c.treeType);
        PutLe64(block, 48, 1234);
        CDRRefPtr<IDRFileParser> map = CreateAt(CreateFileParserObjMap, 0, "OBJMAP");
        long long size = 0;
        EXPECT_EQ(map->CheckFileFormat(block.data(), 512, size, 81920), c.rating);
        // A rejected block must leave the index unset, but the index type is expected to be 2
        // whether the block is taken or not.
        EXPECT_EQ(NodeOf(*map)->GetNodeIndex(), c.rating ? 1234u : CDRFileNode::kNoIndex);
        EXPECT_EQ(NodeOf(*map)->GetNodeIndexType(), 2u);
    }
}

TEST(CDRFileParserObjMapTest, CompletesWithoutAWindow)
{
    CDRRefPtr<IDRFileParser> map = CreateAt(CreateFileParserObjMap, 4096, "OBJMAP");
    EXPECT_EQ(map->StartParse() & PARSER_STAT_COMPLETE, PARSER_STAT_COMPLETE);
    EXPECT_EQ(NodeOf(*map)->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_NONE);
    EXPECT_FALSE(NodeOf(*map)->CanBeInsertAfter(NodeOf(*map), 0));
}

}  // namespace
}  // namespace NORV
