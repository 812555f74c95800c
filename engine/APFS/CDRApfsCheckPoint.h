// The current checkpoint of an APFS container (Apple File System Reference:
// checkpoints): the blocks of its checkpoint-map, read when the reader is
// made, which resolve ephemeral object ids; and the superblock copies of the
// descriptor area. A contiguous area is addressed from nx_xp_desc_base, its
// current checkpoint wrapping past the area's end to its start; an area that
// is not contiguous is addressed through a checkpoint tree.
#pragma once

#include <cstdint>
#include <vector>

#include "APFS/CDRApfsOwnerLink.h"
#include "APFS/IDRApfsBTree.h"
#include "APFS/IDRApfsCheckPoint.h"
#include "APFS/IDRApfsContainer.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"

namespace NORV {

class CDRApfsCheckPoint : public IDRApfsCheckPoint, public CDRReference {
public:
    explicit CDRApfsCheckPoint(IDRApfsContainer* container);

    void* GetInterface(const char* name) override;
    IDRApfsContainer* GetApfsContainer() override { return m_container.Share(); }
    void SetApfsContainer(IDRApfsContainer* container) override;
    IDRApfsBTree* GetCheckPointTree() override;
    void SetCheckPointTree(IDRApfsBTree* tree) override;
    uint8_t* GetCheckPointMapBuffer(int i) override;
    int64_t GetCheckPointMapBlock(int i) override;
    int64_t GetCheckPointMapBlockFromTree(int i) override;
    void SetCheckPointMapBuffer(uint8_t* block, int i) override;
    bool GetSpaceManBlockAddrAndFsId(int64_t i, int64_t oid, int64_t& address, int64_t& fsOid) override;
    bool GetNxSuperBlockCP(int i, apfs_nx_superblock* out) override;
    uint64_t GetCheckPointMapBufferNum() override { return m_mapBlockCount; }
    void ClearBuffer() override;
    void Init() override;
    bool ReadCheckPointMappingRealBuffer(int i) override;
    void InitData() override {}

    // The space manager that owns this reader is owned by container: borrow it.
    void OwnedWith(IDRApfsContainer* container);
    void ForgetOwner(IDRApfsContainer* container);

private:
    bool IsMapIndex(int64_t i) const { return i >= 0 && static_cast<uint64_t>(i) < m_mapBlockCount; }
    int BlockBytes() const;

    CDRApfsOwnerLink<IDRApfsContainer> m_container;
    CDRRefPtr<IDRApfsBTree> m_tree;
    // One entry per map block; an empty entry is a block not read.
    std::vector<std::vector<uint8_t>> m_mapBuffers;
    // Contiguous: the first and last map block; otherwise one per descriptor index, -1 unknown.
    std::vector<int64_t> m_mapBlocks;
    int64_t m_descTreeRoot = -1;
    uint64_t m_descBase = 0;
    uint64_t m_dataBase = 0;
    uint64_t m_dataBlockCount = 0;
    int64_t m_descIndex = 0;
    int64_t m_dataIndex = 0;
    uint64_t m_mapBlockCount = 0;
    uint64_t m_descBlockCount = 0;
    bool m_notContiguous = false;
};

}  // namespace NORV
