// A node group as the deep scan keeps one, for drivers' tests: it holds a
// reference on each node, reports its extent, and records what a driver
// asks of it (records handed over, state, clearing).
#pragma once

#include <vector>

#include "Common/CDRReference.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"

class CFakeNodeGroup : public NORV::IDRFileNodeList, public NORV::CDRReference {
public:
    ~CFakeNodeGroup() override;
    void* GetInterface(const char* name) override;

    // Appends the node (taking a reference) and makes this its group.
    void Append(NORV::IDRFileNode* node);

    NORV::IDRFileNode* GetNextNode(NORV::IDRFileNode* node) override;
    bool RemoveNode(NORV::IDRFileNode* node) override;
    NORV::IDRFileNode* GetHeadNode() override;
    int ListSize() override { return static_cast<int>(m_nodes.size()); }
    unsigned long long GetMinOffset() override;
    unsigned long long GetMaxOffset() override;
    void Clear() override;
    void SetNodeListStat(int state) override { m_state = state; }
    void CheckNodeFileInfo2FileSystemDrv(NORV::IDRFileSystemDrv* driver) override;

    int State() const { return m_state; }
    int HandOvers() const { return m_handOvers; }

private:
    std::vector<NORV::IDRFileNode*> m_nodes;  // one reference each
    int m_state = -1;
    int m_handOvers = 0;
};
