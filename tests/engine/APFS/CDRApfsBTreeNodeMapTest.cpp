/*
 * Checks the object-map leaf node, which keeps one mapping per object id chosen by transaction
 * after a single ParseAndClearBuffer. It answers lookups by id through GetBlockAddrInode, by index
 * through GetBlockInodeVec, or as a whole vector through GetBlockAddrVec, which can copy or hand
 * over its records. ParsedLeaf builds a leaf at block 9 and narrows the created node with
 * dynamic_cast to reach the map-only methods. It then parses the leaf.
 */
#include "APFS/CDRApfsBTreeNodeMap.h"

#include <gtest/gtest.h>

#include "ApfsNodeBuilder.h"
#include "Common/CDRRefPtr.h"

using namespace NORV;
using namespace apfstest;

namespace {

// Fixed entries are the default; a test passes kFlagLeaf alone to give each entry its own key and
// value lengths.
CDRRefPtr<CDRApfsBTreeNodeMap> ParsedLeaf(const std::vector<tagEntry>& entries, uint16_t flags = kFlagLeaf | kFlagFixed)
{
    tagNodeSpec spec;
    spec.oid = 9;
    spec.flags = flags;
    spec.entries = entries;
    const std::vector<uint8_t> bytes = BuildNode(spec);
    IDRApfsBTreeNode* node = CreateApfsBTreeNode(kApfsNodeMap, bytes.data(), 4096, 0, static_cast<int>(bytes.size()));
    CDRRefPtr<CDRApfsBTreeNodeMap> leaf =
        CDRRefPtr<CDRApfsBTreeNodeMap>::Adopt(dynamic_cast<CDRApfsBTreeNodeMap*>(node));
    leaf->ParseAndClearBuffer();
    return leaf;
}

}  // namespace

TEST(CDRApfsBTreeNodeMap, KeepsOneMappingPerObjectTheNewestTransaction)
{
    // clang-format off
    CDRRefPtr<CDRApfsBTreeNodeMap> leaf = ParsedLeaf({
        {OmapKey(1026, 5), OmapValue(0, 500)},
        {OmapKey(1026, 9), OmapValue(0, 900)},   // newer: replaces
        {OmapKey(1026, 7), OmapValue(0, 700)},   // older than what is kept
        {OmapKey(1027, 3), OmapValue(0, 300)},
        {OmapKey(1027, 3), OmapValue(1, 301)},   // same transaction: the first stays
        {OmapKey(1028, 0x8000000000000001ull), OmapValue(0, 800)},  // compared signed: older than 2
        {OmapKey(1028, 2), OmapValue(0, 802)},
    });
    // clang-format on
    ASSERT_EQ(leaf->GetBlockInodeVecSize(), 3);
    // Transactions compare as signed, so 0x8000000000000001 is negative and xid 2 wins for 1028
    // although its unsigned value is smaller.
    EXPECT_EQ(leaf->GetBlockAddrInode(1026), 900);
    EXPECT_EQ(leaf->GetBlockAddrInode(1027), 300);
    EXPECT_EQ(leaf->GetBlockAddrInode(1028), 802);
    EXPECT_EQ(leaf->GetBlockAddrInode(4), -1);
    apfs_omap_res record{};
    // Index 0 is the first object id met, and its record keeps the winning xid 9 rather than the
    // first one seen.
    ASSERT_EQ(leaf->GetBlockInodeVec(0, record), 0);
    EXPECT_EQ(record.oid, 1026u);
    EXPECT_EQ(record.xid, 9u);
    EXPECT_EQ(record.size, 4096u);
    // Three kept records give valid indices 0 to 2 only.
    EXPECT_EQ(leaf->GetBlockInodeVec(3, record), -1);
    EXPECT_EQ(leaf->GetBlockInodeVec(-1, record), -1);
    EXPECT_EQ(leaf->ParseAndClearBuffer(), 3) << "a second parse answers the count";
}

TEST(CDRApfsBTreeNodeMap, SkipsEntriesTooShortOrOutsideTheNode)
{
    // With variable entries each key and value carries its own length, so entries shorter than the
    // mapping fields can be built.
    CDRRefPtr<CDRApfsBTreeNodeMap> leaf = ParsedLeaf(
        {
            {OmapKey(1, 1), OmapValue(0, 10)},
            {std::vector<uint8_t>(8, 2), OmapValue(0, 20)},  // key shorter than oid and xid
            {OmapKey(3, 1), std::vector<uint8_t>(8, 0)},     // value shorter than flags, size and address
            {OmapKey(4, 1), OmapValue(kOmapValueDeleted, 40)},
        },
        kFlagLeaf);
    ASSERT_EQ(leaf->GetBlockInodeVecSize(), 2);
    apfs_omap_res record{};
    // Index 1 is oid 4 because the two short entries leave no gap; the deleted flag is kept in the
    // record, not used to drop it.
    leaf->GetBlockInodeVec(1, record);
    EXPECT_EQ(record.oid, 4u);
    EXPECT_EQ(record.flags, kOmapValueDeleted);
}

TEST(CDRApfsBTreeNodeMap, HandsRecordsOverOrCopiesThem)
{
    CDRRefPtr<CDRApfsBTreeNodeMap> leaf =
        ParsedLeaf({{OmapKey(1, 1), OmapValue(0, 10)}, {OmapKey(2, 1), OmapValue(0, 20)}});
    std::vector<apfs_omap_res> out(1);
    // Copying appends the two records to the one already in out, so the return is out's new size,
    // 3, and the leaf keeps its records.
    EXPECT_EQ(leaf->GetBlockAddrVec(out, false), 3);
    EXPECT_EQ(leaf->GetBlockInodeVecSize(), 2);
    std::vector<apfs_omap_res> taken;
    // Handing over moves the records out and empties the leaf, so its lookup index must be cleared
    // too.
    EXPECT_EQ(leaf->GetBlockAddrVec(taken, true), 2);
    EXPECT_EQ(leaf->GetBlockInodeVecSize(), 0);
    EXPECT_EQ(leaf->GetBlockAddrInode(1), -1) << "no stale index after the hand-over";
    // With nothing left, a further parse answers a count of 0.
    EXPECT_EQ(leaf->ParseAndClearBuffer(), 0);
}
