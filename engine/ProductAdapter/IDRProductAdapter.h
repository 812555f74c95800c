// The engine object behind the scan driver: starts and stops the engine's
// tasks, fills the result trees and lists, keeps the icon caches and answers
// the short questions of the user interface. Operations in table order.
#pragma once

#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "DataRecoveryCommon/IDRUnknown.h"
#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "Scaner/DRSourceLoss.h"

namespace NORV {

class IDRDevice;
class IDRFileInfo;
class IDRFileStream;

class IDRProductAdapter : public IDRUnknown {
public:
    // Icon caches, the file-type icon manager, the parser table and the rename
    // handlers; 0.
    virtual int InitDataRecovery() = 0;
    // The new task with one reference for the caller, or null when refused.
    virtual IDRTaskCtrl* StartTask(void* para, int len, NORV_TASK_ID id) = 0;
    // The current task of a kind with one reference for the caller, or null.
    virtual IDRTaskCtrl* GetTask(NORV_TASK_ID id) = 0;
    virtual void StopTask(NORV_TASK_ID id) = 0;
    // Asks the current task of a kind to exit and lets it go without ever
    // waiting for it, as its thread may never return from a device call.
    virtual void LeaveTask(NORV_TASK_ID id) = 0;
    // Appends a row without a file record; its index, or -1.
    virtual int InsertListItem(E_ITEM_TYPE type, long long size, char* text, IListCtrl* list,
                               tagLISTNOINFOPARAM* para) = 0;
    virtual void ReleaseTask(NORV_TASK_ID id) = 0;
    // Pauses the current task of a kind.
    virtual void TimeOutTask(NORV_TASK_ID id) = 0;
    virtual void* GetIconFromIndex(int code, void*& qtIcon, char* name) = 0;
    virtual bool SetQIconFromIndex(int code, void* icon, char* name, bool replace) = 0;
    virtual bool SetClearQtIconFunc(bool (*clear)(void*), bool force) = 0;
    virtual void DeleteAllChildItem(void* item, ITreeCtrl* tree) = 0;
    virtual int DeleteTreeItem(void* item, ITreeCtrl* tree, bool deleteItem, void* record) = 0;
    virtual int InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views) = 0;
    virtual int GetFileInfoPara(void* rowData, unsigned long long& id, void*& item, tagCALLFUNCTIONPARA para,
                                tagTreeListInfo views) = 0;
    // The preview data of a list row's file: data (an array the caller frees
    // with delete[]), its kind and length; 0, -1, or one of the kPreview
    // answers of DRPreviewText.h (source changed, data zeroed, source gone).
    virtual int PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& data,
                                  int& kind, int& length, void* stop, void* context) = 0;
    // The file record with data-manager id `id`, one reference for the caller.
    virtual IDRFileInfo* GetFileInfo(unsigned long long id) = 0;
    // Reads the bytes [from, to) of the file's best stream into the caller's
    // buffer of bufferBytes, at most that many; the number read, or -1 (no
    // stream, to below from, a range of 4 GiB or more or one the result
    // cannot count, a failed read).
    virtual int ReadFileBuf(unsigned long long id, unsigned char* buffer, unsigned long long bufferBytes,
                            unsigned long long from, unsigned long long to) = 0;
    virtual int FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id) = 0;
    virtual int GetStdFileInfo(void* item, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views) = 0;
    virtual void SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting) = 0;
    virtual unsigned long long GetNeedRenameFiles() = 0;
    virtual unsigned long long GetRenameCompletedFiles() = 0;
    virtual void SetFragmentConfig(CONFIG_FRAGMENT_REBUILD config) = 0;
    virtual bool IsSavePathValid(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views,
                                 tagPathValidInfo& info) = 0;
    virtual int IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views, int& same,
                                          long long& kind) = 0;
    virtual int CheckDriveOnOffLine(ITreeCtrl* tree) = 0;
    virtual int GetDeviceMediaType(IListCtrl* list, int row) = 0;
    virtual void SetOfflineDriveCallBack(unsigned int (*callback)()) = 0;
    virtual bool IsDeviceRemovable(IListCtrl* list, int row) = 0;
    virtual int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info) = 0;
    virtual int SetDeviceOfflineRetry(int retries, unsigned long long waitMilliseconds) = 0;
    // One reference for the caller, or null.
    virtual IDRDevice* GetDeviceFromIndex(int index, bool logical) = 0;
    // One reference for the caller, or null.
    virtual IDRFileStream* GetStream(unsigned long long id) = 0;
    // Why a read already found the scanned drive lost (None while it is
    // not): asked without reading it, so a drive that hangs holds no caller.
    virtual eSourceLoss ScannedSourceKnownLoss() = 0;
    virtual int ExportResult(ITreeCtrl* tree, const char* path) = 0;
    // Loads a saved scan record into the trees (eScanRecordImport of DRFacadeCalls.h).
    virtual int ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree, const char* path,
                              bool (*goOn)(void*), void* context) = 0;
    // ImportScanRst into the drive the user chose: a record made of another
    // drive is refused, so its files are never shown as the chosen drive's;
    // a drive whose node holds another medium is refused before the record is read.
    virtual int ImportScanRstInto(const tagScanRecordDrive& drive, ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree,
                                  ITreeCtrl* deletedTree, const char* path, bool (*goOn)(void*), void* context) = 0;
    virtual void GetBitLockerInfo(int index, tagDiskPartitionInfo* info) = 0;
    virtual void ClearScan() = 0;
    virtual int GetProgressInfo(tagProgessInfo& info) = 0;
    virtual int GetRecoverProgress(unsigned long long& total, unsigned long long& left) = 0;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual int GetCount() = 0;
    virtual void Free() = 0;

protected:
    ~IDRProductAdapter() override = default;
};

// The adapter with its one reference, or null with the failure recorded.
IDRProductAdapter* CreateProductAdapter();

}  // namespace NORV
