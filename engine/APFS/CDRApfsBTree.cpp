/*
 * Walks one APFS B-tree and learns where its nodes lie on the device. Each node id has a state in
 * m_states, a held node in m_nodes and an address in m_nodeAddr. The object map in m_objectMap is
 * filled from map-tree or checkpoint leaves. LookUpTree reads nodes through GetBlockAddr and
 * ReadNode and recurses through ParseNode. SetNode takes in nodes found elsewhere: IsNodeMine
 * decides whether they belong, and undecided ones wait in m_waiting until CheckWaitNodes can place
 * them. A file-system tree gets its addresses from its map tree, which calls NotifyBTreeNode back
 * so that the waiting list is tested again.
 */
#include "APFS/CDRApfsBTree.h"

#include <limits>

#include "APFS/CDRApfsBTreeNode.h"
#include "APFS/CDRApfsBTreeNodeCheckPoint.h"
#include "APFS/CDRApfsBTreeNodeMap.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Real block addresses are non-negative, so an address carrying this bit is negative, and any
// value below -1 marks a deleted mapping. For example, a deleted paddr 0x1234 is stored as
// 0x8000000000001234, and WithoutMark gives back 0x1234.
constexpr int64_t kDeletedMark = std::numeric_limits<int64_t>::min();  // bit 63

int64_t WithoutMark(int64_t address) { return address & ~kDeletedMark; }

// Removes an id from the walk's path when its subtree is done.
class CWalkStep {
public:
    // The id is removed again when the step goes out of scope in LookUpTree, however that call
    // leaves.
    CWalkStep(std::unordered_set<int64_t>& walking, int64_t id) : m_walking(walking), m_id(id) { walking.insert(id); }
    ~CWalkStep() { m_walking.erase(m_id); }
    CWalkStep(const CWalkStep&) = delete;
    CWalkStep& operator=(const CWalkStep&) = delete;

private:
    std::unordered_set<int64_t>& m_walking;
    int64_t m_id;
};

}  // namespace

CDRApfsBTree::CDRApfsBTree(IDRDevice* device, int blockSize, eBTREENODETYPE kind, uint64_t startOffset)
    : m_device(CDRRefPtr<IDRDevice>::Share(device)), m_startOffset(startOffset), m_blockSize(blockSize), m_kind(kind)
{
}

CDRApfsBTree::~CDRApfsBTree()
{
    ClearWaitNode();
    ClearNodeBlockAddr();
    ClearNode();
    ClearStat();
    ClearSiblingMap();
    // The map tree would otherwise keep calling back into this tree after it is freed.
    if (CDRApfsBTree* mapTree = dynamic_cast<CDRApfsBTree*>(m_mapTree.Get())) mapTree->DropNotify(this);
}

void* CDRApfsBTree::GetInterface(const char* name)
{
    IDRApfsBTree* tree = this;
    return FindInterface(name, static_cast<CDRReference*>(this), tree, {{kIDRApfsBTreeInterface, tree}});
}

// tree is the user pointer that SetMapTree installed, that is, the file-system tree. -1 excludes
// no id from the re-test, and the list is compacted afterwards.
int64_t CDRApfsBTree::NotifyBTreeNode(void* tree, int64_t, bool)
{
    if (!tree) return -1;
    static_cast<CDRApfsBTree*>(tree)->CheckWaitNodes(-1, true);
    return 0;
}

// Returns -1 for a cycle, too deep a walk or a failed read, 0 once the node is done, and otherwise
// ParseNode's result. A node already parsed is settled to kNodeDone, and released if it is held,
// instead of being parsed again.
int CDRApfsBTree::LookUpTree(int64_t id)
{
    // A child that leads back into the walk's own path would never end.
    if (m_walking.count(id) != 0 || m_walking.size() >= kMaxWalkDepth) return -1;
    // Walking the map tree from its root before this root fills the object map that the
    // file-system ids resolve through.
    if (m_mapTree && id == m_rootIndex) m_mapTree->LookUpTree(m_mapTree->GetRootIndex());
    if (GetNodeStat(id) == kNodeDone) return 0;
    NodeRef node = NodeRef::Adopt(GetNode(id));
    if (!node) {
        if (GetNodeStat(id) == kNodeParsed) {
            SetNodeStat(id, kNodeDone);
            return 0;
        }
        node = NodeRef::Adopt(ReadNode(id));
        if (!node) {
            SetNodeStat(id, kNodeReadFailed);
            return -1;
        }
        node->ParseAndClearBuffer();
        // SetNodeOnly may decline to store the node, but the walk still goes on with the local
        // reference.
        SetNodeOnly(id, node);
    } else if (GetNodeStat(id) == kNodeParsed) {
        ReleaseNode(id);
        SetNodeStat(id, kNodeDone);
        return 0;
    }
    // The id is put on the path only after the cache checks, so it is there for the whole
    // recursive parse of its children.
    const CWalkStep step(m_walking, id);
    const int result = ParseNode(node.Get(), true);
    // Directory leaves (result 1) are kept for callers. Everything else is marked parsed, and
    // SettleParsed below then releases it.
    if (result == 0) SetNodeStat(id, kNodeParsed);
    if (result == 1) SetNodeStat(id, kNodeKept);
    if (node->IsLeafNode())
        Notify(id, true);
    else
        CheckChild(node.Get());
    SettleParsed(id);
    return result;
}

// A leaf gives 1 only for a directory tree. Map and checkpoint leaves feed the object map and give
// 0. Inner nodes record each child id as its own block address, because those trees' nodes are
// physical. File-system trees skip that, since their ids are virtual.
int CDRApfsBTree::ParseNode(IDRApfsBTreeNode* node, bool recursive)
{
    if (!node) return -1;
    if (node->IsLeafNode()) {
        if (m_kind == kApfsNodeDir) return 1;
        if (m_kind == kApfsNodeMap) TakeMapRecords(*node);
        if (m_kind == kApfsNodeCheckPoint) TakeCheckPointRecords(*node);
        return 0;
    }
    if (IsFileSystemTree() && !recursive) return 0;
    const int count = node->GetChildNodeCount();
    for (int i = 0; i < count; ++i) {
        int64_t keyId = -1, childId = -1;
        // Entries whose key or child is still -1 after the call are skipped.
        if (node->GetChildNode(i, keyId, childId) != 0 || keyId == -1 || childId == -1) continue;
        if (!IsFileSystemTree()) AddNodeIndexAddr(childId, childId);
        if (recursive) LookUpTree(childId);
    }
    return 0;
}

void CDRApfsBTree::TakeMapRecords(IDRApfsBTreeNode& node)
{
    CDRApfsBTreeNodeMap* leaf = dynamic_cast<CDRApfsBTreeNodeMap*>(&node);
    if (!leaf) return;
    std::vector<apfs_omap_res> records;
    leaf->GetBlockAddrVec(records, true);
    for (const apfs_omap_res& record : records) {
        const int64_t address = static_cast<int64_t>(record.paddr);
        // A deleted mapping keeps its address, with the high bit set, so it can still be located.
        AddMapAddr(static_cast<int64_t>(record.oid),
                   (record.flags & kOmapValueDeleted) ? (address | kDeletedMark) : address);
    }
}

void CDRApfsBTree::TakeCheckPointRecords(IDRApfsBTreeNode& node)
{
    CDRApfsBTreeNodeCheckPoint* leaf = dynamic_cast<CDRApfsBTreeNodeCheckPoint*>(&node);
    if (!leaf) return;
    std::vector<apfs_checkpoint_mapping> mappings;
    leaf->GetBlockAddrVec(mappings, true);
    for (const apfs_checkpoint_mapping& mapping : mappings) {
        // Only mappings of this tree's file-system object are taken; the others are skipped.
        if (static_cast<int64_t>(mapping.cpm_fs_oid) != m_fileSystemObjId) continue;
        AddMapAddr(static_cast<int64_t>(mapping.cpm_oid), static_cast<int64_t>(mapping.cpm_paddr));
    }
}

// For example, byte offset 0x23000 with start 0x20000 and 4096-byte blocks gives block 3. An
// offset at or before the start gives -1.
int64_t CDRApfsBTree::BlockOfOffset(IDRApfsBTreeNode& node) const
{
    const int64_t offset = node.GetByteOffset();
    if (offset < 0 || static_cast<uint64_t>(offset) <= m_startOffset) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(offset) - m_startOffset) / static_cast<uint64_t>(m_blockSize));
}

// Returns 1 when the node belongs here, -1 when it does not and 0 when this cannot yet be told.
// Leaves of another kind are rejected. For file-system trees the block comes from the byte offset,
// since a virtual node carries no block of its own.
int CDRApfsBTree::IsNodeMine(IDRApfsBTreeNode* node)
{
    if (!node) return -1;
    if (node->GetNodeType() != m_kind && node->IsLeafNode()) return -1;
    int64_t block = node->GetBlockAddr();
    if (IsFileSystemTree() || block == -1) {
        const int64_t fromOffset = BlockOfOffset(*node);
        if (fromOffset != -1) block = fromOffset;
    }
    // With no root id known, a node read from the root's block is taken as the root.
    if (m_rootIndex == -1 && m_rootBlock != -1 && m_rootBlock == block) return 1;
    const int64_t id = node->GetNodeIndex();
    if (id == m_rootIndex && node->GetStorageType() == CDRApfsNodeView::kStoragePhysical) return 1;
    int64_t known = -1;
    if (IsNamelessRoot(id)) {
        known = m_rootBlock;
    } else if (IsFileSystemTree() && m_mapTree) {
        known = m_mapTree->GetBlockAddrFromMapTree(id);
    } else {
        auto found = m_nodeAddr.find(id);
        if (found != m_nodeAddr.end()) known = found->second < -1 ? WithoutMark(found->second) : found->second;
    }
    // No known address leaves the node undecided, and SetNode then queues it.
    if (known == -1) return 0;
    return known == block ? 1 : -1;
}

void CDRApfsBTree::AddMapAddr(int64_t oid, int64_t address)
{
    // Id -1 names the root known only by block, and only its first address is kept; any other oid
    // overwrites its entry.
    if (oid == -1) {
        if (m_rootBlock == -1) m_rootBlock = address;
        return;
    }
    m_objectMap[oid] = address;
}

int64_t CDRApfsBTree::GetBlockAddr(int64_t id)
{
    // The lookup order is: the nameless root, then learnt addresses with the deleted mark
    // stripped, then a held node, then the fallback for the tree's kind. A stored -1 stays -1.
    if (IsNamelessRoot(id)) return m_rootBlock;
    auto found = m_nodeAddr.find(id);
    if (found != m_nodeAddr.end()) return found->second < -1 ? WithoutMark(found->second) : found->second;
    NodeRef node = NodeRef::Adopt(GetNode(id));
    if (node) return IsFileSystemTree() ? BlockOfOffset(*node) : node->GetBlockAddr();
    // A deleted mapping still names where the node lies.
    const int64_t block = GetBlockAddrFromNoneNode(id);
    return block < -1 ? WithoutMark(block) : block;
}

int64_t CDRApfsBTree::GetBlockAddrFromNoneNode(int64_t id)
{
    switch (m_kind) {
    case kApfsNodeDir: return m_mapTree ? m_mapTree->GetBlockAddrFromMapTree(id) : -1;
    case kApfsNodeMap:
    case kApfsNodeCheckPoint: return id;  // their nodes are physical
    default: return -1;
    }
}

IDRApfsBTreeNode* CDRApfsBTree::GetNode(int64_t id)
{
    // The returned pointer is detached from a copy of the stored reference, so the caller adopts
    // it, as LookUpTree does.
    if (IsNamelessRoot(id)) return NodeRef(m_namelessRoot).Detach();
    auto found = m_nodes.find(id);
    return found == m_nodes.end() ? nullptr : NodeRef(found->second).Detach();
}

void CDRApfsBTree::InsertNode(int64_t id, const NodeRef& node)
{
    if (IsNamelessRoot(id)) {
        if (!m_namelessRoot) m_namelessRoot = node;
        return;
    }
    // emplace leaves an existing entry for the id in place, and the nameless root is likewise only
    // set once.
    m_nodes.emplace(id, node);
}

void CDRApfsBTree::ReleaseNode(int64_t id)
{
    if (IsNamelessRoot(id))
        m_namelessRoot.Reset();
    else
        m_nodes.erase(id);
}

void CDRApfsBTree::SetNodeOnly(int64_t id, const NodeRef& node)
{
    // An undecided node is not stored. The first stored node fixes m_nodeSize.
    if (IsNodeMine(node.Get()) == 0) return;
    if (m_nodeSize == -1) m_nodeSize = node->GetNodeSize();
    SetNodeStat(id, kNodeKept);
    InsertNode(id, node);
}

IDRApfsBTreeNode* CDRApfsBTree::ReadNode(int64_t id)
{
    // The device offset is block × block size + start, each step checked for overflow. For
    // example, block 100 with 4096-byte blocks and start 0x10000 gives 475136.
    int64_t block = GetBlockAddr(id);
    if (block == -1) return nullptr;
    block = WithoutMark(block);
    uint64_t offset = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(block), static_cast<uint64_t>(m_blockSize), &offset) ||
        __builtin_add_overflow(offset, m_startOffset, &offset) ||
        offset > static_cast<uint64_t>(std::numeric_limits<long long>::max()))
        return nullptr;
    if (!m_device) return nullptr;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(m_device->GetFileHandle());
    if (!handle) return nullptr;
    const bool sizeKnown = m_nodeSize != -1;
    // Before any node has been read, a whole block is read, and the node size is then set to the
    // block size.
    std::vector<uint8_t> bytes(static_cast<size_t>(sizeKnown ? m_nodeSize : m_blockSize));
    const int read =
        handle->Read(static_cast<long long>(offset), bytes.data(), static_cast<unsigned int>(bytes.size()));
    if (read < 1) return nullptr;
    // Bytes whose entry table does not fit the read buffer are no node.
    if (CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan(bytes)) < 1) return nullptr;
    if (!sizeKnown) m_nodeSize = m_blockSize;
    // For physical nodes the kind check also requires the object id to equal the block.
    // CreateApfsBTreeNode returns null for kind -1.
    const int kind = CDRApfsBTreeNode::GetNodeTypeRaw(ByteSpan(bytes), block);
    IDRApfsBTreeNode* node =
        CreateApfsBTreeNode(kind, bytes.data(), m_blockSize, offset, static_cast<int>(bytes.size()));
    // A node cut short by the device's end is no record to judge a copy by.
    if (node && read == static_cast<int>(bytes.size())) node->KeepBytesHash();
    return node;
}

bool CDRApfsBTree::TakeIn(int64_t id, IDRApfsBTreeNode& node, bool walked)
{
    // A node found elsewhere may arrive with its bytes; its records are needed here.
    if (node.GetNodeBuffer()) node.ParseAndClearBuffer();
    // A non-recursive parse: children are recorded but not read here.
    const int result = ParseNode(&node, false);
    if (result == 0) SetNodeStat(id, kNodeParsed);
    if (result == 1) SetNodeStat(id, kNodeKept);
    // A leaf only notifies listeners. An inner node reports whether it recorded child addresses,
    // which lets CheckWaitNodes decide other waiting nodes.
    if (node.IsLeafNode()) {
        Notify(id, walked);
        return false;
    }
    return CheckChild(&node);
}

void CDRApfsBTree::SettleParsed(int64_t id)
{
    if (GetNodeStat(id) != kNodeParsed) return;
    ReleaseNode(id);
    SetNodeStat(id, kNodeDone);
}

void CDRApfsBTree::SetNode(int64_t id, IDRApfsBTreeNode* node)
{
    if (!node) return;
    const int mine = IsNodeMine(node);
    // A node with no id, or one IsNodeMine cannot yet place, is queued with its own reference; a
    // node that is not this tree's is dropped.
    if (mine == 0 || id == -1) {
        m_waiting.push_back(NodeRef::Share(node));
        return;
    }
    if (mine == -1) return;
    if (m_nodeSize == -1) m_nodeSize = node->GetNodeSize();
    SetNodeStat(id, kNodeKept);
    InsertNode(id, NodeRef::Share(node));
    TakeIn(id, *node, true);
    // A new inner node may have taught addresses that decide waiting nodes.
    if (!node->IsLeafNode()) CheckWaitNodes(id, true);
    SettleParsed(id);
}

bool CDRApfsBTree::CheckChild(IDRApfsBTreeNode* node)
{
    // Only decided, inner, non-file-system nodes record child addresses; true when at least one
    // was recorded.
    if (!node || IsNodeMine(node) == 0 || node->IsLeafNode() || IsFileSystemTree()) return false;
    bool added = false;
    const int count = node->GetChildNodeCount();
    for (int i = 0; i < count; ++i) {
        int64_t keyId = -1, childId = -1;
        if (node->GetChildNode(i, keyId, childId) != 0 || keyId == -1 || childId == -1) continue;
        AddNodeIndexAddr(childId, childId);
        added = true;
    }
    return added;
}

void CDRApfsBTree::CheckWaitNodes(int64_t id, bool tidy)
{
    int64_t passId = id;
    // Each repeated pass follows one that placed a node, so passes are bounded
    // by the list's length.
    for (bool again = true; again; passId = -1) {
        again = false;
        // By index: a callback may append to the list while it is walked.
        for (size_t i = 0; i < m_waiting.size(); ++i) {
            if (!m_waiting[i]) continue;
            // The copy keeps the node alive after its slot in the list is reset.
            NodeRef node = m_waiting[i];
            if (node->HaveSureTree()) {
                m_waiting[i].Reset();
                continue;
            }
            const int64_t nodeId = node->GetNodeIndex();
            const int mine = IsNodeMine(node.Get());
            // On the first pass, nodes with the id just placed are skipped. Later passes use -1,
            // which no candidate matches, since candidates need an id of zero or more.
            if (mine == 1 && nodeId >= 0 && nodeId != passId) {
                m_waiting[i].Reset();
                node->SetHaveSureTree(true);
                SetNodeStat(nodeId, kNodeKept);
                InsertNode(nodeId, node);
                // New child addresses may decide nodes already passed, so another pass runs.
                if (TakeIn(nodeId, *node, false)) again = true;
                SettleParsed(nodeId);
            } else if (mine == -1 && nodeId >= 0) {
                m_waiting[i].Reset();
            }
        }
        if (tidy) UpdateWaitNodes();
    }
}

// Compacts the list: empty slots and nodes already placed in a sure tree are dropped.
void CDRApfsBTree::UpdateWaitNodes()
{
    std::vector<NodeRef> kept;
    for (NodeRef& node : m_waiting)
        if (node && !node->HaveSureTree()) kept.push_back(std::move(node));
    m_waiting.swap(kept);
}

void CDRApfsBTree::SetMapTree(IDRApfsBTree* mapTree)
{
    // Only the first map tree is taken. Its callback re-tests this tree's waiting list whenever
    // the map tree notifies.
    if (!mapTree || m_mapTree) return;
    m_mapTree = CDRRefPtr<IDRApfsBTree>::Share(mapTree);
    mapTree->SetNotifyCallBack(this, &CDRApfsBTree::NotifyBTreeNode);
}

void CDRApfsBTree::SetRootIndex(int64_t id)
{
    m_rootIndex = id;
    // In map and checkpoint trees the root id is its block, so it is recorded and the waiting list
    // is tested again; file-system trees only store the id.
    if (m_kind != kApfsNodeMap && m_kind != kApfsNodeCheckPoint) return;
    AddNodeIndexAddr(id, id);
    CheckWaitNodes(id, true);
}

void CDRApfsBTree::SetRootBlockAddr(int64_t block)
{
    m_rootBlock = block;
    // When the root id is known, the block is also entered in the object map under that id.
    AddMapAddr(m_rootIndex, block);
}

tagBTreeNodeStat CDRApfsBTree::GetNodeStat(int64_t id)
{
    // The nameless root's state is kept apart from the map of states.
    if (IsNamelessRoot(id)) return m_rootStat;
    auto found = m_states.find(id);
    return found == m_states.end() ? kNodeNotSeen : found->second;
}

void CDRApfsBTree::SetNodeStat(int64_t id, tagBTreeNodeStat stat)
{
    if (IsNamelessRoot(id))
        m_rootStat = stat;
    else
        m_states[id] = stat;
}

int64_t CDRApfsBTree::GetSiblingInode(int64_t key)
{
    auto found = m_siblings.find(key);
    return found == m_siblings.end() ? -1 : found->second;
}

int64_t CDRApfsBTree::GetBlockAddrFromMapTree(int64_t oid)
{
    auto found = m_objectMap.find(oid);
    return found == m_objectMap.end() ? -1 : found->second;
}

bool CDRApfsBTree::IsNodeDeleted(int64_t id)
{
    if (id == -1) return false;
    auto found = m_nodeAddr.find(id);
    // A stored value below -1 carries the deleted mark.
    if (found != m_nodeAddr.end()) return found->second < -1;
    if (!IsFileSystemTree() || !m_mapTree) return false;
    const int64_t address = m_mapTree->GetBlockAddrFromMapTree(id);
    // An id the object map does not know yet is not pinned to "unknown".
    if (address != -1) m_nodeAddr[id] = address;
    return address < -1;
}

void CDRApfsBTree::SetNotifyCallBack(void* user, ApfsBTreeNotify callback)
{
    // A null argument leaves the current value, and a single listener is kept.
    if (user) m_notifyUser = user;
    if (callback) m_notify = callback;
}

void CDRApfsBTree::DropNotify(void* user)
{
    if (m_notifyUser != user) return;
    m_notifyUser = nullptr;
    m_notify = nullptr;
}

void CDRApfsBTree::Notify(int64_t id, bool walked)
{
    if (m_notify) m_notify(m_notifyUser, id, walked);
}

// Copies up to max non-empty entries as detached references the caller must release, and returns
// how many were copied; max of 0 or less copies none.
int64_t CDRApfsBTree::GetWaitNodes(IDRApfsBTreeNode** out, int64_t max)
{
    if (!out) return -1;
    int64_t copied = 0;
    for (const NodeRef& node : m_waiting) {
        if (copied >= max) break;
        if (node) out[copied++] = NodeRef(node).Detach();
    }
    return copied;
}

extern "C" IDRApfsBTree* CreateApfsBTree(IDRDevice* device, int blockSize, eBTREENODETYPE kind, uint64_t startOffset)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsBTree*>(nullptr), [&]() -> IDRApfsBTree* {
        // A null device raises a Tarsk error inside the guard, not a plain null return.
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        // Every address is a block number: a block size below one would divide by zero.
        if (blockSize <= 0 || kind < kApfsNodePlain || kind > kApfsNodeCheckPoint) return nullptr;
        return new CDRApfsBTree(device, blockSize, kind, startOffset);
    });
}

}  // namespace NORV
