// The fast scan of one APFS volume (Apple File System Reference: object maps,
// file-system trees, inodes, extents, sibling links). From the volume
// superblock it sets up two tree walkers over the container, the volume's
// object map and its file-system tree, and walks both; each file-system leaf
// the walk reaches is filed into the data manager (CDRApfsLeafFiler). Carved
// B-tree nodes of the volume arrive later through InsertParserNode; leaves
// the object map no longer reaches are filed at the end, marked deleted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "APFS/IDRApfsBTree.h"
#include "APFS/IDRApfsContainer.h"
#include "Common/CDRRefPtr.h"
#include "Scaner/CDRApfsLeafFiler.h"
#include "Scaner/CDRApfsRecordFiler.h"
#include "Scaner/CDRVolumeFastScan.h"

namespace NORV {

class IDRDevice;

class CDRApfsFastScan : public CDRVolumeFastScan {
public:
    // The superblock bytes the volume's file system keeps.
    static constexpr size_t kSuperblockBytes = 984;

    // Sets up both trees at once.
    CDRApfsFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRApfsFastScan() override;

    // The walker's leaf callback: files leaf `id` of the file-system tree.
    static int64_t NotifyBTreeNode(void* driver, int64_t id, bool walked);

    // Same type and geometry, at least as long, and the same volume
    // superblock (checksum and object id).
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;
    // Walks the object map, then the file-system tree: 0, or -1 when either
    // tree cannot be set up.
    int StartScan() override;
    // Files the leaves still waiting and ends the driver's intake.
    int EndRebuild() override;
    unsigned long long GetMaxScanIndex() override;
    int SetMaxScanIndex(unsigned long long unit) override;
    // 1 a node the tree did not know yet, 0 taken, -1 refused.
    int InsertParserNode(IDRFileNode* node) override;
    bool IsComplete() override { return m_complete; }
    void InsertListFileInfo(FILE_NODE_INFO** entries, int count) override;

    long long GetFileSystemIndex() override { return m_rootItemId; }
    void SetFileSystemIndex(long long index) override { m_rootItemId = index; }
    // Made and filed on the first request; null without a file system.
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

private:
    using Superblock = std::array<uint8_t, kSuperblockBytes>;

    // The file system's sectors; 0, so that the volume has no range, when it
    // reports none.
    unsigned long long SectorBytes() const override;
    Superblock ReadSuperblock() const;
    // True when both trees exist.
    bool InitTree();
    void InitOmapTree(IDRDevice& device, IDRApfsContainer& container, uint64_t omapAddress);
    void InitFsTree(IDRDevice& device, IDRApfsContainer& container, uint64_t rootTreeOid);
    // The container of this volume: the one at its start, else any.
    CDRRefPtr<IDRApfsContainer> FindContainer(IDRDevice& device);
    void SetProgressCount();
    int ProcNotify(int64_t id);
    // The tree lets go of a leaf for good.
    void FinishNode(int64_t id);
    // A leaf whose object-map entry is gone or marked deleted.
    bool IsLeafDeleted(int64_t id);
    void InsertWaitNodeInfo(IDRApfsBTreeNode& node);
    void FileWaitingNodes();
    void FileUnconfirmedNodes();
    int InsertTreeNode(IDRFileNode& fileNode);
    int InsertObjMapNode(IDRFileNode& fileNode);
    uint64_t RootItemId();
    // Progress of a file filed, on the scan's task.
    void ReportFile(IDRFileInfo& file);
    // The volume's block: what file sizes round up to.
    uint64_t BlockBytes() const;

    CDRRefPtr<IDRApfsBTree> m_omapTree;
    CDRRefPtr<IDRApfsBTree> m_fsTree;
    int64_t m_omapRootAddress = -1;
    CDRRefPtr<IDRFileInfo> m_rootRecord;
    long long m_rootItemId = -1;
    uint64_t m_recordCount = 0;
    bool m_scanned = false;
    bool m_complete = false;
    CDRApfsRecordFiler m_records;
    CDRApfsLeafFiler m_leaves;
    std::vector<CDRRefPtr<IDRApfsBTreeNode>> m_unconfirmedNodes;
};

}  // namespace NORV
