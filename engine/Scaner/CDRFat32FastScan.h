// The fast scan of one FAT32 volume: walks its folder tree from the root
// cluster (deleted entries included) into the device's data manager, under
// one file-system record for the volume. While the carving phase runs,
// directory blocks found in raw sectors add the folders the walk did not
// reach, and allocation-table blocks find or confirm where the tables lie.
// A volume rebuilt from carved structures never runs the walk: it gets its
// entries from the blocks and reads its root folder once at the end, with
// the folders below it that no block reached.
#pragma once

#include <cstdint>
#include <vector>

#include "Scaner/CDRFat32FatLocator.h"
#include "Scaner/CDRFatFamilyFastScan.h"

namespace NORV {

class CDRTaskCtrl;

class CDRFat32FastScan : public CDRFatFamilyFastScan {
public:
    CDRFat32FastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRFat32FastScan() override;

    // The walk; 0 after it, -1 without an engine task or a root record.
    int StartScan() override;
    // Reads the root folder when the walk never ran, descending only into
    // folders no carved block filed, then forgets the folder maps.
    int EndRebuild() override;
    // -1 refused; for a directory block 5 (its folder is known), 4 or 0; for
    // a table block what the table check answers.
    int InsertParserNode(IDRFileNode* node) override;
    // A directory block in a whole cluster of the data area past cluster 2.
    bool IsFileNodeMine(IDRFileNode* node) override;
    // A mode of 127 or less trusts the boot parameters' table length.
    void SetFileSystemMode(eFileSystemDrvMode mode) override;

    int FatConfirmState() const { return m_fats.ConfirmState(); }

private:
    void InitRebuild();
    // The walk's total: the volume's used clusters; each live file found counts its clusters down.
    void StartProgress(CDRTaskCtrl& task);
    void CountDown(CDRTaskCtrl& task, IDRFileInfo& record);
    void ReadRoot();
    void InsertFdtFileNode(IDRFileNode& node);
    unsigned long long VolumeLengthSectors() const override;
    CDRRefPtr<IDRFileInfo> BuildVolumeRecord() override;
    // Each file filed from a carved block counts as found.
    CDRFatRecordStore::FileFiled FiledProgress() override;

    CDRFat32FatLocator m_fats;
    bool m_scanDone = false;
    unsigned long long m_clusterBytes = 0;
    unsigned long long m_leftClusters = 0;  // the walk's thread alone
};

}  // namespace NORV
