// A node group of the deep scan: a run of structures of one kind that the
// scan collects into a candidate lost file system. The scan and its filter
// thread fill, lock and test groups; drivers take the nodes they recognise.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileNode;
class IDRFileSystem;
class IDRFileSystemDrv;

// What the drivers offered a group made of it.
enum E_FILE_NODE_LIST_FILTER_STAT : int {
    FILE_NODE_LIST_FILTER_STAT_UNTESTED = -1,
    FILE_NODE_LIST_FILTER_STAT_TAKEN = 1,        // a driver took some nodes
    FILE_NODE_LIST_FILTER_STAT_CONSUMED = 2,     // a driver in a taking mode took every node
    FILE_NODE_LIST_FILTER_STAT_UNKNOWN_DRV = 3,  // IsFileSystemDrvExist: the driver was never offered the group
};

class IDRFileNodeList : public virtual IDRUnknown {
public:
    // Neighbours with one reference added for the caller; null at either end
    // or for a node in no list.
    virtual IDRFileNode* GetNextNode(IDRFileNode* node) = 0;
    virtual IDRFileNode* GetPreNode(IDRFileNode* node) = 0;
    // Places the node after `after` (when given and listed), else at the head
    // (atHead or an empty group), else at the tail; 1 when inserted.
    virtual int InsertNode(IDRFileNode* after, IDRFileNode* node, bool atHead) = 0;
    // Unlinks the node, clears its handle, calls its SetGroupList(null) when
    // it names this group and releases the group's reference to it; true
    // when the group held nodes and a node was given.
    virtual bool RemoveNode(IDRFileNode* node) = 0;
    // The first / last node, one reference added; null for an empty group.
    virtual IDRFileNode* GetHeadNode() = 0;
    virtual IDRFileNode* GetTailNode() = 0;
    virtual IDRFileNode* GetNodeFromIndex(unsigned long long index) = 0;
    virtual int ListSize() = 0;
    // The group type (E_FILE_NODE_GROUP_TYPE) the node would have appended.
    virtual int GetNodeGroupType(IDRFileNode* node) = 0;
    virtual int GetNodeListGroupType() = 0;
    virtual void SetNodeListGroupType(int type) = 0;
    virtual int GetCurrentTestFileSystemIndex() = 0;
    // Nodes whose parsers have not ended yet; 0 once converted to records.
    virtual int GetUnReadyNodeNum() = 0;
    virtual void AddReadyNodeNum(int count) = 0;
    virtual int GetGroupIndex() = 0;
    virtual void SetGroupIndex(int index) = 0;
    // Locked: no node joins any more.
    virtual bool IsGroupLockNum() = 0;
    // Locks the group once carving has passed `boundary` (device bytes) far
    // enough; whether it is locked.
    virtual bool LockGroupNum(unsigned long long boundary) = 0;
    // 2 consumed; for null -1 when any driver knows the group, else 0; the
    // state recorded with the driver, or 3 when it was never offered.
    virtual int IsFileSystemDrvExist(IDRFileSystemDrv* driver) = 0;
    // Offers the nodes to a driver; the group's filter state, -1 for null.
    virtual int SetFileSystemDrv(IDRFileSystemDrv* driver) = 0;
    // The file systems of the group's drivers starting at `offset` (bytes),
    // one reference each; their number, -1 for bad arguments.
    virtual int GetFileSystem(IDRFileSystem** out, int capacity, unsigned long long offset) = 0;
    virtual unsigned long long GetFileSystemType() = 0;
    // The lowest and highest device byte offset of the group's nodes.
    virtual unsigned long long GetMinOffset() = 0;
    virtual unsigned long long GetMaxOffset() = 0;
    // The one-time tests the group has had (bits set by the filter thread).
    virtual int IsUnKnownPartitionTest() = 0;
    virtual void SetUnKnownPartitionTest(int word) = 0;
    virtual void LockForInsertAfter() = 0;
    virtual bool IsLockForInsertAfter() = 0;
    // Releases every node, driver and record the group holds.
    virtual void Clear() = 0;
    virtual void SetNodeListStat(int state) = 0;
    // Turns the nodes past the leading ones into records once all are ready:
    // 0 when converted now, -1 when not (yet).
    virtual int ChangeListNode2FileInfo() = 0;
    // Hands the group's records to a driver that took its nodes
    // (IDRFileSystemDrv::InsertListFileInfo).
    virtual void CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv* driver) = 0;
    // Whether the group may be tested against a volume starting at `offset`
    // (all ones: whether it may be tested at all).
    virtual bool IsSupportTest(unsigned long long offset) = 0;
    // The i-th volume start its nodes imply; all ones past the end.
    virtual unsigned long long GetPartitionOffset(int index) = 0;
    virtual unsigned long long GetClosestBootOffset() = 0;
    virtual unsigned long long GetClosestNomalPartitionOffset() = 0;
    // Whether a volume ending at or before `offset` lets the group go.
    virtual bool CanTerminalList(unsigned long long offset) = 0;

protected:
    ~IDRFileNodeList() override = default;
};

// A new empty group with one reference, or null with the failure recorded.
// The offsets (device bytes, all ones for none) are the last boot sector and
// listed volume start seen before the group's first node.
IDRFileNodeList* CreateFileNodeList(unsigned long long closestBootOffset,
                                    unsigned long long closestNomalPartitionOffset);

}  // namespace NORV
