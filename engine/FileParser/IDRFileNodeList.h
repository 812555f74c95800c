// A node group of the deep scan: a run of structures of one kind that the
// scan collects into a candidate lost file system. Nodes see only what they
// need to leave their group.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileNode;

class IDRFileNodeList : public virtual IDRUnknown {
public:
    // Unlinks the node, clears its handle, calls its SetGroupList(null) when
    // it names this group and releases the group's reference to it; true
    // when the group held nodes and a node was given.
    virtual bool RemoveNode(IDRFileNode* node) = 0;

protected:
    ~IDRFileNodeList() override = default;
};

}  // namespace NORV
