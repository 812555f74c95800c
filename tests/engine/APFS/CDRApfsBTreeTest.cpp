/*
 * Checks whole-tree walking: CDRApfsBTree reads nodes from a device, parses them, and records
 * object-map mappings, node states and found nodes. Tests build containers block by block in
 * CImage and open a memory device whose handle records every read. They then compare the blocks
 * read, the addresses from GetBlockAddrFromMapTree, and the leaves a file-system tree hands to its
 * notify callback. A file-system tree resolves its virtual ids through a map tree given by
 * SetMapTree; nodes offered before that map is walked wait until its mappings place them.
 */
#include "APFS/CDRApfsBTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "APFS/ApfsChecksum.h"
#include "APFS/IDRApfsBTree.h"
#include "ApfsNodeBuilder.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "MemoryDevice.h"
#include "MemoryFileHandle.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

using TreeRef = CDRRefPtr<IDRApfsBTree>;
using NodeRef = CDRRefPtr<IDRApfsBTreeNode>;

// Deleted mappings come back from GetBlockAddrFromMapTree with this bit ORed in, so 2000 | kMark
// is a negative number.
constexpr int64_t kMark = INT64_MIN;  // bit 63: a mapping flagged deleted

// Blocks of a hand-built container, each node at the block its id names.
class CImage {
public:
    // Every block starts zeroed and is kBlockBytes long.
    explicit CImage(size_t blocks) : m_bytes(blocks * kBlockBytes, 0) {}
    void Put(uint64_t block, const std::vector<uint8_t>& node)
    {
        // Put does not grow the image, so the node must fit inside the blocks it was built with.
        std::copy(node.begin(), node.end(), m_bytes.begin() + static_cast<long>(block * kBlockBytes));
    }
    std::vector<uint8_t> Block(uint64_t block, size_t count = 1) const
    {
        auto from = m_bytes.begin() + static_cast<long>(block * kBlockBytes);
        return std::vector<uint8_t>(from, from + static_cast<long>(count * kBlockBytes));
    }
    // A device over the blocks and its handle, which records every read.
    CDRRefPtr<IDRDevice> Device(CMemoryFileHandle*& handle) const
    {
        CDRRefPtr<IDRDevice> device = MakeMemoryDevice(m_bytes, 512);
        CDRRefPtr<IDRFileHandle> held = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
        // The raw handle is kept for its read log and its failure controls; tests use it only
        // while the device lives.
        handle = dynamic_cast<CMemoryFileHandle*>(held.Get());
        return device;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// An object-map node at block oid: an index node with fixed entries of
// (first object id -> child block), or a leaf of mappings.
std::vector<uint8_t> OmapIndexNode(uint64_t oid, bool root, const std::vector<std::pair<uint64_t, uint64_t>>& children)
{
    tagNodeSpec spec;
    spec.oid = oid;
    // Non-root nodes take the node type and no root flag, matching the classification rules the
    // node tests check.
    spec.type = kPhysical | (root ? kTypeBTreeRoot : kTypeBTreeNode);
    spec.flags = kFlagFixed | (root ? kFlagRoot : 0);
    // Each child key is (first object id, xid 1).
    for (const auto& child : children) spec.entries.push_back({OmapKey(child.first, 1), ChildValue(child.second)});
    return BuildNode(spec);
}

std::vector<uint8_t> OmapLeaf(uint64_t oid, bool root, const std::vector<tagEntry>& mappings)
{
    tagNodeSpec spec;
    spec.oid = oid;
    spec.type = kPhysical | (root ? kTypeBTreeRoot : kTypeBTreeNode);
    spec.flags = kFlagFixed | kFlagLeaf | (root ? kFlagRoot : 0);
    spec.entries = mappings;
    return BuildNode(spec);
}

// A virtual file-system node with object id oid.
std::vector<uint8_t> FsNode(uint64_t oid, bool root, bool leaf, const std::vector<tagEntry>& entries)
{
    tagNodeSpec spec;
    spec.oid = oid;
    // No kPhysical bit: these nodes are virtual, so their blocks come from an object map, not from
    // their ids.
    spec.type = root ? kTypeBTreeRoot : kTypeBTreeNode;
    spec.subtype = kSubtypeFsTree;
    spec.flags = (root ? kFlagRoot : 0) | (leaf ? kFlagLeaf : 0);
    spec.entries = entries;
    return BuildNode(spec);
}

std::vector<uint8_t> NamedInode(uint64_t parent, const std::string& name)
{
    tagInodeSpec inode;
    inode.parentId = parent;
    std::vector<uint8_t> data = NameField(name);
    // Field type 4 is the name field the directory node reads.
    inode.fields = {{4, data, static_cast<uint16_t>(data.size())}};
    return InodeValue(inode);
}

TreeRef MakeTree(IDRDevice* device, eBTREENODETYPE kind)
{
    // Block size kBlockBytes; the last argument is 0 for every tree built here.
    return TreeRef::Adopt(CreateApfsBTree(device, static_cast<int>(kBlockBytes), kind, 0));
}

std::vector<int64_t> ReadBlocks(const CMemoryFileHandle& handle)
{
    std::vector<int64_t> blocks;
    // Reads are recorded as (byte offset, length) pairs, and the offset divided by kBlockBytes
    // gives the block.
    for (const auto& read : handle.Reads()) blocks.push_back(read.first / static_cast<long long>(kBlockBytes));
    return blocks;
}

// What a file-system tree's owner does with each leaf: reads its inodes and releases it.
struct tagLeafSink {
    IDRApfsBTree* tree = nullptr;
    std::vector<int64_t> leaves;
    std::vector<bool> walked;
    std::vector<std::string> names;
    std::vector<uint64_t> parents;
};

// Callback for SetNotifyCallBack. id is the leaf's object id, and walked is recorded as given; the
// found node placed by the map arrives with false. It fetches the node, copies the names and
// parents in record order, then releases the node and marks it kNodeDone. It returns -1 when the
// tree no longer holds the node.
int64_t TakeLeaf(void* user, int64_t id, bool walked)
{
    tagLeafSink& sink = *static_cast<tagLeafSink*>(user);
    sink.leaves.push_back(id);
    sink.walked.push_back(walked);
    NodeRef node = NodeRef::Adopt(sink.tree->GetNode(id));
    if (!node) return -1;
    for (int i = 0; i < node->GetNodeInfoNum(); ++i) {
        char name[256] = {};
        tagBTreeNodeINodeInfo info{};
        node->GetINodeInfo(i, info);
        node->GetFileName(i, name, sizeof(name));
        sink.names.push_back(name);
        sink.parents.push_back(info.parentId);
    }
    sink.tree->ReleaseNode(id);
    sink.tree->SetNodeStat(id, kNodeDone);
    return 0;
}

}  // namespace

TEST(CDRApfsBTree, WalksAnObjectMapDepthFirstReadingEachNodeOnce)
{
    CImage image(16);
    // Child 11 is listed twice: the walk meets it again and does not read it again.
    image.Put(10, OmapIndexNode(10, true, {{100, 11}, {250, 11}, {300, 12}}));
    image.Put(11,
              OmapLeaf(11, false,
                       {{OmapKey(100, 1), OmapValue(0, 1000)}, {OmapKey(200, 1), OmapValue(kOmapValueDeleted, 2000)}}));
    image.Put(12, OmapLeaf(12, false, {{OmapKey(300, 1), OmapValue(0, 3000)}, {OmapKey(100, 5), OmapValue(0, 1005)}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    ASSERT_TRUE(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
    tree->SetRootIndex(10);

    EXPECT_EQ(tree->LookUpTree(10), 0);
    // Three reads, one for each block, in depth-first order; the second link to 11 causes no
    // further read.
    EXPECT_EQ(ReadBlocks(*handle), (std::vector<int64_t>{10, 11, 12}));
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(100), 1005) << "the leaf walked last wins";
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(300), 3000);
    // Mapping 200 is flagged deleted in leaf 11, so its address comes back with kMark set.
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(200), 2000 | kMark);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(400), -1);
    for (int64_t id : {10, 11, 12}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(tree->GetNodeStat(id), kNodeDone);
        // After the walk every node is done and its object released, so GetNode returns nothing.
        EXPECT_FALSE(NodeRef::Adopt(tree->GetNode(id)));
    }
    EXPECT_EQ(tree->LookUpTree(10), 0);
    EXPECT_EQ(handle->Reads().size(), 3u) << "a done node is never read again";
}

TEST(CDRApfsBTree, RefusesChildPointersThatLeadBackIntoTheWalk)
{
    struct Case {
        const char* why;
        std::vector<std::pair<uint64_t, uint64_t>> rootChildren;
        std::vector<std::pair<uint64_t, uint64_t>> innerChildren;
    } const kCases[] = {
        {"inner node points back at the root", {{1, 11}}, {{1, 10}, {2, 12}}},
        {"inner node points at itself", {{1, 11}}, {{1, 11}, {2, 12}}},
        {"root points at itself", {{1, 10}, {2, 11}}, {{2, 12}}},
    };
    // Each case makes a link that returns to a node already on the walk's path. The walk refuses
    // that link, reads each of blocks 10, 11 and 12 once, and still reaches the leaf.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CImage image(16);
        image.Put(10, OmapIndexNode(10, true, c.rootChildren));
        image.Put(11, OmapIndexNode(11, false, c.innerChildren));
        image.Put(12, OmapLeaf(12, false, {{OmapKey(5, 1), OmapValue(0, 500)}}));
        CMemoryFileHandle* handle = nullptr;
        CDRRefPtr<IDRDevice> device = image.Device(handle);
        TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
        tree->SetRootIndex(10);
        EXPECT_EQ(tree->LookUpTree(10), 0);
        EXPECT_EQ(tree->GetBlockAddrFromMapTree(5), 500) << "the rest of the tree is still walked";
        EXPECT_EQ(ReadBlocks(*handle), (std::vector<int64_t>{10, 11, 12}));
    }
}

TEST(CDRApfsBTree, ARunawayChainOfIndexNodesStopsAtTheDepthCap)
{
    // A chain ten nodes longer than the cap: blocks 1 to chain are index nodes each linking to the
    // next, and the leaf sits at chain + 1.
    const size_t chain = CDRApfsBTree::kMaxWalkDepth + 10;
    CImage image(chain + 2);
    for (uint64_t block = 1; block <= chain; ++block)
        image.Put(block, OmapIndexNode(block, block == 1, {{1, block + 1}}));
    image.Put(chain + 1, OmapLeaf(chain + 1, false, {{OmapKey(5, 1), OmapValue(0, 500)}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
    tree->SetRootIndex(1);
    tree->LookUpTree(1);
    // One read for each level up to the cap; the deeper nodes and the leaf are never read, so
    // object 5 stays unknown.
    EXPECT_EQ(handle->Reads().size(), CDRApfsBTree::kMaxWalkDepth);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(5), -1);
}

TEST(CDRApfsBTree, UnreadableOrTruncatedNodesAreMarkedAndTheWalkGoesOn)
{
    CImage image(16);
    image.Put(10, OmapIndexNode(10, true, {{1, 11}, {2, 12}, {3, 13}, {4, 14}}));
    image.Put(12, OmapLeaf(12, false, {{OmapKey(2, 1), OmapValue(0, 200)}}));
    // A leaf whose last value would begin before its block does.
    std::vector<uint8_t> truncated = OmapLeaf(13, false, {{OmapKey(3, 1), OmapValue(0, 300)}});
    // Offset 58 is the value offset of slot 0 in a fixed table that starts at 56 with the key
    // offset first.
    PutLe16(truncated, 58, 4096);
    // Seal recomputes the checksum, so only the bad offset makes this leaf unreadable.
    Seal(truncated);
    image.Put(13, truncated);
    image.Put(14, OmapLeaf(14, false, {{OmapKey(4, 1), OmapValue(0, 400)}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    // Every read touching block 11 fails.
    handle->FailReadsTouching(11 * kBlockBytes, kBlockBytes);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
    tree->SetRootIndex(10);

    // The walk still returns 0: the failed read and the truncated leaf are marked kNodeReadFailed,
    // and their siblings 12 and 14 are walked.
    EXPECT_EQ(tree->LookUpTree(10), 0);
    EXPECT_EQ(tree->GetNodeStat(11), kNodeReadFailed);
    EXPECT_EQ(tree->GetNodeStat(13), kNodeReadFailed);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(2), 200);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(3), -1);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(4), 400);
    // Block 99 lies beyond the 16 blocks of this image.
    EXPECT_EQ(tree->LookUpTree(99), -1) << "an id past the device";
}

// A node the device's end cuts short keeps no hash of its bytes: one taken
// over its unread tail would call a later whole read a changed record.
TEST(CDRApfsBTree, OnlyANodeReadWholeKeepsTheHashOfItsBytes)
{
    const struct {
        const char* name;
        size_t deviceBytes;
        int hashedBytes;
    } kCases[] = {
        {"read whole", 3 * kBlockBytes, static_cast<int>(kBlockBytes)},
        {"cut short by the device's end", 2 * kBlockBytes + 2048, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CImage image(3);
        image.Put(2, OmapLeaf(2, true, {{OmapKey(2, 1), OmapValue(0, 200)}}));
        // Three blocks with the root leaf at block 2; the second case ends the device 2048 bytes
        // into block 2.
        std::vector<uint8_t> bytes = image.Block(0, 3);
        bytes.resize(c.deviceBytes);
        CDRRefPtr<IDRDevice> device = MakeMemoryDevice(bytes, 512);
        TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
        NodeRef node = NodeRef::Adopt(tree->ReadNode(2));
        ASSERT_TRUE(node);
        int length = -1;
        // length reports how many bytes the hash covers: all 4096 bytes, or none for the cut node.
        node->GetBytesHash(length);
        EXPECT_EQ(length, c.hashedBytes);
    }
}

TEST(CDRApfsBTree, FileSystemTreeReadsItsNodesThroughItsObjectMap)
{
    CImage image(40);
    image.Put(20, OmapLeaf(20, true,
                           {{OmapKey(1026, 1), OmapValue(0, 30)},
                            {OmapKey(1027, 1), OmapValue(0, 31)},
                            {OmapKey(1028, 1), OmapValue(kOmapValueDeleted, 32)}}));
    image.Put(30, FsNode(1026, true, false, {{FsKey(1, 3), ChildValue(1027)}, {FsKey(50, 3), ChildValue(1028)}}));
    image.Put(31, FsNode(1027, false, true, {{FsKey(2, 3), NamedInode(1, "root")}}));
    // 1028 is mapped but flagged deleted; its node is still read and handed to the callback.
    image.Put(32, FsNode(1028, false, true, {{FsKey(50, 3), NamedInode(2, "gone")}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef omap = MakeTree(device.Get(), kApfsNodeMap);
    TreeRef fs = MakeTree(device.Get(), kApfsNodeDir);
    omap->SetRootIndex(20);
    fs->SetMapTree(omap.Get());
    fs->SetRootIndex(1026);
    tagLeafSink sink;
    sink.tree = fs.Get();
    // Each leaf the walk reaches goes to TakeLeaf with sink as its user data.
    fs->SetNotifyCallBack(&sink, &TakeLeaf);

    EXPECT_EQ(fs->LookUpTree(1026), 0);
    // The map tree is walked first so that it can place 1026, and then the file-system tree is
    // walked depth first.
    EXPECT_EQ(ReadBlocks(*handle), (std::vector<int64_t>{20, 30, 31, 32})) << "the object map first, then depth-first";
    EXPECT_EQ(sink.leaves, (std::vector<int64_t>{1027, 1028}));
    EXPECT_EQ(sink.names, (std::vector<std::string>{"root", "gone"}));
    EXPECT_EQ(fs->GetNodeStat(1027), kNodeDone);
    EXPECT_EQ(fs->GetNodeStat(1026), kNodeDone);

    // GetBlockAddr on the file-system tree asks its map tree and returns the block behind the
    // virtual id.
    EXPECT_EQ(fs->GetBlockAddr(1027), 31);
    EXPECT_EQ(omap->GetBlockAddrFromMapTree(1028), 32 | kMark);
    EXPECT_EQ(fs->GetBlockAddr(1028), 32) << "the address without its mark";
    EXPECT_TRUE(fs->IsNodeDeleted(1028));
    EXPECT_FALSE(fs->IsNodeDeleted(1027));
    // An id that the map never held is not reported as deleted.
    EXPECT_FALSE(fs->IsNodeDeleted(5000));
    // AddMapAddr records a mapping straight into the map tree, after IsNodeDeleted has already
    // asked about 5000.
    omap->AddMapAddr(5000, 33);
    EXPECT_EQ(fs->GetBlockAddr(5000), 33) << "asking about an unknown id does not pin it as unknown";
}

TEST(CDRApfsBTree, FoundNodesWaitUntilTheObjectMapPlacesThem)
{
    CImage image(40);
    image.Put(20, OmapLeaf(20, true, {{OmapKey(1027, 1), OmapValue(0, 31)}, {OmapKey(1029, 1), OmapValue(0, 35)}}));
    image.Put(31, FsNode(1027, false, true, {{FsKey(2, 3), NamedInode(1, "root")}}));
    image.Put(33, FsNode(1029, false, true, {{FsKey(9, 3), NamedInode(2, "moved")}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef omap = MakeTree(device.Get(), kApfsNodeMap);
    TreeRef fs = MakeTree(device.Get(), kApfsNodeDir);
    // The map tree has no root yet, so nodes offered now cannot be placed.
    fs->SetMapTree(omap.Get());
    fs->SetRootIndex(1026);
    tagLeafSink sink;
    sink.tree = fs.Get();
    fs->SetNotifyCallBack(&sink, &TakeLeaf);

    // Creates a node from one block's bytes at its true byte offset, outside any tree walk.
    auto found = [&](uint64_t block, int kind) {
        const std::vector<uint8_t> bytes = image.Block(block);
        return NodeRef::Adopt(CreateApfsBTreeNode(kind, bytes.data(), 4096, block * kBlockBytes, 4096));
    };
    NodeRef placed = found(31, kApfsNodeDir);
    NodeRef stale = found(33, kApfsNodeDir);  // the object map will say 1029 lies elsewhere
    NodeRef foreign = found(20, kApfsNodeMap);
    // 1027 at block 31 matches the map, 1029 sits at 33 while the map places it at 35, and block
    // 20 holds an object-map leaf.
    fs->SetNode(1027, placed.Get());
    fs->SetNode(1029, stale.Get());
    fs->SetNode(20, foreign.Get());
    EXPECT_EQ(fs->GetWaitNodeNum(), 2) << "another tree's leaf is refused";
    // A null output array is refused.
    EXPECT_EQ(fs->GetWaitNodes(nullptr, 2), -1);
    IDRApfsBTreeNode* waiting[2] = {};
    ASSERT_EQ(fs->GetWaitNodes(waiting, 2), 2);
    EXPECT_EQ(waiting[0], placed.Get());
    // GetWaitNodes hands out references, adopted here so that they are released.
    for (IDRApfsBTreeNode* node : waiting) NodeRef::Adopt(node);

    // Walking the map places the waiting nodes. 1027 matches and reaches the file-system tree's
    // callback once, with walked false. 1029 does not match and leaves the list without being
    // delivered.
    omap->SetRootIndex(20);
    EXPECT_EQ(omap->LookUpTree(20), 0);
    EXPECT_EQ(sink.leaves, (std::vector<int64_t>{1027}));
    EXPECT_EQ(sink.walked, (std::vector<bool>{false}));
    EXPECT_EQ(sink.names, (std::vector<std::string>{"root"}));
    EXPECT_EQ(fs->GetWaitNodeNum(), 0) << "placed and refused nodes leave the list";
    EXPECT_TRUE(placed->HaveSureTree());
}

TEST(CDRApfsBTree, NamelessRootIsKnownByItsBlockAlone)
{
    CImage image(24);
    image.Put(20, OmapLeaf(20, true, {{OmapKey(7, 1), OmapValue(0, 70)}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
    // Id -1 stands for a root known only by its block: AddMapAddr with -1 sets the root block
    // address.
    tree->AddMapAddr(-1, 20);
    EXPECT_EQ(tree->GetRootBlockAddr(), 20);
    tree->AddMapAddr(-1, 21);
    EXPECT_EQ(tree->GetRootBlockAddr(), 20) << "set only while unknown";
    EXPECT_EQ(tree->GetBlockAddr(-1), 20);
    // LookUpTree(-1) walks from that block.
    EXPECT_EQ(tree->LookUpTree(-1), 0);
    EXPECT_EQ(tree->GetNodeStat(-1), kNodeDone);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(7), 70);
}

TEST(CDRApfsBTree, NodeSizeLearntFromAFoundNodeSizesEveryLaterRead)
{
    CImage image(24);
    tagNodeSpec big;
    big.oid = 10;
    big.type = kPhysical | kTypeBTreeRoot;
    big.flags = kFlagRoot | kFlagFixed;
    big.nodeBytes = 2 * kBlockBytes;
    big.entries = {{OmapKey(1, 1), ChildValue(12)}};
    image.Put(10, BuildNode(big));
    tagNodeSpec leaf = big;
    leaf.oid = 12;
    leaf.type = kPhysical | kTypeBTreeNode;
    leaf.flags = kFlagFixed | kFlagLeaf;
    leaf.entries = {{OmapKey(1, 1), OmapValue(0, 100)}};
    image.Put(12, BuildNode(leaf));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeMap);
    tree->SetRootIndex(10);
    const std::vector<uint8_t> rootBytes = image.Block(10, 2);
    // The root is offered as a found node of 8192 bytes, so the tree learns that nodes here span
    // two blocks.
    NodeRef root = NodeRef::Adopt(CreateApfsBTreeNode(0, rootBytes.data(), 4096, 10 * kBlockBytes, 8192));
    tree->SetNode(10, root.Get());
    // The root is already held, so the only read is the leaf at block 12, and it is sized with the
    // learnt 8192 bytes.
    EXPECT_EQ(tree->LookUpTree(12), 0);
    ASSERT_EQ(handle->Reads().size(), 1u);
    EXPECT_EQ(handle->Reads()[0].second, 8192u);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(1), 100);
}

TEST(CDRApfsBTree, SmallRecordsAndArguments)
{
    CImage image(2);
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeDir);
    // An unknown sibling id gives -1; a second SetSiblingMap for the same id replaces the first.
    EXPECT_EQ(tree->GetSiblingInode(5), -1);
    tree->SetSiblingMap(5, 77);
    tree->SetSiblingMap(5, 78);
    EXPECT_EQ(tree->GetSiblingInode(5), 78);
    EXPECT_EQ(tree->GetBlockAddr(5), -1) << "a file-system tree without a map tree knows no address";
    EXPECT_EQ(tree->GetNodeStat(5), kNodeNotSeen);
    EXPECT_EQ(tree->GetInterface(kIDRApfsBTreeInterface), static_cast<void*>(tree.Get()));
    EXPECT_EQ(tree->GetInterface("IDRApfsBTreeNodeInterface"), nullptr);
    TreeRef first = MakeTree(device.Get(), kApfsNodeMap);
    TreeRef second = MakeTree(device.Get(), kApfsNodeMap);
    // A null map tree is ignored and does not use up the single setting.
    tree->SetMapTree(nullptr);
    tree->SetMapTree(first.Get());
    tree->SetMapTree(second.Get());
    EXPECT_EQ(tree->GetMapTree(), first.Get()) << "set once";

    // A null device, a block size of 0, or an unknown kind makes no tree.
    EXPECT_EQ(CreateApfsBTree(nullptr, 4096, kApfsNodeMap, 0), nullptr);
    EXPECT_EQ(CreateApfsBTree(device.Get(), 0, kApfsNodeMap, 0), nullptr);
    EXPECT_EQ(CreateApfsBTree(device.Get(), 4096, static_cast<eBTREENODETYPE>(4), 0), nullptr);
}

// The map tree outlives the file-system tree that installed its callback.
TEST(CDRApfsBTree, AFileSystemTreeThatGoesAwayIsNoLongerCalledBack)
{
    CImage image(24);
    image.Put(20, OmapLeaf(20, true, {{OmapKey(7, 1), OmapValue(0, 70)}}));
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef omap = MakeTree(device.Get(), kApfsNodeMap);
    omap->SetRootIndex(20);
    {
        TreeRef fs = MakeTree(device.Get(), kApfsNodeDir);
        // fs is destroyed at the closing brace, before omap walks, so the walk below must not call
        // into it.
        fs->SetMapTree(omap.Get());
    }
    EXPECT_EQ(omap->LookUpTree(20), 0);
    EXPECT_EQ(omap->GetBlockAddrFromMapTree(7), 70);
}

TEST(CDRApfsBTree, CheckpointTreeTakesTheMappingsOfItsFileSystem)
{
    CImage image(2);
    CMemoryFileHandle* handle = nullptr;
    CDRRefPtr<IDRDevice> device = image.Device(handle);
    TreeRef tree = MakeTree(device.Get(), kApfsNodeCheckPoint);
    // Only mappings whose file-system word is 1026 are kept.
    tree->SetFileSystemObjId(1026);
    std::vector<uint8_t> block(kBlockBytes, 0);
    // Hand-built block: the type at 24, the flags at 32, an entry count of 2 at 36, and entries 40
    // bytes apart from byte 40. Within an entry, +16 names the file system, +24 the object id and
    // +32 its address, as the lookups below show.
    PutLe32(block, 24, kPhysical | 0x0c);
    PutLe16(block, 32, kFlagLeaf);  // read through the node's leaf flag
    PutLe32(block, 36, 2);
    PutLe64(block, 40 + 16, 1026);
    PutLe64(block, 40 + 24, 500);
    PutLe64(block, 40 + 32, 9000);
    PutLe64(block, 80 + 16, 1030);
    PutLe64(block, 80 + 24, 501);
    PutLe64(block, 80 + 32, 9001);
    NodeRef node = NodeRef::Adopt(CreateApfsBTreeNode(kApfsNodeCheckPoint, block.data(), 4096, 0, 4096));
    node->ParseAndClearBuffer();
    // ParseNode takes a node that is already parsed, with no device read, and refuses null.
    EXPECT_EQ(tree->ParseNode(node.Get(), false), 0);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(500), 9000);
    EXPECT_EQ(tree->GetBlockAddrFromMapTree(501), -1) << "another file system's mapping";
    EXPECT_EQ(tree->ParseNode(nullptr, false), -1);
}

// Container superblock (nx_superblock_t) at block 0: nx_omap_oid at 160, the
// first volume's nx_fs_oid at 184; omap_phys_t: om_tree_oid at 48; volume
// superblock (apfs_superblock_t): "APSB" at 32, apfs_omap_oid at 128,
// apfs_root_tree_oid at 136.
TEST(CDRApfsBTree, WalksTheObjectMapsAndFileSystemTreeOfAnImageMadeByMkapfs)
{
    CTestFolder dir;
    const std::string path = dir.File("apfs.img");
    // A 128 MiB image (128 << 20 bytes) labelled Walk; apfsck must accept it before the walk.
    ASSERT_TRUE(MakeFileSystemImage(path, "apfs", 128ull << 20, "Walk"));
    ASSERT_TRUE(RunTool({"apfsck", path}));
    auto block = [&](uint64_t n) { return ReadFileBytes(path, n * kBlockBytes, kBlockBytes); };
    const std::vector<uint8_t> nx = block(0);
    // The container's block size at 36 must equal kBlockBytes, or the block helper would read the
    // wrong spans.
    ASSERT_EQ(ReadLe32(ByteSpan(nx), 36), kBlockBytes);
    EXPECT_EQ(ApfsFletcher64(ByteSpan(nx)), ReadLe64(ByteSpan(nx), 0)) << "fixtures are sealed as the maker seals";
    // nx_omap_oid is a physical block; its om_tree_oid is the root of the container object map.
    const uint64_t containerTree = ReadLe64(ByteSpan(block(ReadLe64(ByteSpan(nx), 160))), 48);
    const uint64_t volumeOid = ReadLe64(ByteSpan(nx), 184);

    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path.c_str(), kOpenImageFile));
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    ASSERT_EQ(handle->Open(), 0);
    device->SetFileHandle(handle.Get());

    TreeRef containerMap = MakeTree(device.Get(), kApfsNodeMap);
    containerMap->SetRootIndex(static_cast<int64_t>(containerTree));
    EXPECT_EQ(containerMap->LookUpTree(static_cast<int64_t>(containerTree)), 0);
    // The volume superblock's oid is virtual, so the container map supplies its block.
    const int64_t volumeBlock = containerMap->GetBlockAddrFromMapTree(static_cast<int64_t>(volumeOid));
    ASSERT_GT(volumeBlock, 0);
    const std::vector<uint8_t> volume = block(static_cast<uint64_t>(volumeBlock));
    ASSERT_EQ(std::string(volume.begin() + 32, volume.begin() + 36), "APSB");
    // The volume's own object map is found the same way, through its om_tree_oid.
    const uint64_t volumeTree = ReadLe64(ByteSpan(block(ReadLe64(ByteSpan(volume), 128))), 48);
    const int64_t rootTree = static_cast<int64_t>(ReadLe64(ByteSpan(volume), 136));

    TreeRef volumeMap = MakeTree(device.Get(), kApfsNodeMap);
    volumeMap->SetRootIndex(static_cast<int64_t>(volumeTree));
    TreeRef fs = MakeTree(device.Get(), kApfsNodeDir);
    fs->SetMapTree(volumeMap.Get());
    fs->SetRootIndex(rootTree);
    tagLeafSink sink;
    sink.tree = fs.Get();
    fs->SetNotifyCallBack(&sink, &TakeLeaf);
    // Resolving rootTree walks the volume map first, then the file-system tree.
    EXPECT_GE(fs->LookUpTree(rootTree), 0);
    EXPECT_GT(volumeMap->GetBlockAddrFromMapTree(rootTree), 0);
    EXPECT_FALSE(fs->IsNodeDeleted(rootTree));
    // The new volume's leaves hold two named inode records, root and private-dir, both with parent
    // 1.
    EXPECT_EQ(sink.names, (std::vector<std::string>{"root", "private-dir"}));
    EXPECT_EQ(sink.parents, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(fs->GetNodeStat(rootTree), kNodeDone);
}
