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

    // Group bookkeeping the drivers' tests do not look at: neutral answers.
    NORV::IDRFileNode* GetPreNode(NORV::IDRFileNode*) override { return nullptr; }
    int InsertNode(NORV::IDRFileNode*, NORV::IDRFileNode*, bool) override { return 0; }
    NORV::IDRFileNode* GetTailNode() override { return nullptr; }
    NORV::IDRFileNode* GetNodeFromIndex(unsigned long long) override { return nullptr; }
    int GetNodeGroupType(NORV::IDRFileNode*) override { return 0; }
    int GetNodeListGroupType() override { return 0; }
    void SetNodeListGroupType(int) override {}
    int GetCurrentTestFileSystemIndex() override { return -1; }
    int GetUnReadyNodeNum() override { return 0; }
    void AddReadyNodeNum(int) override {}
    int GetGroupIndex() override { return -1; }
    void SetGroupIndex(int) override {}
    bool IsGroupLockNum() override { return true; }
    bool LockGroupNum(unsigned long long) override { return true; }
    int IsFileSystemDrvExist(NORV::IDRFileSystemDrv*) override { return m_state == 2 ? 2 : 0; }
    int SetFileSystemDrv(NORV::IDRFileSystemDrv*) override { return m_state; }
    int GetFileSystem(NORV::IDRFileSystem**, int, unsigned long long) override { return 0; }
    unsigned long long GetFileSystemType() override { return ~0ull; }
    int IsUnKnownPartitionTest() override { return 0; }
    void SetUnKnownPartitionTest(int) override {}
    void LockForInsertAfter() override {}
    bool IsLockForInsertAfter() override { return false; }
    int ChangeListNode2FileInfo() override { return -1; }
    bool IsSupportTest(unsigned long long) override { return true; }
    unsigned long long GetPartitionOffset(int) override { return ~0ull; }
    unsigned long long GetClosestBootOffset() override { return ~0ull; }
    unsigned long long GetClosestNomalPartitionOffset() override { return ~0ull; }
    bool CanTerminalList(unsigned long long) override { return false; }

    int State() const { return m_state; }
    int HandOvers() const { return m_handOvers; }

private:
    std::vector<NORV::IDRFileNode*> m_nodes;  // one reference each
    int m_state = -1;
    int m_handOvers = 0;
};
