// The base of every structure node: the node's data and its group
// bookkeeping, with neutral answers that each structure parser overrides
// where its structure needs. Reference counting comes from the parser side
// of the concrete class (CDRFileParser's CDRReference).
#pragma once

#include <cstdint>

#include "FileParser/IDRFileNode.h"

namespace NORV {

class CDRFileNode : public IDRFileNode {
public:
    static constexpr unsigned long long kNoIndex = ~0ull;
    static constexpr uint8_t kNoIndexType = 0xFF;

    CDRFileNode() = default;
    ~CDRFileNode() override;
    CDRFileNode(const CDRFileNode&) = delete;
    CDRFileNode& operator=(const CDRFileNode&) = delete;

    // "IDRReferenceInterface" (when the object counts references),
    // "IDRUnknownInterface" and "IDRFileNodeInterface".
    void* GetInterface(const char* name) override;

    void* GetNodePtr() override { return nullptr; }
    unsigned long long GetNodeType() override { return 0; }
    unsigned long long GetNodePosition() override { return 0; }
    unsigned long long GetNodeIndex() override { return 0; }
    unsigned long long GetNodeParentIndex() override { return m_nParentIndex; }
    unsigned long long GetNodeIndexType() override { return 0; }
    void SetNodePtr(void*) override {}
    void SetNodeType(unsigned long long) override {}
    void SetNodePosition(unsigned long long) override {}
    void SetNodeIndexType(unsigned long long) override {}
    void SetNodeIndex(unsigned long long) override {}
    void SetNodeParentIndex(unsigned long long index) override { m_nParentIndex = index; }
    IDRUnknown* GetFileInfos(int) override { return nullptr; }
    bool GetMaxEndMinStart(unsigned long long, unsigned long long, unsigned long long&, unsigned long long&) override
    {
        return false;
    }
    int GetTestFileSystemMinNum() override { return 0; }
    int GetBuffer(unsigned char*&) override { return 0; }
    int ClearBuffer() override { return 0; }
    int GetNodeGroupType(IDRFileNode*) override { return FILE_NODE_GROUP_TYPE_SINGLE; }
    int GetUsedStat() override { return m_nUsedStat; }
    int SetUsedStat(int stat) override;
    void SetGroupList(IDRFileNodeList* list) override;
    IDRFileNodeList* GetGroupList() override;
    unsigned long long GetMaxDistance() override { return m_nNodeDistance; }
    unsigned long long GetMinDistance() override { return m_nNodeDistance; }
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return true; }
    void GetCustomInfo(void*, int) override {}
    void SetCustomInfo(void*, int) override {}
    int GetMinNodes() override { return 2; }
    bool IsWholeList() override { return false; }
    bool IsSupprtOffsetEndTerminal() override { return false; }
    int GetSupportFileNodeInfoMode() override { return -1; }
    int IsSupportTest(unsigned long long) override { return 1; }
    int GetClusersBuffer(CLUSER_SECTOR_INDEX*&) override { return -1; }
    long long GetPartitionOffset() override { return -1; }

protected:
    unsigned long long m_nNodeIndex = kNoIndex;
    unsigned long long m_nParentIndex = kNoIndex;
    unsigned long long m_nNodePosition = 0;  // device byte offset
    // The gap limit to the next node; a node without a concrete kind has none.
    unsigned long long m_nNodeDistance = 0;
    unsigned long long m_nNodeType = 0;       // packed type id
    void* m_pNodePtr = nullptr;               // the group's handle to the node's place in its list
    IDRFileNodeList* m_pGroupList = nullptr;  // one reference held
    uint8_t m_nUsedStat = 0xFF;               // 0 once placed in a group
    uint8_t m_nIndexType = 0;

private:
    void HoldGroup(IDRFileNodeList* list);
    void ReleaseGroup();
};

}  // namespace NORV
