// The fast scan of one exFAT volume: walks its folder tree from the root
// cluster, depth first, into the device's data manager under one
// file-system record for the volume, live and deleted entry sets alike,
// with a two-bit mark per cluster as loop guard and progress. While the
// carving phase runs, directory blocks found in raw sectors add the folders
// the walk did not map; carved table and up-case blocks are only compared
// with the volume's layout.
#pragma once

#include <cstdint>
#include <vector>

#include "Scaner/CDRExfatScanMarks.h"
#include "Scaner/CDRFatFamilyFastScan.h"

namespace NORV {

class CDRExfatFastScan : public CDRFatFamilyFastScan {
public:
    CDRExfatFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRExfatFastScan() override;

    // The walk; 0 after it, -1 without an engine task or a root record.
    int StartScan() override;
    // Forgets the folder maps.
    int EndRebuild() override;
    // -1 refused; 2 a table or up-case block where the volume has it; for a
    // directory block 0 or 1 when its folder is mapped, else 4 once filed.
    int InsertParserNode(IDRFileNode* node) override;
    // A block at the start of a cluster of the data area.
    bool IsFileNodeMine(IDRFileNode* node) override;

    // Clusters numbered below this are the volume's (0 before the walk).
    unsigned long long FatEntryCount() const { return m_fatEntryCount; }
    const CDRExfatScanMarks& Marks() const { return m_marks; }

private:
    void InitRebuild();
    void InsertFdtFileNode(IDRFileNode& node);
    // The cluster holding a device byte offset, kFatStoreNone before the data area.
    unsigned long long ClusterOfPosition(unsigned long long position) const;
    unsigned long long VolumeLengthSectors() const override;
    CDRRefPtr<IDRFileInfo> BuildVolumeRecord() override;

    std::vector<uint8_t> m_bootParams;  // indexed by boot-sector offset, bytes 64 to 109 set
    unsigned long long m_fatEntryCount = 0;
    CDRExfatScanMarks m_marks;
};

}  // namespace NORV
