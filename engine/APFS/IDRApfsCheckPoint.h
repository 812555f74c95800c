// The current checkpoint of an APFS container: its map blocks, which tell
// where ephemeral objects such as the space manager lie, and the superblock
// copies of the checkpoint descriptor area.
#pragma once

#include <cstdint>

#include "APFS/ApfsContainerTypes.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRApfsBTree;
class IDRApfsContainer;

class IDRApfsCheckPoint : public IDRUnknown {
public:
    // One reference for the caller, or null.
    virtual IDRApfsContainer* GetApfsContainer() = 0;
    virtual void SetApfsContainer(IDRApfsContainer* container) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsBTree* GetCheckPointTree() = 0;
    // Maps descriptor-area indexes and ephemeral ids to blocks when the area
    // is not contiguous.
    virtual void SetCheckPointTree(IDRApfsBTree* tree) = 0;
    // Map block i's bytes (borrowed), or null.
    virtual uint8_t* GetCheckPointMapBuffer(int i) = 0;
    // Block of map block i, -1 when unknown.
    virtual int64_t GetCheckPointMapBlock(int i) = 0;
    virtual int64_t GetCheckPointMapBlockFromTree(int i) = 0;
    virtual void SetCheckPointMapBuffer(uint8_t* block, int i) = 0;
    // Looks an ephemeral id up in map block i.
    virtual bool GetSpaceManBlockAddrAndFsId(int64_t i, int64_t oid, int64_t& address, int64_t& fsOid) = 0;
    // The superblock copy in descriptor-area block i, when it is one.
    virtual bool GetNxSuperBlockCP(int i, apfs_nx_superblock* out) = 0;
    virtual uint64_t GetCheckPointMapBufferNum() = 0;
    virtual void ClearBuffer() = 0;
    virtual void Init() = 0;
    virtual bool ReadCheckPointMappingRealBuffer(int i) = 0;
    virtual void InitData() = 0;

protected:
    ~IDRApfsCheckPoint() override = default;
};

// A reader (count 1) of container's current checkpoint, read at once.
extern "C" IDRApfsCheckPoint* CreateApfsCheckPoint(IDRApfsContainer* container);

}  // namespace NORV
