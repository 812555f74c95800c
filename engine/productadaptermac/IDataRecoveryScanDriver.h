// The one object through which the pages drive the engine: drive list, scan
// and partition-search starts, task control, search, listing, recovery and
// file access. Operations in table order.
#pragma once

#include <pthread.h>

#include <chrono>

#include "ProductAdapter/DRExchangeRecords.h"

// Task kinds as the pages name them.
enum E_THREAD_TYPE : int {
    kThreadScan = 1,
    kThreadNone = 2,
    kThreadRecover = 3,
    kThreadFindPartition = 4,
    kThreadListing = 5,  // the latest folder listing or search
    kThreadRename = 6,
};

// Requested: 1 and 5 resume, 2 stop, 3 and 6 force exit, 4 pause.
// Reported: 0 not running, 1 running, 3 forced exit, 4 paused.
enum E_THREAD_STATE : int {
    kThreadStateNotRunning = 0,
    kThreadStateRunning = 1,
    kThreadStateStop = 2,
    kThreadStateForceExit = 3,
    kThreadStatePause = 4,
    kThreadStateResume = 5,
    kThreadStateExit = 6,
};

// Scan mode of the chosen scene: 0 deleted files, removable disk and recycle
// bin; 1 formatted partition; 2 deep scan; 3 lost partition.
enum E_CHOOSE_BUTTON_INDEX : int {
    kChooseDeleted = 0,
    kChooseFormatted = 1,
    kChooseDeep = 2,
    kChooseLostPartition = 3,
};

struct FORMATRECOVERYATTR;

class IDataRecoveryScanDriver {
public:
    // Reads bytes from `from` to `to` (exclusive) of the file into buffer,
    // which holds bufferLength bytes. The number of bytes read, or -1 for a
    // file without a stream, to < from, a range longer than the buffer or
    // than the result can count, or past the file's end.
    virtual int ReadFileBuf(tagSTD_FILEINFO info, unsigned char* buffer, unsigned long long bufferLength,
                            unsigned long long from, unsigned long long to) = 0;
    // Lists the partitions the scan mode admits; 0, or -1 when the device task
    // cannot be started. The callback is asked between waits; false cancels.
    virtual int GetDrives(IListCtrl* list, bool (*goOn)(void*), void* context) = 0;
    virtual int GetProgressInfo(tagProgessInfo& info) = 0;
    // The read record of the chosen device's handle; -1 without a device.
    virtual int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info) = 0;
    virtual int GetRecoverProgress(unsigned long long& total, unsigned long long& left) = 0;
    // 0, or -1 without such a task.
    virtual int SetTaskState(E_THREAD_STATE state, E_THREAD_TYPE kind) = 0;
    virtual int GetTaskState(E_THREAD_TYPE kind) const = 0;
    // Waits until the task of a kind no longer runs (GetTaskState reads 0)
    // or `until` passed; whether it ended. Woken by the engine's ends, not a poll.
    virtual bool WaitTaskEnd(E_THREAD_TYPE kind, std::chrono::steady_clock::time_point until) = 0;
    // Why the latest run of the kind (a scan, a partition search) lost its
    // source (eSourceLossCause): its disk stopped answering, went or shrank,
    // or its image was cut while it was read; kSourceLossNone when it did
    // not. Kept with the run, also once the driver let go of the drive.
    virtual uint64_t GetRunSourceLoss(E_THREAD_TYPE kind) = 0;
    // Lets the task of a kind go without waiting for it: its thread is stuck
    // in a device call that was left (Common/CDRDeviceCall.h). The kind has
    // no task afterwards.
    virtual void LeaveTask(E_THREAD_TYPE kind) = 0;
    // The thread the task of a kind runs on, by which its device calls are
    // kept (Common/CDRDeviceCall.h); false without one.
    virtual bool GetTaskThread(E_THREAD_TYPE kind, pthread_t& thread) = 0;
    virtual void DeleteAllListItems(IListCtrl* list, int unused, E_LIST_TYPE type) = 0;
    virtual void DeleteAllTreeItem(ITreeCtrl* tree) = 0;
    virtual int DeleteTreeItem(void* item, ITreeCtrl* tree, int deleteItem) = 0;
    virtual int UpdateFunctionStep(unsigned char step, unsigned char sub, IListCtrl* list, IListCtrl* second,
                                   ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree) = 0;
    virtual int SetParaBeforeFormat(unsigned char, unsigned char, FORMATRECOVERYATTR*) = 0;
    virtual int InitInstance() = 0;
    virtual int ExitInstance() = 0;
    virtual void OnChooseButton(E_CHOOSE_BUTTON_INDEX mode) = 0;
    // The starts of tasks: false (or -1) when the engine took no task, so the
    // task of an earlier start, if any, is still the one its kind reports.
    virtual bool StartScan(tagTreeListInfo views, unsigned int value) = 0;
    virtual int CheckDriveOnOffLine(ITreeCtrl* tree) = 0;
    virtual bool StartRecover(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                              tagTreeListInfo* views) = 0;
    // The same recovery task over one file record alone (the preview's
    // copy), written into the folder itself.
    virtual bool StartRecoverFile(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                                  tagTreeListInfo* views, const tagSTD_FILEINFO& file) = 0;
    virtual bool StartFindPartition(tagTreeListInfo* views) = 0;
    virtual int StartShowTreeChild(void* item, E_TREE_TYPE type, tagTreeListInfo views, int rowLayout) = 0;
    virtual int StartFindFile(const tagFINDFILES_PARA_EX& para, void* item, const char* path, ITreeCtrl* tree,
                              IListCtrl* list, int rowLayout) = 0;
    virtual int StartFindFileNew(const tagFINDFILES_PARA_NEW& para, void* item, const char* path, ITreeCtrl* tree,
                                 IListCtrl* list, int rowLayout) = 0;
    virtual void GetDiskPartitionInfo(void* rowData, tagDiskPartitionInfo* info, bool found) = 0;
    virtual bool IsSavePathValid(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views,
                                 tagPathValidInfo& info) = 0;
    virtual int IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views, int& same,
                                          long long& kind) = 0;
    virtual void SetFragmentConfig(CONFIG_FRAGMENT_REBUILD config) = 0;
    virtual int GetDiskInfo(IListCtrl* list, int row, E_CHOOSE_BUTTON_INDEX mode, tagSCAN_DISK_INFORMATION* info) = 0;
    virtual void SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting) = 0;
    virtual unsigned long long GetNeedRenameFiles() = 0;
    virtual unsigned long long GetRenameCompletedFiles() = 0;
    virtual bool StartRenameFiles(ITreeCtrl* tree) = 0;
    virtual int GetFilesOfFolder(ITreeCtrl* tree, void* item) = 0;
    virtual int ExportResult(ITreeCtrl* tree, const char* path) = 0;
    virtual int ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree, const char* path,
                              bool (*goOn)(void*), void* context) = 0;
    virtual void GetBitLockerInfo(int index, tagDiskPartitionInfo* info) = 0;
    // The file's read stream with one reference (FreeStream), or null.
    virtual void* GetStream(tagSTD_FILEINFO info) = 0;
    virtual void FreeStream(void* stream) = 0;
    // As the first ReadFileBuf, over a stream from GetStream.
    virtual int ReadFileBuf(void* stream, unsigned char* buffer, unsigned long long bufferLength,
                            unsigned long long from, unsigned long long to) = 0;
    virtual void ClearScanPara() = 0;
    // The mode block of a scan, allocated with new[]; left alone for modes above 2.
    virtual int SetScanPara(unsigned int value, unsigned char*& block, int& length) = 0;

protected:
    virtual ~IDataRecoveryScanDriver() = default;
};

extern "C" {
// The process-wide driver, made by the first call.
IDataRecoveryScanDriver* GetScanDrive();
void DelScanDrive(void* driver);
}
