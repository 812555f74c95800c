// One APFS B-tree node: its bytes until parsed, then its records (child links
// of an index node, or the leaf records of its kind).
#pragma once

#include <cstdint>

#include "APFS/ApfsBTreeTypes.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRApfsBTreeNode : public IDRUnknown {
public:
    virtual int GetChildNodeCount() = 0;
    // 0 and child record i; -1 when i is out of range.
    virtual int GetChildNode(int i, int64_t& keyId, int64_t& childId) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsBTreeNode* GetParentNode() = 0;
    virtual int SetParentNode(IDRApfsBTreeNode* parent) = 0;
    virtual void SetParentIndex(int64_t id) = 0;
    virtual int64_t GetParentIndex() = 0;
    // Length of entry i's key or value, 0 when it does not lie inside the node.
    virtual int GetLocateKey(int64_t i, int& offset, int& length) = 0;
    virtual int GetLocateData(int64_t i, int& offset, int& length) = 0;
    virtual int ReadKey(void* buffer, int size, apfs_find_key* key) = 0;
    virtual int ReadData(void* buffer, int size, apfs_find_key* key) = 0;
    virtual int GetSelfInfo() = 0;
    virtual int64_t GetNodeIndex() = 0;
    virtual int GetNodeType() = 0;
    // Turns the bytes into records and frees them; the number of records.
    virtual int ParseAndClearBuffer() = 0;
    virtual int GetObjType() = 0;
    virtual bool IsLeafNode() = 0;
    virtual bool IsFixSize() = 0;
    virtual bool IsNoHeader() = 0;
    virtual bool IsHashed() = 0;
    virtual bool IsRoot() = 0;
    virtual int64_t GetBlockAddr() = 0;
    virtual int64_t GetNodeParentIndex() = 0;
    virtual int64_t GetKeys() = 0;
    virtual const uint8_t* GetNodeBuffer() = 0;
    virtual int GetNodeBufferSize() = 0;
    virtual int GetNodeSize() = 0;
    virtual int64_t GetKeyStart() = 0;
    virtual int64_t GetDataStart() = 0;
    virtual int64_t GetFreeStart() = 0;
    virtual int GetFreeKeyListLen() = 0;
    virtual int GetFreeDataListLen() = 0;
    virtual int GetChildId(int64_t i, int64_t& keyWord, int64_t& second, int64_t& childId) = 0;
    // Pointers into the node's buffer, valid until it is parsed.
    virtual int GetKeyFromBuffer(int64_t i, const apfs_key_header*& key, int& length) = 0;
    virtual int GetValueFromBuffer(int64_t i, const void*& value, int& length) = 0;
    virtual int64_t GetObjType(const apfs_key_header* key) = 0;
    virtual int64_t GetObjID(const apfs_key_header* key) = 0;
    virtual void ClearMapVec() = 0;
    virtual int64_t GetBlockAddrInode(uint64_t oid) = 0;
    virtual int GetBlockInodeVec(int i, apfs_omap_res& out) = 0;
    virtual int GetBlockInodeVecSize() = 0;
    virtual int GetNodeInfoNum() = 0;
    virtual bool GetINodeInfo(int i, tagBTreeNodeINodeInfo& out) = 0;
    virtual bool GetFileName(int i, char* out, int capacity) = 0;
    virtual int GetSiblingInfo(int i, tagSiblingInfoEx& out) = 0;
    virtual int GetFileBlocks(int i, tagBTreeNodeFileBlocks& out) = 0;
    virtual int GetChildNodeRecord(int i, tagBTreeNodeRecord& out) = 0;
    virtual int GetChildNodeRecordNum() = 0;
    virtual int GetSiblingNum() = 0;
    virtual int GetFileBlockNum() = 0;
    virtual bool HaveSureTree() = 0;
    virtual void SetHaveSureTree(bool sure) = 0;
    virtual uint32_t GetStorageType() = 0;
    virtual int64_t GetByteOffset() = 0;
    // Hashes the bytes while they are held (HashRecordBytes): for a node
    // read where its tree lies on the device, so that a later read there can
    // tell whether it still holds them.
    virtual void KeepBytesHash() = 0;
    // That hash and the count of bytes it covers; 0 bytes when none was kept.
    virtual uint64_t GetBytesHash(int& length) = 0;

protected:
    ~IDRApfsBTreeNode() override = default;
};

// A node of kind (eBTREENODETYPE) over a copy of size bytes read at byteOffset;
// count 1. Null for another kind, bytes that are no B-tree node, or on failure.
extern "C" IDRApfsBTreeNode* CreateApfsBTreeNode(int kind, const uint8_t* bytes, int blockSize, uint64_t byteOffset,
                                                 int size);

// Orders search keys: object id, record type, second part, then the names.
extern "C" int apfs_keycmp(const apfs_find_key* a, const apfs_find_key* b);

}  // namespace NORV
