// The driver of a range without a recognised file system: a whole disk, a
// partition of unknown kind, or a gap between known volumes. There is no
// metadata to walk; it gives the carving loop the range's bounds and files
// the range's volume root record, under which its findings are shown.
#pragma once

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRFastScan.h"

namespace NORV {

class CDRRawFastScan : public CDRFastScan {
public:
    CDRRawFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRRawFastScan() override;

    void* GetInterface(const char* name) override;
    int WriteParameter(const char* name, const void* data, int size) override;
    void* ReadParameter(const char* name, int* size) override;

    // Same type and geometry, and the other at least as long as this range.
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;
    int InsertParserNode(IDRFileNode* node) override;
    bool IsComplete() override;

    int EndRebuild() override;
    long long GetFileSystemIndex() override;
    void SetFileSystemIndex(long long index) override;
    IDRFileStream* GetFileNodeStream(IDRFileNode* node) override;
    IDRShareMemory* ReadBuffer(unsigned long long offset, int length, ENUM_FS_DRV_READ_WAY way) override;
    // The file system's sectors in device bytes; -1 (both 0) without a file
    // system or when the range does not fit in 64 bits.
    int GetStartEnd(unsigned long long& start, unsigned long long& end) override;
    int GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end) override;
    eFileSystemDrvMode GetFileSystemMode() override;
    void SetFileSystemMode(eFileSystemDrvMode mode) override;
    // Made and filed on the first request; null without a file system.
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

private:
    // The record filed under the file-system index, when it is still there.
    CDRRefPtr<IDRFileInfo> FindFiledRecord();
    CDRRefPtr<IDRFileInfo> MakeRecord();

    int m_sectorSize = 512;
    long long m_fileSystemIndex = -1;
    CDRRefPtr<IDRFileInfo> m_volumeRecord;
    eFileSystemDrvMode m_mode = kFileSystemDrvModeNone;
};

}  // namespace NORV
