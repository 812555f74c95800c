// What the exFAT and FAT32 fast scans share: the volume's sector size, the
// record store that files their entries under one volume record, the driver
// mode, the checks a carved node passes before either looks at it, and the
// driver operations that only hand these out.
#pragma once

#include <cstdint>
#include <vector>

#include "Scaner/CDRFastScan.h"
#include "Scaner/CDRFatRecordStore.h"

namespace NORV {

class IDRFileParser;

class CDRFatFamilyFastScan : public CDRFastScan {
public:
    ~CDRFatFamilyFastScan() override;

    void InsertListFileInfo(FILE_NODE_INFO** entries, int count) override;
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;

    long long GetFileSystemIndex() override;
    void SetFileSystemIndex(long long index) override;
    IDRFileStream* GetFileNodeStream(IDRFileNode* node) override;
    IDRShareMemory* ReadBuffer(unsigned long long offset, int length, ENUM_FS_DRV_READ_WAY way) override;
    // From the volume's start sector over VolumeLengthSectors(), in bytes.
    int GetStartEnd(unsigned long long& start, unsigned long long& end) override;
    int GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end) override;
    eFileSystemDrvMode GetFileSystemMode() override;
    void SetFileSystemMode(eFileSystemDrvMode mode) override;
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

protected:
    // systemFolders and refiling as the record store takes them.
    CDRFatFamilyFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task, bool systemFolders,
                         eFatRefiling refiling);

    virtual unsigned long long VolumeLengthSectors() const = 0;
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
    // The volume record, its description holding `image` found at `imagePosition` of the boot sector.
    CDRRefPtr<IDRFileInfo> MakeFatVolumeRecord(const char* fallbackName, uint16_t imagePosition,
                                               const std::vector<uint8_t>& image);

    int m_bytesPerSector = 512;
    CDRFatRecordStore m_store;
    eFileSystemDrvMode m_mode = kFileSystemDrvModeNone;
    bool m_rebuildReady = false;
};

}  // namespace NORV
