// A carved structure node whose grouping answers a test chooses: position,
// kind, index, distances, minimum nodes, record mode and the rest. It is a
// parser of a given file-system type, as the deep scan's nodes are.
#pragma once

#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRStructureParser.h"

struct tagFakeNodeShape {
    unsigned long long position = 0;  // device bytes
    unsigned long long kind = 1;      // node type
    unsigned long long index = ~0ull;
    unsigned long long parentIndex = ~0ull;
    int fileSystemType = 12;
    unsigned long long maxDistance = 1ull << 20;
    unsigned long long minDistance = 1ull << 20;
    int minNodes = 1;
    int recordMode = -1;
    bool wholeList = false;
    bool terminal = false;
    long long partitionOffset = -1;
    int supportTest = 1;
    int groupType = 1;  // answer of GetNodeGroupType
};

class CFakeCarvedNode : public NORV::CDRStructureParser {
public:
    explicit CFakeCarvedNode(const tagFakeNodeShape& shape);

    // A record the node yields, in order (the first stands for the node itself).
    void AddRecord(NORV::IDRFileInfo* record);
    // What parsing the node tells of its volume's start.
    void SetPartitionOffset(long long offset) { m_partitionOffset = offset; }

    int GetFileSystemType() override { return m_shape.fileSystemType; }
    unsigned long long GetNodeParentIndex() override { return m_shape.parentIndex; }
    unsigned long long GetMaxDistance() override { return m_shape.maxDistance; }
    unsigned long long GetMinDistance() override { return m_shape.minDistance; }
    int GetMinNodes() override { return m_shape.minNodes; }
    int GetSupportFileNodeInfoMode() override { return m_shape.recordMode; }
    bool IsWholeList() override { return m_shape.wholeList; }
    bool IsSupprtOffsetEndTerminal() override { return m_shape.terminal; }
    long long GetPartitionOffset() override { return m_partitionOffset; }
    int IsSupportTest(unsigned long long) override { return m_shape.supportTest; }
    int GetNodeGroupType(NORV::IDRFileNode*) override { return m_shape.groupType; }
    int StartParse() override { return 0; }

private:
    const tagFakeNodeShape m_shape;
    long long m_partitionOffset;
};

// A new node with one reference.
NORV::CDRRefPtr<CFakeCarvedNode> MakeFakeNode(const tagFakeNodeShape& shape);
