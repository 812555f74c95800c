/*
 * Feeds carved nodes or real exFAT parsers one at a time into a CDRFileNodeGrouping and checks how
 * it splits them into groups inside per-type chains. GroupSizes builds a fake node with fixed
 * reach for each position, inserts it, then reads the group sizes of one type's last chain while
 * holding the grouping's lock. The cases pin the rules: ascending nodes within reach share a
 * group, and a node not above the tail or too far away opens a new group. A group left behind is
 * locked and takes no more nodes, and each file-system type keeps its own chain.
 */
#include "Scaner/CDRFileNodeGrouping.h"

#include <gtest/gtest.h>

#include "Common/CDRReference.h"
#include "FakeCarvedNode.h"
#include "FileParser/CDRFileNode.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserExRoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "FileParser/CDRFileParserExfatFdt.h"
#include "FileParser/IDRFileParser.h"
#include "StructureScan.h"

using namespace NORV;

namespace {

// Passed as the last InsertNode argument in every call here.
constexpr unsigned long long kNone = ~0ull;
// Type codes that index GetChains; a fake node carries one, and the grouping files the node in
// that type's chains.
constexpr int kFat32 = 12;
constexpr int kNtfs = 7;
constexpr int kExfat = 253;

struct tagCarved {
    unsigned long long position;
    int fileSystemType;
};

// Groups the nodes in order; the size of each group of the type's last chain.
std::vector<int> GroupSizes(CDRFileNodeGrouping& grouping, std::vector<CDRRefPtr<CFakeCarvedNode>>& keep,
                            const std::vector<tagCarved>& carved, int type)
{
    // keep holds a reference to each fake node so it outlives this call, while the grouping is
    // handed only the raw pointer.
    for (const tagCarved& c : carved) {
        tagFakeNodeShape shape;
        shape.position = c.position;
        shape.fileSystemType = c.fileSystemType;
        // The cases are built around these numbers: a gap of 65536 still joins, 65537 is one byte
        // out of reach, and once 3 nodes are in, a gap of 8193 passes the least distance.
        shape.maxDistance = 64 * 1024;
        shape.minDistance = 8 * 1024;
        shape.minNodes = 3;
        keep.push_back(MakeFakeNode(shape));
        // InsertNode hands back a referenced list; Adopt releases it at the end of the statement,
        // since only the chains are inspected.
        CDRRefPtr<IDRFileNodeList>::Adopt(grouping.InsertNode(keep.back().Get(), 0, kNone));
    }
    std::vector<int> sizes;
    // The chains are read under the grouping's recursive mutex, the same lock the tests below take
    // directly.
    std::lock_guard<std::recursive_mutex> lock(grouping.GetLock());
    NodeChains& chains = grouping.GetChains()[static_cast<unsigned long long>(type)];
    // A type with no chain gives an empty vector, never a group list.
    if (chains.empty()) return sizes;
    for (const CDRRefPtr<IDRFileNodeList>& group : chains.back()->groups) sizes.push_back(group->ListSize());
    return sizes;
}

TEST(CDRFileNodeGroupingTest, NodesWithinReachShareAGroup)
{
    struct tagCase {
        const char* why;
        std::vector<tagCarved> carved;
        std::vector<int> sizes;
    };
    // The short-group case gives {2} because 4096 + 65536 is exactly the largest distance, against
    // {1, 1} for one byte more. The other-type case still gives {2} because the NTFS node goes to
    // its own chain and leaves the two FAT32 nodes adjacent.
    const tagCase cases[] = {
        {"ascending and within reach", {{4096, kFat32}, {8192, kFat32}, {12288, kFat32}}, {3}},
        {"a node not above the tail starts a group", {{8192, kFat32}, {4096, kFat32}}, {1, 1}},
        {"a gap past the largest distance starts a group", {{4096, kFat32}, {4096 + 65537, kFat32}}, {1, 1}},
        {"a full group ends after the least distance",
         {{4096, kFat32}, {8192, kFat32}, {12288, kFat32}, {12288 + 8193, kFat32}},
         {3, 1}},
        {"a short group takes a node up to the largest distance", {{4096, kFat32}, {4096 + 65536, kFat32}}, {2}},
        {"another type has its own chain", {{4096, kFat32}, {8192, kNtfs}, {12288, kFat32}}, {2}},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh grouping for each case, so no chain leaks from one case into the next.
        CDRFileNodeGrouping grouping;
        std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
        EXPECT_EQ(GroupSizes(grouping, nodes, c.carved, kFat32), c.sizes);
    }
}

TEST(CDRFileNodeGroupingTest, AGroupLeftBehindIsLockedAndALockedGroupTakesNoMore)
{
    CDRFileNodeGrouping grouping;
    std::vector<CDRRefPtr<CFakeCarvedNode>> nodes;
    // The second node is one byte past the 64 KiB reach, so two groups form in one chain.
    GroupSizes(grouping, nodes, {{4096, kFat32}, {4096 + 65537, kFat32}}, kFat32);
    std::lock_guard<std::recursive_mutex> lock(grouping.GetLock());
    NodeChains& chains = grouping.GetChains()[kFat32];
    ASSERT_EQ(chains.back()->groups.size(), 2u);
    EXPECT_TRUE(chains.back()->groups[0]->IsGroupLockNum()) << "closed where the next group starts";
    EXPECT_FALSE(chains.back()->groups[1]->IsGroupLockNum());
    // The chain's extent spans both groups, from the first node to the second.
    EXPECT_EQ(chains.back()->minPosition, 4096u);
    EXPECT_EQ(chains.back()->maxPosition, 4096u + 65537);

    // Locking the still open group by hand at 1 GiB makes it refuse the node inserted next.
    ASSERT_TRUE(chains.back()->groups[1]->LockGroupNum(1ull << 30));
    GroupSizes(grouping, nodes, {{4096 + 65537 + 4096, kFat32}}, kFat32);
    EXPECT_EQ(chains.back()->groups.size(), 3u) << "the node after a locked group starts a new one";
}

// The structures of a small exFAT volume with 8 KiB clusters, as the tool
// lays them out: the table 1 MiB before the heap, the up-case table in
// cluster 3, the root in cluster 4 and a sub-folder in cluster 5. The
// folder's block joins the root's group, so the group holds the three
// nodes a volume test needs.
TEST(CDRFileNodeGroupingTest, ASubFolderBlockJoinsTheRootDirectoryOfItsVolume)
{
    struct tagStructure {
        FileParserCreateFunc create;
        const char* typeName;
        unsigned long long position;
    };
    const unsigned long long heap = 2ull << 20;
    const unsigned long long cluster = 8192;
    const tagStructure structures[] = {
        {CreateFileParserExfatFat, "ExFATFAT", 1ull << 20},
        {CreateFileParserCharFile, "char", heap + cluster},
        {CreateFileParserExRoot, "exroot", heap + 2 * cluster},
        {CreateFileParserExfatFdt, "ExFDT", heap + 3 * cluster},
    };
    CDRFileNodeGrouping grouping;
    std::vector<CDRRefPtr<IDRFileParser>> parsers;
    for (const tagStructure& s : structures) {
        parsers.push_back(CreateAt(s.create, s.position, s.typeName));
        ASSERT_TRUE(parsers.back());
        // NodeOf gives the parser's file node; each structure is inserted in position order.
        CDRRefPtr<IDRFileNodeList>::Adopt(grouping.InsertNode(NodeOf(*parsers.back()), 0, kNone));
    }
    std::lock_guard<std::recursive_mutex> lock(grouping.GetLock());
    NodeChains& chains = grouping.GetChains()[kExfat];
    ASSERT_FALSE(chains.empty());
    std::vector<int> sizes;
    for (const CDRRefPtr<IDRFileNodeList>& group : chains.back()->groups) sizes.push_back(group->ListSize());
    // Only the exFAT chain is read; the four nodes split into the table and one group of three.
    EXPECT_EQ(sizes, (std::vector<int>{1, 3})) << "the table stands alone; up-case, root and folder go together";
}

TEST(CDRFileNodeGroupingTest, ANodeThatIsNoParserIsNotGrouped)
{
    // A node that is a file node and a reference but no parser.
    class CBareNode : public CDRFileNode, public CDRReference {};
    CDRFileNodeGrouping grouping;
    CDRRefPtr<CBareNode> node = CDRRefPtr<CBareNode>::Adopt(new CBareNode());
    // Both a non-parser node and a null node yield a null list, so callers must check the result.
    EXPECT_EQ(grouping.InsertNode(node.Get(), 0, kNone), nullptr);
    EXPECT_EQ(grouping.InsertNode(nullptr, 0, kNone), nullptr);
}

}  // namespace
