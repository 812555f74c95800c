// Walker of one APFS B-tree (object map, file-system tree or checkpoint
// mappings): reads nodes by id, keeps their states and learnt block addresses
// in hash maps, walks depth-first from the root, and holds nodes found in raw
// sectors on a waiting list until their place in the tree is known.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "APFS/IDRApfsBTree.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Device/IDRDevice.h"

namespace NORV {

class CDRApfsBTree : public IDRApfsBTree, public CDRReference {
public:
    // Node ids a walk may hold open at once; real trees are a few levels deep.
    static constexpr size_t kMaxWalkDepth = 64;

    CDRApfsBTree(IDRDevice* device, int blockSize, eBTREENODETYPE kind, uint64_t startOffset);
    ~CDRApfsBTree() override;

    // The callback a file-system tree installs on its map tree: re-tests the
    // tree's waiting list. -1 for a null tree, else 0.
    static int64_t NotifyBTreeNode(void* tree, int64_t id, bool walked);

    void* GetInterface(const char* name) override;
    int64_t GetFileSystemObjId() override { return m_fileSystemObjId; }
    void SetFileSystemObjId(int64_t oid) override { m_fileSystemObjId = oid; }
    int LookUpTree(int64_t id) override;
    int ParseNode(IDRApfsBTreeNode* node, bool recursive) override;
    int IsNodeMine(IDRApfsBTreeNode* node) override;
    void AddNodeIndexAddr(int64_t id, int64_t block) override { m_nodeAddr[id] = block; }
    void AddMapAddr(int64_t oid, int64_t address) override;
    int64_t GetBlockAddr(int64_t id) override;
    int64_t GetBlockAddrFromNoneNode(int64_t id) override;
    int findNode(apfs_find_key&, int&) override { return 0; }
    IDRApfsBTreeNode* GetNode(int64_t id) override;
    void SetNode(int64_t id, IDRApfsBTreeNode* node) override;
    IDRApfsBTreeNode* ReadNode(int64_t id) override;
    bool IsNoHeader() override { return false; }
    bool IsHashed() override { return false; }
    bool IsNodeRead2Memory(int64_t) override { return false; }
    bool IsNodeNeedReadFromPhy(int64_t) override { return false; }
    bool IsNodeNoNeedAgain() override { return false; }
    IDRApfsBTree* GetMapTree() override { return m_mapTree.Get(); }
    void SetMapTree(IDRApfsBTree* mapTree) override;
    void SetRootIndex(int64_t id) override;
    int64_t GetRootIndex() override { return m_rootIndex; }
    void SetRootBlockAddr(int64_t block) override;
    int64_t GetRootBlockAddr() override { return m_rootBlock; }
    tagBTreeNodeStat GetNodeStat(int64_t id) override;
    void SetNodeStat(int64_t id, tagBTreeNodeStat stat) override;
    eBTREENODETYPE GetBTreeNodeType() override { return m_kind; }
    void ClearWaitNode() override { m_waiting.clear(); }
    void ClearNodeBlockAddr() override { m_nodeAddr.clear(); }
    void ClearNode() override { m_nodes.clear(); }
    void ClearStat() override { m_states.clear(); }
    void ClearSiblingMap() override { m_siblings.clear(); }
    int64_t GetSiblingInode(int64_t key) override;
    void SetSiblingMap(int64_t key, int64_t value) override { m_siblings[key] = value; }
    int64_t GetBlockAddrFromMapTree(int64_t oid) override;
    void ReleaseNode(int64_t id) override;
    bool IsNodeDeleted(int64_t id) override;
    void SetNotifyCallBack(void* user, ApfsBTreeNotify callback) override;
    int64_t GetWaitNodeNum() override { return static_cast<int64_t>(m_waiting.size()); }
    int64_t GetWaitNodes(IDRApfsBTreeNode** out, int64_t max) override;

    // The map tree of a container its device holds must not hold the device
    // in turn, or neither would ever be freed; it reads no node afterwards.
    void DropDevice() { m_device.Reset(); }

private:
    using NodeRef = CDRRefPtr<IDRApfsBTreeNode>;

    bool IsFileSystemTree() const { return m_kind == kApfsNodeDir; }
    // Node id -1 stands for a root known only by its block.
    bool IsNamelessRoot(int64_t id) const { return id == -1 && m_rootIndex == -1 && m_rootBlock != -1; }
    // The block a node was read from, from its byte offset on the device; -1 when unknown.
    int64_t BlockOfOffset(IDRApfsBTreeNode& node) const;
    void InsertNode(int64_t id, const NodeRef& node);
    // Puts a node read by the walk into the node map.
    void SetNodeOnly(int64_t id, const NodeRef& node);
    // Takes in the records of a node placed under id outside the walk:
    // true when it taught the tree new child blocks.
    bool TakeIn(int64_t id, IDRApfsBTreeNode& node, bool walked);
    // A parsed node that is not kept is released for good.
    void SettleParsed(int64_t id);
    bool CheckChild(IDRApfsBTreeNode* node);
    void CheckWaitNodes(int64_t id, bool tidy);
    void UpdateWaitNodes();
    void TakeMapRecords(IDRApfsBTreeNode& node);
    void TakeCheckPointRecords(IDRApfsBTreeNode& node);
    void Notify(int64_t id, bool walked);
    // Stops calling back a tree that goes away.
    void DropNotify(void* user);

    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRApfsBTree> m_mapTree;
    int64_t m_rootIndex = -1;
    int64_t m_rootBlock = -1;
    uint64_t m_startOffset;
    tagBTreeNodeStat m_rootStat = kNodeNotSeen;
    int m_blockSize;
    int m_nodeSize = -1;
    std::unordered_map<int64_t, int64_t> m_nodeAddr;
    std::unordered_map<int64_t, NodeRef> m_nodes;
    std::unordered_map<int64_t, tagBTreeNodeStat> m_states;
    std::unordered_map<int64_t, int64_t> m_siblings;
    std::unordered_map<int64_t, int64_t> m_objectMap;
    std::vector<NodeRef> m_waiting;
    eBTREENODETYPE m_kind;
    NodeRef m_namelessRoot;
    int64_t m_fileSystemObjId = -1;
    ApfsBTreeNotify m_notify = nullptr;
    void* m_notifyUser = nullptr;
    // Ids on the path of the walk under way: a child that leads back to one is a cycle.
    std::unordered_set<int64_t> m_walking;
};

}  // namespace NORV
