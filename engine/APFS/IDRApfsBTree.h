// A walker of one APFS B-tree: reads nodes by id from the device, keeps their
// states and learnt block addresses, walks the tree depth-first from its root,
// and places nodes found elsewhere once their place is known.
#pragma once

#include <cstdint>

#include "APFS/IDRApfsBTreeNode.h"

namespace NORV {

class IDRDevice;

// Told of each leaf the tree takes in: (user pointer, node id, walked).
typedef int64_t (*ApfsBTreeNotify)(void* user, int64_t id, bool walked);

class IDRApfsBTree : public IDRUnknown {
public:
    virtual int64_t GetFileSystemObjId() = 0;
    virtual void SetFileSystemObjId(int64_t oid) = 0;
    // Walks the subtree of id: 0 done, 1 a leaf kept, -1 unreadable or refused.
    virtual int LookUpTree(int64_t id) = 0;
    virtual int ParseNode(IDRApfsBTreeNode* node, bool recursive) = 0;
    // 1 the node belongs here, 0 not yet known, -1 it does not.
    virtual int IsNodeMine(IDRApfsBTreeNode* node) = 0;
    virtual void AddNodeIndexAddr(int64_t id, int64_t block) = 0;
    virtual void AddMapAddr(int64_t oid, int64_t address) = 0;
    virtual int64_t GetBlockAddr(int64_t id) = 0;
    virtual int64_t GetBlockAddrFromNoneNode(int64_t id) = 0;
    virtual int findNode(apfs_find_key& key, int& index) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsBTreeNode* GetNode(int64_t id) = 0;
    virtual void SetNode(int64_t id, IDRApfsBTreeNode* node) = 0;
    // A new node (one reference for the caller) read from the device, or null.
    virtual IDRApfsBTreeNode* ReadNode(int64_t id) = 0;
    virtual bool IsNoHeader() = 0;
    virtual bool IsHashed() = 0;
    virtual bool IsNodeRead2Memory(int64_t id) = 0;
    virtual bool IsNodeNeedReadFromPhy(int64_t id) = 0;
    virtual bool IsNodeNoNeedAgain() = 0;
    // Borrowed, or null.
    virtual IDRApfsBTree* GetMapTree() = 0;
    virtual void SetMapTree(IDRApfsBTree* mapTree) = 0;
    virtual void SetRootIndex(int64_t id) = 0;
    virtual int64_t GetRootIndex() = 0;
    virtual void SetRootBlockAddr(int64_t block) = 0;
    virtual int64_t GetRootBlockAddr() = 0;
    virtual tagBTreeNodeStat GetNodeStat(int64_t id) = 0;
    virtual void SetNodeStat(int64_t id, tagBTreeNodeStat stat) = 0;
    virtual eBTREENODETYPE GetBTreeNodeType() = 0;
    virtual void ClearWaitNode() = 0;
    virtual void ClearNodeBlockAddr() = 0;
    virtual void ClearNode() = 0;
    virtual void ClearStat() = 0;
    virtual void ClearSiblingMap() = 0;
    virtual int64_t GetSiblingInode(int64_t key) = 0;
    virtual void SetSiblingMap(int64_t key, int64_t value) = 0;
    // The object-map entry as recorded (bit 63 set for a deleted mapping), -1 when absent.
    virtual int64_t GetBlockAddrFromMapTree(int64_t oid) = 0;
    virtual void ReleaseNode(int64_t id) = 0;
    virtual bool IsNodeDeleted(int64_t id) = 0;
    virtual void SetNotifyCallBack(void* user, ApfsBTreeNotify callback) = 0;
    virtual int64_t GetWaitNodeNum() = 0;
    // Up to max waiting nodes in list order, one reference each; -1 for a null out.
    virtual int64_t GetWaitNodes(IDRApfsBTreeNode** out, int64_t max) = 0;

protected:
    ~IDRApfsBTree() override = default;
};

// A tree (count 1) over device, whose container starts at startOffset bytes.
extern "C" IDRApfsBTree* CreateApfsBTree(IDRDevice* device, int blockSize, eBTREENODETYPE kind, uint64_t startOffset);

}  // namespace NORV
