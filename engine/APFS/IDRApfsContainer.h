// An APFS container on one device range: its newest valid superblock, its
// object map, its space manager and the volume superblocks it names.
#pragma once

#include <cstdint>

#include "APFS/ApfsContainerTypes.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRApfsBTree;
class IDRApfsSpaceManager;
class IDRDevice;

class IDRApfsContainer : public IDRUnknown {
public:
    // Copies the kept superblock; always true.
    virtual bool GetNxSuperBlock(apfs_nx_superblock& out) = 0;
    virtual void GetNxSuperBlockPhyObj(apfs_obj_phys& out) = 0;
    // Takes a copy of a superblock and runs the superblock choice; null is ignored.
    virtual void SetNxSuperBlock(apfs_nx_superblock* superblock) = 0;
    // nx_block_size, 4096 when it is 0.
    virtual int GetBlockSize() = 0;
    // length bytes at block, counted from the container's start: what the
    // device read gives, -1 without a device or for an offset out of range.
    virtual int ReadBlock(int64_t block, uint8_t* buffer, int length) = 0;
    // One reference for the caller, or null.
    virtual IDRDevice* GetDevice() = 0;
    virtual void SetApfsSpaceManager(IDRApfsSpaceManager* spaceManager) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsSpaceManager* GetApfsSpaceManager() = 0;
    // Adds a known volume superblock to slot index: the new list length; 0
    // when its offset is listed, -1 when its UUID is listed or index > 99.
    virtual int SetSuperBlock(int index, apfs_uuid_fs record) = 0;
    virtual uint64_t GetFsStartOffset() = 0;
    virtual void SetStartOffset(uint64_t offsetBytes) = 0;
    virtual uint64_t GetDeviceSize() = 0;
    virtual void SetDeviceSize(uint64_t sizeBytes) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsBTree* GetMapTree() = 0;
    virtual void SetMapTree(IDRApfsBTree* tree) = 0;
    // Block of volume slot index's superblock, -1 when not found.
    virtual int64_t GetVolSuperBlockAddr(int index) = 0;
    virtual void InitVolSuperBlockUUID() = 0;
    // Device byte offset of the volume superblock with that 16-byte UUID,
    // searched from slot index on; -1 when none.
    virtual int64_t GetFSOffsetFromUUID(int index, const char* uuid) = 0;

protected:
    ~IDRApfsContainer() override = default;
};

extern "C" {
// An empty container (count 1) holding device.
IDRApfsContainer* CreateApfsContainer(IDRDevice* device);
// The container attached to device at that byte offset (-1: the one with the
// lowest start), one reference for the caller; null when none.
IDRApfsContainer* GetApfsContainer(IDRDevice* device, int64_t offsetBytes);
// The attached container whose blocks hold that device byte offset (of
// nested ones, the one that starts last), one reference for the caller; null
// when none does.
IDRApfsContainer* GetApfsContainerHolding(IDRDevice* device, uint64_t offsetBytes);
// Builds the container whose superblock lies at that byte offset and
// attaches it to device: 0, or -1 when there is none.
int InitApfsContainer(IDRDevice* device, uint64_t offsetBytes);
}

}  // namespace NORV
