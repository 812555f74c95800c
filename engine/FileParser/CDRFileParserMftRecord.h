// Finds NTFS file records (the tag "FILE" at offset 0) in raw sectors and
// turns each into one file or folder record: name, times, size, deleted
// state, its record number and its parent's. As a node it links with the
// records before and after it on the device into runs of consecutive
// records, from which the scan rebuilds a lost volume; the $MFT record also
// hands out its data runs.
#pragma once

#include <atomic>
#include <vector>

#include "FileParser/CDRStructureParser.h"
#include "FileSystemCommon/CDRMftRecord.h"

namespace NORV {

class CDRFileParserMftRecord : public CDRStructureParser {
public:
    // Bytes of GetCustomInfo.
    static constexpr int kCustomInfoBytes = 40;

    CDRFileParserMftRecord(unsigned long long startOffset, unsigned long long typeId, void* context,
                           GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserMftRecord() override;

    // 3 when the header names its record size, 1 when the parse must read
    // it, 0 for no file record.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;

    int GetNodeGroupType(IDRFileNode* previous) override;
    bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) override;
    // Bytes per cluster (u32), record size (u32), real size, record number,
    // parent record number, first data cluster (u64 each).
    void GetCustomInfo(void* out, int size) override;
    int GetClusersBuffer(CLUSER_SECTOR_INDEX*& out) override;
    int ClearBuffer() override;
    int GetBuffer(unsigned char*&) override { return -1; }
    int IsSupportTest(unsigned long long volumeStart) override;
    long long GetPartitionOffset() override;
    int GetMinNodes() override { return 1; }
    bool IsWholeList() override { return true; }
    bool IsSupprtOffsetEndTerminal() override { return true; }
    int GetSupportFileNodeInfoMode() override { return 5; }

    unsigned long long GetRecordSize() const { return m_nNodeDistance; }
    bool IsRecordSizeKnown() const { return m_recordSizeKnown; }

protected:
    unsigned long long GetReadUnit(int bytesPerSector) const override;

private:
    // The record's place in the window; false (status set) when the parse ends here.
    bool LocateRecord(IDRShareMemory& window, int sectorSize, unsigned char*& record);
    bool MakeRecord(CDRMftRecord& reader, int sectorSize);
    // Bytes of the record's data before its first cluster; false when they do not fit 64 bits.
    bool DataStartBytes(unsigned long long& bytes) const;

    bool m_recordSizeKnown = false;
    unsigned long long m_firstCluster = ~0ull;
    unsigned long long m_realSize = 0;
    uint32_t m_bytesPerCluster = 0;
    std::vector<CLUSER_SECTOR_INDEX> m_mftRuns;
    uint32_t m_mftRunCount = 0;
};

// Live MFT-record parsers.
extern std::atomic<long long> g_mftNode;

extern "C" IDRFileParser* CreateFileParserMftRecord(void* para);
extern "C" long long GetMftNodes();

}  // namespace NORV
