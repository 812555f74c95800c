// The fast scan of an NTFS volume. StartScan reads every MFT record through
// one sector stream and makes a file record of each valid one, deleted ones
// included (collecting the log file's record images on the way); Rebuild
// files them into the data manager as a folder tree under the volume's root
// item. A volume rebuilt from carved records gets its records through
// InsertParserNode and InsertListFileInfo instead. EndRebuild ends the
// driver's work. The driver only reads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/CDRNtfsCarvedIntake.h"
#include "Scaner/CDRNtfsFolderTree.h"
#include "Scaner/CDRNtfsLogPass.h"
#include "Scaner/CDRNtfsMftExtents.h"
#include "Scaner/CDRNtfsRecordTable.h"
#include "Scaner/CDRVolumeFastScan.h"

namespace NORV {

class CDRNtfsRecordReader;

class CDRNtfsFastScan : public CDRVolumeFastScan {
public:
    // What the driver is doing.
    enum ePhase : int {
        kPhaseNone = 0,
        kPhaseMftStarting = 1,
        kPhaseMftRecords = 2,
        kPhaseCarvedRecords = 3,
        kPhaseLogPages = 4,
        kPhaseRebuilding = 5,
    };
    static constexpr unsigned kBpbBytes = 80;

    CDRNtfsFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRNtfsFastScan() override;

    // 0 when the MFT pass ran to its end; -1 when the MFT cannot be opened,
    // the geometry is unusable, memory runs out or there is no scan task.
    int StartScan() override;
    int Rebuild() override;
    int EndRebuild() override;
    bool IsReady() override;
    bool IsComplete() override;
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;
    unsigned long long GetMaxScanIndex() override;
    int SetMaxScanIndex(unsigned long long index) override;
    int InsertParserNode(IDRFileNode* node) override;
    void InsertListFileInfo(FILE_NODE_INFO** entries, int count) override;

    long long GetFileSystemIndex() override;
    void SetFileSystemIndex(long long index) override;
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

private:
    // The file system's sectors, in which positions count.
    unsigned long long SectorBytes() const override;
    // The MFT record size the boot parameters give, 1024 when unusable.
    static unsigned RecordBytesOf(const uint8_t* bpb);
    // The bodies of StartScan and Rebuild, whose failures stop there.
    int RunMftPass();
    int RunRebuild();
    bool OpenMft();
    // The device bytes the volume can hold: its length, cut to the device's.
    uint64_t VolumeLimitBytes();
    bool InitRebuild();
    bool ReadSlot(uint64_t index, std::vector<unsigned char>& buffer);
    // `buffer` holds the record fixed up, `raw` as it lies on the disk.
    bool ScanSlot(CDRNtfsRecordReader& reader, uint64_t index, std::vector<unsigned char>& buffer,
                  const std::vector<unsigned char>& raw);
    bool CollectLogPages(const std::vector<unsigned char>& record, uint64_t sizeBytes);
    CDRRefPtr<IDRFileInfo> MakeRootRecord();
    void ClearRebuild();
    void ClearOther();

    uint8_t m_bpb[kBpbBytes] = {};
    uint64_t m_bytesPerSector = 512;   // the file system's sectors, in which positions count
    uint64_t m_sectorsPerCluster = 8;  // of those sectors
    int m_volumeSectorBytes = 512;     // the volume's own sectors, which update sequences guard
    unsigned m_recordBytes = 1024;
    CDRRefPtr<IDRFileStream> m_mftStream;
    CDRNtfsMftExtents m_extents;
    CDRNtfsRecordTable m_table;
    CDRNtfsFolderTree m_tree;
    CDRNtfsLogPass m_logPass;
    CDRNtfsCarvedIntake m_intake;
    int m_phase = kPhaseNone;
    bool m_scanDone = false;
    bool m_rebuilt = false;
    bool m_complete = false;
};

}  // namespace NORV
