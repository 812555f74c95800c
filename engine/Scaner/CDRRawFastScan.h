// The driver of a range without a recognised file system: a whole disk, a
// partition of unknown kind, or a gap between known volumes. There is no
// metadata to walk; it gives the carving loop the range's bounds and files
// the range's volume root record, under which its findings are shown.
#pragma once

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRVolumeFastScan.h"

namespace NORV {

class CDRRawFastScan : public CDRVolumeFastScan {
public:
    CDRRawFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRRawFastScan() override;

    int InsertParserNode(IDRFileNode* node) override;
    bool IsComplete() override;

    int EndRebuild() override;
    long long GetFileSystemIndex() override;
    void SetFileSystemIndex(long long index) override;
    // Made and filed on the first request; null without a file system.
    IDRFileInfo* GetFileSystemFileInfo() override;
    void SetFileSystemFileInfo(IDRFileInfo* record) override;

private:
    // The record filed under the file-system index, when it is still there.
    CDRRefPtr<IDRFileInfo> FindFiledRecord();
    CDRRefPtr<IDRFileInfo> MakeRecord();

    long long m_fileSystemIndex = -1;
    CDRRefPtr<IDRFileInfo> m_volumeRecord;
};

}  // namespace NORV
