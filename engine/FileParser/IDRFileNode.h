// A file-system structure found in raw sectors (a boot sector, an allocation
// table block, a directory block, an MFT record, an APFS node): its place on
// the device, its own number in its file system and its parent's, and the
// rules by which the deep scan groups it with its neighbours into a
// candidate lost file system. Every structure parser is also a node.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileNodeList;
struct CLUSER_SECTOR_INDEX;

// How a node that starts a group lets the group be typed.
enum E_FILE_NODE_GROUP_TYPE : int {
    FILE_NODE_GROUP_TYPE_NONE = 0,
    FILE_NODE_GROUP_TYPE_SINGLE = 1,  // the node does not continue its predecessor's run
    FILE_NODE_GROUP_TYPE_RUN = 2,     // a run of consecutive records
    FILE_NODE_GROUP_TYPE_TABLE = 3,   // allocation tables and the directories after them
    FILE_NODE_GROUP_TYPE_VOLUME = 4,  // exFAT tables and the root directory after them
    FILE_NODE_GROUP_TYPE_TWIN = 7,    // a node close behind another of its kind
};

class IDRFileNode : public virtual IDRUnknown {
public:
    virtual void* GetNodePtr() = 0;
    virtual unsigned long long GetNodeType() = 0;
    virtual unsigned long long GetNodePosition() = 0;  // device byte offset
    virtual unsigned long long GetNodeIndex() = 0;
    virtual unsigned long long GetNodeParentIndex() = 0;
    virtual unsigned long long GetNodeIndexType() = 0;
    virtual void SetNodePtr(void* handle) = 0;
    virtual void SetNodeType(unsigned long long type) = 0;
    virtual void SetNodePosition(unsigned long long position) = 0;
    virtual void SetNodeIndexType(unsigned long long type) = 0;
    virtual void SetNodeIndex(unsigned long long index) = 0;
    virtual void SetNodeParentIndex(unsigned long long index) = 0;
    // The i-th file record the structure yields, one reference, or null.
    virtual IDRUnknown* GetFileInfos(int index) = 0;
    virtual bool GetMaxEndMinStart(unsigned long long maxEnd, unsigned long long minStart, unsigned long long& end,
                                   unsigned long long& start) = 0;
    virtual int GetTestFileSystemMinNum() = 0;
    // The structure bytes the node keeps; their count, or -1 / 0 for none.
    virtual int GetBuffer(unsigned char*& buffer) = 0;
    virtual int ClearBuffer() = 0;
    // The group type (E_FILE_NODE_GROUP_TYPE) this node starts after `previous`.
    virtual int GetNodeGroupType(IDRFileNode* previous) = 0;
    virtual int GetUsedStat() = 0;
    virtual int SetUsedStat(int stat) = 0;
    // The node holds one reference on its group; moving it removes it from the old one.
    virtual void SetGroupList(IDRFileNodeList* list) = 0;
    virtual IDRFileNodeList* GetGroupList() = 0;  // one reference added, or null
    virtual unsigned long long GetMaxDistance() = 0;
    virtual unsigned long long GetMinDistance() = 0;
    // Whether this node may follow `previous` in its group; bootOffset is the
    // device byte offset of the last boot structure the scan found.
    virtual bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) = 0;
    virtual void GetCustomInfo(void* out, int size) = 0;
    virtual void SetCustomInfo(void* in, int size) = 0;
    virtual int GetMinNodes() = 0;
    virtual bool IsWholeList() = 0;
    virtual bool IsSupprtOffsetEndTerminal() = 0;
    virtual int GetSupportFileNodeInfoMode() = 0;
    virtual int IsSupportTest(unsigned long long volumeStart) = 0;
    // Data runs the node carries; their count, or -1 with out untouched.
    virtual int GetClusersBuffer(CLUSER_SECTOR_INDEX*& out) = 0;
    // The volume start the structure implies, or a negative value.
    virtual long long GetPartitionOffset() = 0;

protected:
    ~IDRFileNode() override = default;
};

}  // namespace NORV
