// What the exFAT and FAT32 fast scans share beyond every volume's fast scan:
// the volume's sector size, the record store that files their entries under
// one volume record, the checks a carved node passes before either looks at
// it, and the driver operations that only hand these out.
#pragma once

#include "Scaner/CDRFatRecordStore.h"
#include "Scaner/CDRVolumeFastScan.h"

namespace NORV {

class IDRFileParser;

class CDRFatFamilyFastScan : public CDRVolumeFastScan {
public:
    ~CDRFatFamilyFastScan() override;

    void InsertListFileInfo(FILE_NODE_INFO** entries, int count) override;
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;

    long long GetFileSystemIndex() override;
    void SetFileSystemIndex(long long index) override;
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

protected:
    // systemFolders and refiling as the record store takes them.
    CDRFatFamilyFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task, bool systemFolders,
                         eFatRefiling refiling);

    // The boot sector's own length, which the volume's range spans.
    unsigned long long VolumeLengthSectors() const override = 0;
    // The volume's file-system record, not filed yet.
    virtual CDRRefPtr<IDRFileInfo> BuildVolumeRecord() = 0;
    // Progress for each file the store files from carved blocks; none by default.
    virtual CDRFatRecordStore::FileFiled FiledProgress();

    // The node as a file parser when it is a node-type parser inside the volume, else null.
    IDRFileParser* ParserNodeInVolume(IDRFileNode* node);
    // Whether the node starts a cluster of the data area inside the volume;
    // its sector less the data area's first in dataSectors.
    bool IsAtDataCluster(IDRFileNode* node, unsigned long long& dataSectors) const;
    unsigned long long SectorsPerCluster() const;

    int m_bytesPerSector = 512;
    CDRFatRecordStore m_store;
    bool m_rebuildReady = false;
};

}  // namespace NORV
