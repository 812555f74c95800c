// Finds APFS B-tree nodes of the file-system, object-map and checkpoint-map
// trees in raw sectors, gathers a node that spans several blocks across
// windows, and turns it into a B-tree node object the APFS driver files
// into its trees (through GetCustomInfo). It yields no record.
#pragma once

#include <vector>

#include "APFS/IDRApfsBTreeNode.h"
#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserApfsBTreeNode : public CDRStructureParser {
public:
    CDRFileParserApfsBTreeNode(unsigned long long startOffset, unsigned long long typeId, void* context,
                               GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserApfsBTreeNode() override;

    // 4 for a node of a known tree whose type agrees with its root flag, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    // The node object (one reference added, null before it exists) when size is at least 8.
    void GetCustomInfo(void* out, int size) override;
    int GetBuffer(unsigned char*&) override { return -1; }
    int ClearBuffer() override;
    int GetNodeGroupType(IDRFileNode* previous) override
    {
        return previous ? FILE_NODE_GROUP_TYPE_SINGLE : FILE_NODE_GROUP_TYPE_NONE;
    }
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 1; }

protected:
    // Waiting for its table of contents, a node asks for all of it at once.
    unsigned long long GetReadUnit(int bytesPerSector) const override;

private:
    // The block size of the container holding the node, 4096 without one.
    int BlockSizeAt(IDRShareMemory& window) const;
    enum class eNodeStart { Sized, Waiting, NoNode };
    // Sizes the node from its first bytes: Waiting while the bytes on offer
    // end before the table entry that sizes it, NoNode when they name no node.
    eNodeStart StartNode(const unsigned char* bytes, unsigned long long available, int blockSize);
    bool FinishNode(int blockSize);

    CDRRefPtr<IDRApfsBTreeNode> m_node;
    int m_kind = -1;
    std::vector<uint8_t> m_assembly;
    size_t m_gathered = 0;
    // Bytes from the node's start that hold its table of contents, while
    // they are waited for; 0 otherwise.
    unsigned long long m_waitedTableBytes = 0;
};

extern "C" IDRFileParser* CreateFileParserApfsBTreeNode(void* para);

}  // namespace NORV
