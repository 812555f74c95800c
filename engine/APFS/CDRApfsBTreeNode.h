// An APFS B-tree node and, used unchanged, an index node: its bytes are
// checked once, entries are found through the table of contents, and parsing
// turns them into child links and frees the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "APFS/CDRApfsNodeView.h"
#include "APFS/IDRApfsBTreeNode.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"

namespace NORV {

class CDRApfsBTreeNode : public IDRApfsBTreeNode, public CDRReference {
public:
    // Copies the viewed bytes; a blockSize of 0 means 4096.
    CDRApfsBTreeNode(const CDRApfsNodeView& view, int blockSize, uint64_t byteOffset);
    ~CDRApfsBTreeNode() override = default;

    // Bytes a node needs to hold its last value: 0 when it cannot hold it or
    // names no keys (bytes.size is the length on offer).
    static int GetMinNodeBufferSize(ByteSpan bytes);
    // The same with the table of contents read from bytes and the size
    // allowed up to limit: for a node whose first bytes alone are in view.
    static int GetMinNodeBufferSize(ByteSpan bytes, uint64_t limit);
    // Bytes from the node's start through the table entry that sizes it,
    // read from the header alone: what GetMinNodeBufferSize reads. 0 when the
    // header names no keys or a table that a node of limit bytes cannot hold.
    static uint64_t GetSizingBytes(ByteSpan bytes, uint64_t limit);
    // The node kind (eBTREENODETYPE) of a node read at block, -1 for none;
    // block -1 when it is not known.
    static int GetNodeTypeRaw(ByteSpan bytes, int64_t block);

    void* GetInterface(const char* name) override;
    int GetChildNodeCount() override;
    int GetChildNode(int i, int64_t& keyId, int64_t& childId) override;
    IDRApfsBTreeNode* GetParentNode() override;
    int SetParentNode(IDRApfsBTreeNode* parent) override;
    void SetParentIndex(int64_t id) override { m_parentId = id; }
    int64_t GetParentIndex() override { return m_parentId; }
    int GetLocateKey(int64_t i, int& offset, int& length) override;
    int GetLocateData(int64_t i, int& offset, int& length) override;
    int ReadKey(void*, int, apfs_find_key*) override { return 0; }
    int ReadData(void*, int, apfs_find_key*) override { return 0; }
    int GetSelfInfo() override { return 0; }
    int64_t GetNodeIndex() override { return m_nodeId; }
    int GetNodeType() override;
    int ParseAndClearBuffer() override;
    int GetObjType() override;
    bool IsLeafNode() override { return HasFlag(CDRApfsNodeView::kFlagLeaf); }
    bool IsFixSize() override { return HasFlag(CDRApfsNodeView::kFlagFixed); }
    bool IsNoHeader() override { return HasFlag(CDRApfsNodeView::kFlagNoHeader); }
    bool IsHashed() override { return HasFlag(CDRApfsNodeView::kFlagHashed); }
    bool IsRoot() override { return HasFlag(CDRApfsNodeView::kFlagRoot); }
    int64_t GetBlockAddr() override { return m_blockAddr; }
    int64_t GetNodeParentIndex() override { return m_parentId; }
    int64_t GetKeys() override;
    const uint8_t* GetNodeBuffer() override { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    int GetNodeBufferSize() override { return static_cast<int>(m_buffer.size()); }
    int GetNodeSize() override { return m_nodeSize; }
    int64_t GetKeyStart() override;
    int64_t GetDataStart() override;
    int64_t GetFreeStart() override;
    int GetFreeKeyListLen() override;
    int GetFreeDataListLen() override;
    int GetChildId(int64_t i, int64_t& keyWord, int64_t& second, int64_t& childId) override;
    int GetKeyFromBuffer(int64_t i, const apfs_key_header*& key, int& length) override;
    int GetValueFromBuffer(int64_t i, const void*& value, int& length) override;
    int64_t GetObjType(const apfs_key_header* key) override;
    int64_t GetObjID(const apfs_key_header* key) override;
    void ClearMapVec() override;
    int64_t GetBlockAddrInode(uint64_t) override { return -1; }
    int GetBlockInodeVec(int, apfs_omap_res&) override { return -1; }
    int GetBlockInodeVecSize() override { return 0; }
    int GetNodeInfoNum() override { return 0; }
    bool GetINodeInfo(int, tagBTreeNodeINodeInfo&) override { return false; }
    bool GetFileName(int, char*, int) override { return false; }
    int GetSiblingInfo(int, tagSiblingInfoEx&) override { return -1; }
    int GetFileBlocks(int, tagBTreeNodeFileBlocks&) override { return -1; }
    int GetChildNodeRecord(int, tagBTreeNodeRecord&) override { return -1; }
    int GetChildNodeRecordNum() override { return 0; }
    int GetSiblingNum() override { return 0; }
    int GetFileBlockNum() override { return 0; }
    bool HaveSureTree() override { return m_sureTree; }
    void SetHaveSureTree(bool sure) override { m_sureTree = sure; }
    uint32_t GetStorageType() override { return m_storageType; }
    int64_t GetByteOffset() override { return m_byteOffset; }
    void KeepBytesHash() override;
    uint64_t GetBytesHash(int& length) override
    {
        length = m_hashedBytes;
        return m_bytesHash;
    }

protected:
    // The view over the bytes while they are held.
    std::optional<CDRApfsNodeView> View() const;
    // Entry i's key and value bytes when both lie inside the node.
    bool GetEntry(uint64_t i, ByteSpan& key, ByteSpan& value) const;
    void FreeBuffer();
    bool HasBuffer() const { return !m_buffer.empty(); }
    int BlockSize() const { return m_blockSize; }

private:
    bool HasFlag(uint16_t flag) const;

    std::vector<uint8_t> m_buffer;
    int m_blockSize;
    int m_nodeSize;
    CDRRefPtr<IDRApfsBTreeNode> m_parent;
    uint16_t m_flags;
    int m_kind = -1;
    int64_t m_nodeId;
    int64_t m_parentId = -1;
    int64_t m_blockAddr;
    int64_t m_byteOffset;
    uint32_t m_storageType;
    uint64_t m_bytesHash = 0;
    int m_hashedBytes = 0;
    bool m_sureTree = false;
    std::vector<tagApfsChildNode> m_children;
};

}  // namespace NORV
