/*
 * Tests one group of nodes, the IDRFileNodeList made by CreateFileNodeList, on its own. Fake
 * carved nodes go in, and the list is driven through the stages a scan puts it through. On insert
 * it orders the nodes and tracks their extent, and it locks once a carving boundary has passed.
 * Once nodes count as ready it reads volume start offsets and turns directory nodes into file
 * records. Offered to fake file-system drivers, whose answer and mode decide the outcome, the
 * group ends up taken, consumed or untested. Each test ends with Clear, which hands the nodes and
 * drivers back their references.
 */
#include "Scaner/CDRFileNodeList.h"

#include <gtest/gtest.h>

#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FakeCarvedNode.h"
#include "FakeFileSystemDrv.h"
#include "FileInfo/IDRFileInfo.h"
#include "MemoryDevice.h"

using namespace NORV;

namespace {

constexpr unsigned long long kNone = ~0ull;
// Used as the driver mode in cases where a driver's take may empty the group; 0x8 is the
// contrasting mode that keeps the nodes.
constexpr int kTakingMode = 0x4;  // one of the bits 0x87
constexpr unsigned long long kMiB = 1ull << 20;

using Group = CDRRefPtr<IDRFileNodeList>;
using Node = CDRRefPtr<CFakeCarvedNode>;

// Both the boot and the partition arguments default to kNone.
Group NewGroup(unsigned long long boot = kNone, unsigned long long partition = kNone)
{
    return Group::Adopt(CreateFileNodeList(boot, partition));
}

// Only the position is set; every other shape field keeps its default.
tagFakeNodeShape At(unsigned long long position)
{
    tagFakeNodeShape shape;
    shape.position = position;
    return shape;
}

// A file record carrying just an index, to be attached to a fake directory node.
CDRRefPtr<IDRFileInfo> Record(unsigned long long fileIndex)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    record->SetFileIndex(fileIndex);
    return record;
}

// A raw disk, a data manager on it and drivers over it.
struct tagDriverBed {
    // 64 KiB of zeros is enough disk for the fake drivers, which never read real structures.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
    CDRRefPtr<IDRDataManager> data;

    tagDriverBed()
    {
        // Adopt takes the reference GetDevice returns, so the device is released when the
        // constructor ends and the data manager is its only holder.
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(disk->GetDevice());
        data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    }
    // answer decides how the fake driver responds when a group is offered to it, and start and end
    // give the range it covers.
    CDRRefPtr<CFakeFileSystemDrv> Driver(int answer, int mode, unsigned long long start, unsigned long long end)
    {
        CDRRefPtr<CFakeFileSystemDrv> driver = MakeFakeDriver(disk.Get(), data.Get(), nullptr);
        driver->SetAnswer(answer);
        driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(mode));
        driver->SetRange(start, end);
        return driver;
    }
};

TEST(CDRFileNodeListTest, RefusesLockedNullAndListedNodes)
{
    Group group = NewGroup();
    Node first = MakeFakeNode(At(4096));
    EXPECT_EQ(group->InsertNode(nullptr, nullptr, false), 0) << "null node";
    // The return counts inserted nodes: 0 for a refusal, 1 here.
    EXPECT_EQ(group->InsertNode(nullptr, first.Get(), false), 1);
    EXPECT_EQ(group->InsertNode(nullptr, first.Get(), false), 0) << "already listed here";
    Group other = NewGroup();
    // A node belongs to at most one group, so a second list refuses it.
    EXPECT_EQ(other->InsertNode(nullptr, first.Get(), false), 0) << "already listed in another group";
    // The boundary 8192 lies above the only node at 4096, so the group locks and then takes
    // nothing more.
    EXPECT_TRUE(group->LockGroupNum(8192));
    Node late = MakeFakeNode(At(12288));
    EXPECT_EQ(group->InsertNode(nullptr, late.Get(), false), 0) << "locked";
    EXPECT_EQ(group->ListSize(), 1);
    group->Clear();
    // A count of 1 means only the test's own reference remains once the list lets go.
    EXPECT_EQ(first->GetCount(), 1) << "clearing gives the node's reference back";
    CDRRefPtr<IDRFileNodeList> named = CDRRefPtr<IDRFileNodeList>::Adopt(first->GetGroupList());
    EXPECT_EQ(named.Get(), nullptr);
}

TEST(CDRFileNodeListTest, PlacesNodesAndTracksTheirExtent)
{
    Group group = NewGroup();
    Node a = MakeFakeNode(At(8192));
    Node b = MakeFakeNode(At(4096));
    Node c = MakeFakeNode(At(16384));
    Node d = MakeFakeNode(At(12288));
    // Insertion order differs from position order: the head flag puts b first, and passing a as
    // the anchor puts d right after it.
    group->InsertNode(nullptr, a.Get(), false);
    group->InsertNode(nullptr, b.Get(), true);   // head
    group->InsertNode(nullptr, c.Get(), false);  // tail
    group->InsertNode(a.Get(), d.Get(), false);  // after a
    std::vector<unsigned long long> order;
    // Each Get call returns a referenced node that Adopt releases on the next step.
    for (CDRRefPtr<IDRFileNode> node = CDRRefPtr<IDRFileNode>::Adopt(group->GetHeadNode()); node;
         node = CDRRefPtr<IDRFileNode>::Adopt(group->GetNextNode(node.Get()))) {
        order.push_back(node->GetNodePosition());
    }
    EXPECT_EQ(order, (std::vector<unsigned long long>{4096, 8192, 12288, 16384}));
    EXPECT_EQ(group->GetMinOffset(), 4096u);
    EXPECT_EQ(group->GetMaxOffset(), 16384u);
    CDRRefPtr<IDRFileNode> before = CDRRefPtr<IDRFileNode>::Adopt(group->GetPreNode(d.Get()));
    EXPECT_EQ(before.Get(), static_cast<IDRFileNode*>(a.Get()));
    EXPECT_TRUE(group->RemoveNode(d.Get()));
    EXPECT_EQ(group->ListSize(), 3);
    // 12 is the type the fake nodes carry by default.
    EXPECT_EQ(group->GetFileSystemType(), 12u) << "from the first node that is a parser";
    group->Clear();
}

TEST(CDRFileNodeListTest, LocksOnlyOnceCarvingHasPassedIt)
{
    struct tagCase {
        const char* why;
        int minNodes;
        std::vector<unsigned long long> boundaries;
        bool locked;
    };
    // One node at 1 MiB with a minimum distance of 1 MiB.
    const tagCase cases[] = {
        {"a boundary below the highest node", 1, {kMiB - 1}, false},
        {"a boundary at the highest node", 1, {kMiB}, true},
        {"no boundary", 1, {kNone}, false},
        {"a boundary below an earlier one", 3, {kMiB + 10, kMiB + 5}, false},
        {"short of nodes, the next could still come", 3, {kMiB + kMiB - 1}, false},
        {"short of nodes, past the minimum distance", 3, {kMiB + kMiB}, true},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        Group group = NewGroup();
        tagFakeNodeShape shape = At(kMiB);
        shape.minNodes = c.minNodes;
        shape.minDistance = kMiB;
        Node node = MakeFakeNode(shape);
        group->InsertNode(nullptr, node.Get(), false);
        bool locked = false;
        // locked keeps only the result of the last call.
        for (unsigned long long boundary : c.boundaries) locked = group->LockGroupNum(boundary);
        EXPECT_EQ(locked, c.locked);
        EXPECT_EQ(group->IsGroupLockNum(), c.locked);
        group->Clear();
    }
}

TEST(CDRFileNodeListTest, KeepsOnlyVolumeStartsBeforeTheirNodes)
{
    Group group = NewGroup();
    // Nodes sit at 8 MiB + i * 4096. The 64 MiB start lies past its own node and is dropped, -2 is
    // skipped, -1 ends the list so the 0 after it is never read, and the kept starts are 2 MiB
    // then 1 MiB.
    const long long offsets[] = {2 * kMiB, 64 * kMiB, -2, kMiB, -1, 0};
    std::vector<Node> nodes;
    for (size_t i = 0; i < sizeof(offsets) / sizeof(offsets[0]); ++i) {
        tagFakeNodeShape shape = At(8 * kMiB + i * 4096);
        shape.partitionOffset = offsets[i];
        nodes.push_back(MakeFakeNode(shape));
        group->InsertNode(nullptr, nodes.back().Get(), false);
    }
    // Offsets are read only after the group is locked and its nodes are counted ready.
    ASSERT_TRUE(group->LockGroupNum(16 * kMiB));
    group->AddReadyNodeNum(static_cast<int>(nodes.size()));
    // 64 MiB lies past the node that claims it; -2 is skipped; -1 ends the list.
    EXPECT_EQ(group->GetPartitionOffset(0), 2 * kMiB);
    EXPECT_EQ(group->GetPartitionOffset(1), kMiB);
    EXPECT_EQ(group->GetPartitionOffset(2), kNone);
    // A negative index returns kNone rather than reading outside the list.
    EXPECT_EQ(group->GetPartitionOffset(-1), kNone);
    EXPECT_TRUE(group->IsSupportTest(kMiB));
    // IsSupportTest answers for starts kept in the list and not for the dropped 64 MiB.
    EXPECT_FALSE(group->IsSupportTest(64 * kMiB));
    group->Clear();
}

TEST(CDRFileNodeListTest, ReadsVolumeStartsOnceItsNodesAreParsed)
{
    // Carving can pass a group before its nodes are parsed. An MFT record
    // not parsed yet knows no data runs and names its own place.
    Group group = NewGroup();
    tagFakeNodeShape shape = At(8 * kMiB);
    shape.partitionOffset = static_cast<long long>(8 * kMiB);
    Node record = MakeFakeNode(shape);
    group->InsertNode(nullptr, record.Get(), false);
    ASSERT_TRUE(group->LockGroupNum(16 * kMiB));
    // The record learns its real volume start, 1 MiB, before it counts as ready, so the list reads
    // 1 MiB rather than the 8 MiB it claimed while unparsed.
    record->SetPartitionOffset(static_cast<long long>(kMiB));
    group->AddReadyNodeNum(1);
    EXPECT_EQ(group->GetPartitionOffset(0), kMiB);
    EXPECT_EQ(group->GetPartitionOffset(1), kNone);
    EXPECT_TRUE(group->IsSupportTest(kMiB));
    record->SetPartitionOffset(static_cast<long long>(2 * kMiB));
    // A later change to 2 MiB followed by another ready count leaves the stored start unchanged.
    group->AddReadyNodeNum(0);
    EXPECT_EQ(group->GetPartitionOffset(0), kMiB) << "read once";
    group->Clear();
}

TEST(CDRFileNodeListTest, ConvertsDirectoryNodesToRecordsOnceAllAreReady)
{
    Group group = NewGroup();
    tagFakeNodeShape head = At(4096);
    // The leading node sets the record mode; the directory at 8192 carries three entry records
    // below its own index 7 and parent 2.
    head.recordMode = 1;
    head.minNodes = 1;
    head.index = 5;
    Node lead = MakeFakeNode(head);
    tagFakeNodeShape folder = At(8192);
    folder.index = 7;
    folder.parentIndex = 2;
    Node directory = MakeFakeNode(folder);
    directory->AddRecord(Record(7).Get());
    directory->AddRecord(Record(30).Get());
    directory->AddRecord(Record(31).Get());
    group->InsertNode(nullptr, lead.Get(), false);
    group->InsertNode(nullptr, directory.Get(), false);
    ASSERT_TRUE(group->LockGroupNum(12288));
    // Locking does not make nodes ready; both still count as unready.
    EXPECT_EQ(group->GetUnReadyNodeNum(), 2);
    EXPECT_EQ(group->ChangeListNode2FileInfo(), -1) << "nodes still parsing";
    // Conversion happens when the ready count reaches zero, not when ChangeListNode2FileInfo is
    // called by hand.
    group->AddReadyNodeNum(2);
    EXPECT_EQ(group->GetUnReadyNodeNum(), 0);
    EXPECT_EQ(group->ListSize(), 1) << "the directory node became records; the leading node stays";
    EXPECT_EQ(group->ChangeListNode2FileInfo(), -1) << "converted once";

    tagDriverBed bed;
    CDRRefPtr<CFakeFileSystemDrv> driver = bed.Driver(1, 0, 0, kMiB);
    // Answer 1 takes the group without consuming it, and the driver receives the converted
    // records.
    EXPECT_EQ(group->SetFileSystemDrv(driver.Get()), FILE_NODE_LIST_FILTER_STAT_TAKEN);
    // The leading node's index 5 appears in no pair; only the directory and its entries reach the
    // driver.
    const std::vector<std::pair<unsigned long long, unsigned long long>> expected = {{7, 2}, {30, 7}, {31, 7}};
    EXPECT_EQ(driver->Records(), expected) << "(node index, node parent), then (entry index, node index)";
    group->Clear();
}

TEST(CDRFileNodeListTest, ADriverTakingEveryNodeConsumesTheGroup)
{
    struct tagCase {
        const char* why;
        int answer;
        int mode;
        int state;
        int left;
    };
    const tagCase cases[] = {
        {"taken in a taking mode", 0, kTakingMode, FILE_NODE_LIST_FILTER_STAT_CONSUMED, 0},
        {"taken but kept", 1, kTakingMode, FILE_NODE_LIST_FILTER_STAT_TAKEN, 2},
        {"taken outside a taking mode", 0, 0x8, FILE_NODE_LIST_FILTER_STAT_TAKEN, 2},
        {"taken near, no offsets given", 4, kTakingMode, FILE_NODE_LIST_FILTER_STAT_CONSUMED, 0},
        {"refused", -1, kTakingMode, FILE_NODE_LIST_FILTER_STAT_UNTESTED, 2},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        tagDriverBed bed;
        Group group = NewGroup();
        Node a = MakeFakeNode(At(4096));
        Node b = MakeFakeNode(At(8192));
        group->InsertNode(nullptr, a.Get(), false);
        group->InsertNode(nullptr, b.Get(), false);
        CDRRefPtr<CFakeFileSystemDrv> driver = bed.Driver(c.answer, c.mode, 0, kMiB);
        EXPECT_EQ(group->SetFileSystemDrv(driver.Get()), c.state);
        EXPECT_EQ(group->ListSize(), c.left);
        if (c.state == FILE_NODE_LIST_FILTER_STAT_CONSUMED) {
            // A consumed group returns CONSUMED to any later driver without offering it anything,
            // which Offered() == 0 shows.
            CDRRefPtr<CFakeFileSystemDrv> later = bed.Driver(0, kTakingMode, 0, kMiB);
            EXPECT_EQ(group->SetFileSystemDrv(later.Get()), FILE_NODE_LIST_FILTER_STAT_CONSUMED);
            EXPECT_EQ(later->Offered(), 0) << "a consumed group answers at once";
        }
        group->Clear();
    }
}

TEST(CDRFileNodeListTest, TellsWhichDriversKnowIt)
{
    tagDriverBed bed;
    Group group = NewGroup();
    Node node = MakeFakeNode(At(4096));
    group->InsertNode(nullptr, node.Get(), false);
    CDRRefPtr<CFakeFileSystemDrv> keeper = bed.Driver(1, kTakingMode, 0, kMiB);
    CDRRefPtr<CFakeFileSystemDrv> stranger = bed.Driver(1, kTakingMode, 0, kMiB);
    // With a null argument the call reports only whether any driver has taken the group: 0 for
    // none, -1 for some.
    EXPECT_EQ(group->IsFileSystemDrvExist(nullptr), 0) << "no driver knows it";
    group->SetFileSystemDrv(keeper.Get());
    EXPECT_EQ(group->IsFileSystemDrvExist(nullptr), -1) << "some driver knows it";
    EXPECT_EQ(group->IsFileSystemDrvExist(keeper.Get()), FILE_NODE_LIST_FILTER_STAT_TAKEN);
    EXPECT_EQ(group->IsFileSystemDrvExist(stranger.Get()), FILE_NODE_LIST_FILTER_STAT_UNKNOWN_DRV);
    // Marking the list consumed overrides the per-driver answer, even for a driver that never saw
    // it.
    group->SetNodeListStat(FILE_NODE_LIST_FILTER_STAT_CONSUMED);
    EXPECT_EQ(group->IsFileSystemDrvExist(stranger.Get()), FILE_NODE_LIST_FILTER_STAT_CONSUMED);
    const int before = keeper->GetCount();
    group->Clear();
    // Clear drops the one reference the list held on each driver it kept.
    EXPECT_EQ(keeper->GetCount(), before - 1) << "clearing releases the drivers";
}

TEST(CDRFileNodeListTest, ANodeAfterTheTailKeepsOrBreaksTheGroupType)
{
    struct tagCase {
        const char* why;
        int groupType;
        unsigned long long lastIndex;
        unsigned long long index;
        unsigned long long kind;
        unsigned long long gap;
        int expected;
    };
    // The tail at 1 MiB has maxDistance 4096 and the next node sits gap bytes later. A run
    // continues only with index lastIndex + 1 and the same kind. Unindexed volume nodes stay in
    // the group with the 8192 gap but not with 8200, and a table accepts index 9 after 4.
    const tagCase cases[] = {
        {"a run goes on with the next index", FILE_NODE_GROUP_TYPE_RUN, 4, 5, 1, 1024, FILE_NODE_GROUP_TYPE_RUN},
        {"a run breaks on a skipped index", FILE_NODE_GROUP_TYPE_RUN, 4, 6, 1, 1024, FILE_NODE_GROUP_TYPE_SINGLE},
        {"a run breaks on another kind", FILE_NODE_GROUP_TYPE_RUN, 4, 5, 2, 1024, FILE_NODE_GROUP_TYPE_SINGLE},
        {"unindexed, a page-aligned gap past the distance", FILE_NODE_GROUP_TYPE_VOLUME, kNone, kNone, 1, 8192,
         FILE_NODE_GROUP_TYPE_VOLUME},
        {"unindexed, a gap off the page", FILE_NODE_GROUP_TYPE_VOLUME, kNone, kNone, 1, 8200,
         FILE_NODE_GROUP_TYPE_SINGLE},
        {"a table takes any node of its kind", FILE_NODE_GROUP_TYPE_TABLE, 4, 9, 1, 3, FILE_NODE_GROUP_TYPE_TABLE},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        Group group = NewGroup();
        tagFakeNodeShape last = At(kMiB);
        last.index = c.lastIndex;
        last.maxDistance = 4096;
        last.groupType = c.groupType;
        Node tail = MakeFakeNode(last);
        group->InsertNode(nullptr, tail.Get(), false);
        ASSERT_EQ(group->GetNodeListGroupType(), c.groupType) << "the first node types the group";
        tagFakeNodeShape next = At(kMiB + c.gap);
        next.index = c.index;
        next.kind = c.kind;
        Node node = MakeFakeNode(next);
        EXPECT_EQ(group->GetNodeGroupType(node.Get()), c.expected);
        // After LockForInsertAfter any node is judged single, and a null node gives NONE.
        group->LockForInsertAfter();
        EXPECT_EQ(group->GetNodeGroupType(node.Get()), FILE_NODE_GROUP_TYPE_SINGLE);
        EXPECT_EQ(group->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_NONE);
        group->Clear();
    }
}

TEST(CDRFileNodeListTest, TerminatesOnlyBehindADriverThatTookNodesInAnEndingMode)
{
    tagDriverBed bed;
    Group group = NewGroup();
    tagFakeNodeShape shape = At(4096);
    // wholeList and terminal mark the node as one that can end the list.
    shape.wholeList = true;
    shape.terminal = true;
    Node a = MakeFakeNode(shape);
    group->InsertNode(nullptr, a.Get(), false);
    EXPECT_FALSE(group->CanTerminalList(kNone - 1)) << "no driver yet";
    CDRRefPtr<CFakeFileSystemDrv> driver = bed.Driver(1, 0x2, 0, 2 * kMiB);
    group->SetFileSystemDrv(driver.Get());
    // Termination needs a boundary at or past the end of the driver's range, 2 MiB; one byte short
    // is refused.
    EXPECT_FALSE(group->CanTerminalList(2 * kMiB - 1));
    EXPECT_TRUE(group->CanTerminalList(2 * kMiB));
    group->Clear();
}

}  // namespace
