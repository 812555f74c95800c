// The space manager of an APFS container: which blocks are allocated, one
// bit per block in per-chunk bitmaps.
#pragma once

#include <cstdint>

#include "APFS/ApfsContainerTypes.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRApfsCheckPoint;
class IDRApfsContainer;

class IDRApfsSpaceManager : public IDRUnknown {
public:
    // One reference for the caller, or null.
    virtual IDRApfsContainer* GetApfsContainer() = 0;
    virtual void SetApfsContainer(IDRApfsContainer* container) = 0;
    // Copies the kept space manager; false when there is none.
    virtual bool GetSpaceManPhy(apfs_spaceman_phys& out) = 0;
    // Takes a space manager found elsewhere, unless one is held already.
    virtual void SetSpaceManPhy(apfs_spaceman_phys* object) = 0;
    virtual void SetApfsCheckPoint(IDRApfsCheckPoint* checkPoint) = 0;
    // One reference for the caller, or null.
    virtual IDRApfsCheckPoint* GetApfsCheckPoint() = 0;
    // A block whose bitmap cannot be read counts as free.
    virtual bool IsBlockFree(int64_t block) = 0;
    // Bitmap bytes from the byte holding the bit of the block at
    // byteOffset / block size: the number copied, -1 on failure.
    virtual int64_t GetBitMap(uint64_t byteOffset, uint8_t* out, int length) = 0;
    // Allocates the copy: its length in bytes, -1 on failure.
    virtual int CreateSpaceManPhy() = 0;
    virtual void FreeSpaceManPhy() = 0;
    virtual bool IsBlockInIP(int64_t block) = 0;
    // Reads nothing: 0 when the block lies in the internal pool, else -1.
    virtual int GetBitMapFromIP(int64_t block, uint8_t* out, int length, int64_t& next) = 0;
    virtual void InitData() = 0;

protected:
    ~IDRApfsSpaceManager() override = default;
};

// A space manager (count 1) of container, without checkpoint reader or copy.
extern "C" IDRApfsSpaceManager* CreateApfsSpaceManager(IDRApfsContainer* container);

}  // namespace NORV
