// A file-system tree leaf: its inodes (with the name and data-stream size of
// their extended fields), sibling links and file extents. Other records are
// passed over.
#pragma once

#include <vector>

#include "APFS/CDRApfsBTreeNode.h"

namespace NORV {

class CDRApfsBTreeNodeDir : public CDRApfsBTreeNode {
public:
    using CDRApfsBTreeNode::CDRApfsBTreeNode;

    // 0 once parsed; -1 when called again.
    int ParseAndClearBuffer() override;
    void ClearMapVec() override;
    int GetNodeInfoNum() override { return static_cast<int>(m_inodes.size()); }
    int GetSiblingNum() override { return static_cast<int>(m_siblings.size()); }
    int GetFileBlockNum() override { return static_cast<int>(m_extents.size()); }
    bool GetINodeInfo(int i, tagBTreeNodeINodeInfo& out) override;
    // false when the name and its terminating zero do not fit in capacity.
    bool GetFileName(int i, char* out, int capacity) override;
    // The name cut to 519 bytes, the rest of the buffer zero.
    int GetSiblingInfo(int i, tagSiblingInfoEx& out) override;
    int GetFileBlocks(int i, tagBTreeNodeFileBlocks& out) override;

private:
    void AddInode(uint64_t id, ByteSpan value);
    void AddSibling(uint64_t id, ByteSpan key, ByteSpan value);
    void AddExtent(uint64_t id, ByteSpan key, ByteSpan value);

    std::vector<tagBTreeNodeINodeInfoEx> m_inodes;
    std::vector<tagSiblingInfo> m_siblings;
    std::vector<tagBTreeNodeFileBlocks> m_extents;
};

}  // namespace NORV
