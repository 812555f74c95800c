// The space manager of an APFS container (Apple File System Reference: space
// manager): found through the current checkpoint's map blocks or handed in,
// it answers block by block whether a block is free. Bit k of byte j of a
// chunk's bitmap block stands for block ci_addr + 8 j + k, set when the
// block is allocated. One chunk bitmap is cached, so blocks asked for in
// order cost one read per chunk; a block whose bitmap cannot be read counts
// as free.
#pragma once

#include <cstdint>
#include <vector>

#include "APFS/CDRApfsOwnerLink.h"
#include "APFS/IDRApfsCheckPoint.h"
#include "APFS/IDRApfsContainer.h"
#include "APFS/IDRApfsSpaceManager.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"

namespace NORV {

class CDRApfsSpaceManager : public IDRApfsSpaceManager, public CDRReference {
public:
    explicit CDRApfsSpaceManager(IDRApfsContainer* container) { m_container.Hold(container); }
    ~CDRApfsSpaceManager() override;

    void* GetInterface(const char* name) override;
    IDRApfsContainer* GetApfsContainer() override { return m_container.Share(); }
    void SetApfsContainer(IDRApfsContainer* container) override;
    bool GetSpaceManPhy(apfs_spaceman_phys& out) override;
    void SetSpaceManPhy(apfs_spaceman_phys* object) override;
    void SetApfsCheckPoint(IDRApfsCheckPoint* checkPoint) override;
    IDRApfsCheckPoint* GetApfsCheckPoint() override;
    bool IsBlockFree(int64_t block) override;
    int64_t GetBitMap(uint64_t byteOffset, uint8_t* out, int length) override;
    int CreateSpaceManPhy() override;
    void FreeSpaceManPhy() override { std::vector<uint8_t>().swap(m_copy); }
    bool IsBlockInIP(int64_t block) override;
    int GetBitMapFromIP(int64_t block, uint8_t* out, int length, int64_t& next) override;
    void InitData() override {}

    // container now holds this space manager: borrow it, and so does the checkpoint reader.
    void OwnedBy(IDRApfsContainer* container);
    void ForgetOwner(IDRApfsContainer* container);

private:
    // Reads the space manager through the checkpoint when none is held.
    bool EnsureCopy();
    // Bitmap bytes of the chunk holding block b, from b's byte on: how many
    // were copied, 0 when the chunk cannot be read; next is the first block
    // of the following chunk.
    int CopyChunkBits(uint64_t b, uint8_t* out, int length, uint64_t& next);

    CDRApfsOwnerLink<IDRApfsContainer> m_container;
    CDRRefPtr<IDRApfsCheckPoint> m_checkPoint;
    std::vector<uint8_t> m_copy;  // empty: none
    std::vector<uint8_t> m_cache;
    int m_cacheLength = 0;
    int64_t m_cacheFirst = 0;
    int64_t m_cacheEnd = 0;
    bool m_owned = false;
};

}  // namespace NORV
