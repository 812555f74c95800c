// A node group of the deep scan: a run of structures of one kind that the
// scan collects into a candidate lost file system. Nodes see only what they
// need to leave their group.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileNode;
class IDRFileSystemDrv;

class IDRFileNodeList : public virtual IDRUnknown {
public:
    // The node after `node`, one reference added; null at the end or for a
    // node in no list.
    virtual IDRFileNode* GetNextNode(IDRFileNode* node) = 0;
    // Unlinks the node, clears its handle, calls its SetGroupList(null) when
    // it names this group and releases the group's reference to it; true
    // when the group held nodes and a node was given.
    virtual bool RemoveNode(IDRFileNode* node) = 0;
    // The first node, one reference added; null for an empty group.
    virtual IDRFileNode* GetHeadNode() = 0;
    virtual int ListSize() = 0;
    // The lowest and highest device byte offset of the group's nodes.
    virtual unsigned long long GetMinOffset() = 0;
    virtual unsigned long long GetMaxOffset() = 0;
    // Releases every node, driver and record the group holds.
    virtual void Clear() = 0;
    // 2: a driver has consumed the group.
    virtual void SetNodeListStat(int state) = 0;
    // Hands the group's records to a driver that took its nodes
    // (IDRFileSystemDrv::InsertListFileInfo).
    virtual void CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv* driver) = 0;

protected:
    ~IDRFileNodeList() override = default;
};

}  // namespace NORV
