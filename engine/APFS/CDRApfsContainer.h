// An APFS container (Apple File System Reference): the superblock handed in,
// replaced by the newest valid copy of the checkpoint descriptor area; the
// object map, walked once; the space manager; and, per volume slot, the
// volume superblocks found through the object map.
//
// A superblock copy is a candidate only when it is well formed (magic, type,
// block size a power of two in 4096 .. 65536), carries its own Fletcher-64
// checksum (a torn write must not win), its areas fit in the device and its
// object-map block is an object map. The highest transaction id wins; on
// equal ids the one met first stays.
//
// Once attached to its device the container only borrows the device (the
// device holds it); callers hold the device while they use the container.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "APFS/CDRApfsOwnerLink.h"
#include "APFS/IDRApfsBTree.h"
#include "APFS/IDRApfsContainer.h"
#include "APFS/IDRApfsSpaceManager.h"
#include "ApfsSuperblockView.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Device/IDRDevice.h"

namespace NORV {

class CDRApfsContainer : public IDRApfsContainer, public CDRReference {
public:
    explicit CDRApfsContainer(IDRDevice* device);
    ~CDRApfsContainer() override;

    void* GetInterface(const char* name) override;
    bool GetNxSuperBlock(apfs_nx_superblock& out) override;
    void GetNxSuperBlockPhyObj(apfs_obj_phys& out) override;
    void SetNxSuperBlock(apfs_nx_superblock* superblock) override;
    int GetBlockSize() override;
    int ReadBlock(int64_t block, uint8_t* buffer, int length) override;
    IDRDevice* GetDevice() override { return m_device.Share(); }
    void SetApfsSpaceManager(IDRApfsSpaceManager* spaceManager) override;
    IDRApfsSpaceManager* GetApfsSpaceManager() override;
    int SetSuperBlock(int index, apfs_uuid_fs record) override;
    uint64_t GetFsStartOffset() override { return m_startOffset; }
    void SetStartOffset(uint64_t offsetBytes) override { m_startOffset = offsetBytes; }
    uint64_t GetDeviceSize() override { return m_deviceSize; }
    void SetDeviceSize(uint64_t sizeBytes) override { m_deviceSize = sizeBytes; }
    IDRApfsBTree* GetMapTree() override;
    void SetMapTree(IDRApfsBTree* tree) override;
    int64_t GetVolSuperBlockAddr(int index) override;
    void InitVolSuperBlockUUID() override;
    int64_t GetFSOffsetFromUUID(int index, const char* uuid) override;

    // The superblock choice over a contiguous descriptor area; the kept
    // superblock counts as met first, valid when keptTrusted and its object
    // map is one.
    void InitNxSuperBlock(bool keptTrusted);
    // The choice through the checkpoint reader, for a descriptor area that
    // is not contiguous.
    void InitNxSuperBlockCheckPoint();
    // Takes a superblock block read from the device (whole block) and runs
    // the choice; false when it is not a well-formed superblock whose areas
    // fit in the device.
    bool TakeSuperblockBlock(ByteSpan block);
    // Whether a superblock's areas lie inside the device range from the start offset.
    bool FitsDevice(const CApfsSuperblockView& superblock) const;
    // Blocks of the container: nx_block_count, cut to the device.
    uint64_t GetBlockCount();
    bool IsInitialised() const { return m_initialised; }
    // The known volumes of slot index, in order.
    const std::vector<apfs_uuid_fs>& GetVolumes(int index) const;
    // Called once the device holds the container.
    void AttachedTo(IDRDevice* device);

private:
    // A candidate from the descriptor area: taken when well formed, sealed,
    // inside the device, with an object map, and newer than the kept one.
    void OfferCandidate(ByteSpan block, std::vector<uint8_t>& spare, bool& keptValid, bool subtypeCounts);
    // Whether the block at the superblock's nx_omap_oid is an object map.
    bool OmapBlockIsMap(const CApfsSuperblockView& superblock, std::vector<uint8_t>& spare, bool subtypeCounts);
    ByteSpan Kept() const { return ByteSpan(m_superblock.data(), m_superblock.size()); }

    std::array<uint8_t, kApfsNxSuperblockBytes> m_superblock{};
    CDRRefPtr<IDRApfsBTree> m_mapTree;
    CDRRefPtr<IDRApfsSpaceManager> m_spaceManager;
    CDRApfsOwnerLink<IDRDevice> m_device;
    bool m_initialised = false;
    uint64_t m_startOffset = 0;
    uint64_t m_deviceSize = 0;
    std::array<std::vector<apfs_uuid_fs>, kApfsMaxVolumes> m_volumes;
};

}  // namespace NORV
