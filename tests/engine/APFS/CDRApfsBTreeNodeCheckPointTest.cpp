/*
 * Builds checkpoint-map blocks by hand and reads them through the checkpoint node that
 * CreateApfsBTreeNode makes for kApfsNodeCheckPoint. MapBlock writes the type and the count and
 * fills the mappings, and Seal stores the block's checksum. Node then creates a node over the
 * bytes and hands it to a ref pointer. The tests check two things: consecutive blocks read as one
 * ordered list, and a count larger than a block can hold is cut.
 */
#include "APFS/CDRApfsBTreeNodeCheckPoint.h"

#include <gtest/gtest.h>

#include "ApfsNodeBuilder.h"
#include "Common/CDRRefPtr.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

// A checkpoint-map block (type 0x0c) listing count mappings, mapping i for object 100 + i.
std::vector<uint8_t> MapBlock(uint32_t count, uint32_t written)
{
    std::vector<uint8_t> block(kBlockBytes, 0);
    PutLe64(block, 8, 77);
    PutLe32(block, 24, kPhysical | 0x0c);
    PutLe32(block, 36, count);
    // Because written may be less than count, a block can claim more mappings than it carries;
    // each mapping takes 40 bytes after a 40-byte header.
    for (uint32_t i = 0; i < written; ++i) {
        const size_t at = 40 + 40 * i;
        PutLe32(block, at, 0x80000000u | 5);
        PutLe64(block, at + 16, i % 2 ? 1026 : 1030);  // cpm_fs_oid
        PutLe64(block, at + 24, 100 + i);
        PutLe64(block, at + 32, 5000 + i);
    }
    Seal(block);
    return block;
}

CDRRefPtr<CDRApfsBTreeNodeCheckPoint> Node(const std::vector<uint8_t>& bytes)
{
    IDRApfsBTreeNode* node =
        CreateApfsBTreeNode(kApfsNodeCheckPoint, bytes.data(), 4096, 0, static_cast<int>(bytes.size()));
    return CDRRefPtr<CDRApfsBTreeNodeCheckPoint>::Adopt(dynamic_cast<CDRApfsBTreeNodeCheckPoint*>(node));
}

}  // namespace

TEST(CDRApfsBTreeNodeCheckPoint, ReadsTheMappingsOfEveryBlockInOrder)
{
    std::vector<uint8_t> bytes = MapBlock(3, 3);
    const std::vector<uint8_t> second = MapBlock(2, 2);
    bytes.insert(bytes.end(), second.begin(), second.end());
    CDRRefPtr<CDRApfsBTreeNodeCheckPoint> node = Node(bytes);
    // GetKeys reports only the first block's count of 3, while parsing goes on through the second
    // block for 3 + 2 = 5.
    EXPECT_EQ(node->GetKeys(), 3);
    EXPECT_EQ(node->ParseAndClearBuffer(), 5);
    std::vector<apfs_checkpoint_mapping> mappings;
    node->GetBlockAddrVec(mappings, true);
    ASSERT_EQ(mappings.size(), 5u);
    EXPECT_EQ(mappings[2].cpm_oid, 102u);
    // The second block numbers its mappings from zero again, so entry 3 is object 100 and entry 4
    // has paddr 5000 + 1. Entry 1, odd within the first block, carries fs oid 1026.
    EXPECT_EQ(mappings[3].cpm_oid, 100u);
    EXPECT_EQ(mappings[4].cpm_paddr, 5001u);
    EXPECT_EQ(mappings[1].cpm_fs_oid, 1026u);
}

TEST(CDRApfsBTreeNodeCheckPoint, CountAboveWhatTheBlockHoldsIsCut)
{
    CDRRefPtr<CDRApfsBTreeNodeCheckPoint> node = Node(MapBlock(0xFFFFFFFFu, 101));
    // The count claims 0xFFFFFFFF, but a 4096-byte block holds only (4096 - 40) / 40 = 101
    // mappings, which is exactly how many were written.
    EXPECT_EQ(node->ParseAndClearBuffer(), (4096 - 40) / 40);
}
