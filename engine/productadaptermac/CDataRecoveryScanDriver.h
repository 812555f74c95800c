// The scan driver: keeps only the choices of the current workflow (scan
// mode, device and partition, the latest listing task) and forwards the rest
// to the product adapter, building the parameter records of the tasks it
// starts. It has no lock: the pages call it on their interface thread, but
// for GetDrives, OnChooseButton and UpdateFunctionStep(0, 1), which the drive
// refresh calls on its own thread and which touch only the scan mode.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "ProductAdapter/IDRProductAdapter.h"
#include "productadaptermac/CDRRunSources.h"
#include "productadaptermac/DRDriveSlots.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace NORV {
class CDRAdapterDeviceManager;
}

class CDataRecoveryScanDriver final : public IDataRecoveryScanDriver {
public:
    // Takes the adapter's one reference; a null adapter makes a driver whose
    // operations answer their failure values.
    explicit CDataRecoveryScanDriver(NORV::IDRProductAdapter* adapter);
    ~CDataRecoveryScanDriver() override;
    CDataRecoveryScanDriver(const CDataRecoveryScanDriver&) = delete;
    CDataRecoveryScanDriver& operator=(const CDataRecoveryScanDriver&) = delete;

    // The process-wide driver: made on the first call over a new adapter.
    static CDataRecoveryScanDriver* CreateInstance();
    static void DeleteInstance();
    // The instance's adapter for the facade's plain functions, borrowed, or null.
    static NORV::IDRProductAdapter* InstanceAdapter();
    // The process-wide driver when one was made, else null.
    static CDataRecoveryScanDriver* Instance();

    int ReadFileBuf(tagSTD_FILEINFO info, unsigned char* buffer, unsigned long long bufferLength,
                    unsigned long long from, unsigned long long to) override;
    int GetDrives(IListCtrl* list, bool (*goOn)(void*), void* context) override;
    int GetProgressInfo(tagProgessInfo& info) override;
    int GetRecoverProgress(unsigned long long& total, unsigned long long& left) override;
    int SetTaskState(E_THREAD_STATE state, E_THREAD_TYPE kind) override;
    int GetTaskState(E_THREAD_TYPE kind) const override;
    bool WaitTaskEnd(E_THREAD_TYPE kind, std::chrono::steady_clock::time_point until) override;
    uint64_t GetRunSourceLoss(E_THREAD_TYPE kind) override;
    void LeaveTask(E_THREAD_TYPE kind) override;
    bool GetTaskThread(E_THREAD_TYPE kind, pthread_t& thread) override;
    void DeleteAllListItems(IListCtrl* list, int unused, E_LIST_TYPE type) override;
    void DeleteAllTreeItem(ITreeCtrl* tree) override;
    int DeleteTreeItem(void* item, ITreeCtrl* tree, int deleteItem) override;
    int UpdateFunctionStep(unsigned char step, unsigned char sub, IListCtrl* list, IListCtrl* second,
                           ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree) override;
    int SetParaBeforeFormat(unsigned char, unsigned char, FORMATRECOVERYATTR*) override { return 0; }
    int InitInstance() override;
    int ExitInstance() override;
    void OnChooseButton(E_CHOOSE_BUTTON_INDEX mode) override { m_scanMode = mode; }
    bool StartScan(tagTreeListInfo views, unsigned int value) override;
    int CheckDriveOnOffLine(ITreeCtrl* tree) override;
    bool StartRecover(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                      tagTreeListInfo* views) override;
    bool StartRecoverFile(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                          tagTreeListInfo* views, const tagSTD_FILEINFO& file) override;
    bool StartFindPartition(tagTreeListInfo* views) override;
    int StartShowTreeChild(void* item, E_TREE_TYPE type, tagTreeListInfo views, int rowLayout) override;
    int StartFindFile(const tagFINDFILES_PARA_EX& para, void* item, const char* path, ITreeCtrl* tree, IListCtrl* list,
                      int rowLayout) override;
    int StartFindFileNew(const tagFINDFILES_PARA_NEW& para, void* item, const char* path, ITreeCtrl* tree,
                         IListCtrl* list, int rowLayout) override;
    void GetDiskPartitionInfo(void* rowData, tagDiskPartitionInfo* info, bool found) override;
    bool IsSavePathValid(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views,
                         tagPathValidInfo& info) override;
    int IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views, int& same,
                                  long long& kind) override;
    void SetFragmentConfig(CONFIG_FRAGMENT_REBUILD config) override;
    int GetDiskInfo(IListCtrl* list, int row, E_CHOOSE_BUTTON_INDEX mode, tagSCAN_DISK_INFORMATION* info) override;
    void SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting) override;
    unsigned long long GetNeedRenameFiles() override;
    unsigned long long GetRenameCompletedFiles() override;
    bool StartRenameFiles(ITreeCtrl* tree) override;
    int GetFilesOfFolder(ITreeCtrl* tree, void* item) override;
    int ExportResult(ITreeCtrl* tree, const char* path) override;
    int ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree, const char* path,
                      bool (*goOn)(void*), void* context) override;
    void GetBitLockerInfo(int index, tagDiskPartitionInfo* info) override;
    void* GetStream(tagSTD_FILEINFO info) override;
    void FreeStream(void* stream) override;
    int ReadFileBuf(void* stream, unsigned char* buffer, unsigned long long bufferLength, unsigned long long from,
                    unsigned long long to) override;
    void ClearScanPara() override {}
    int SetScanPara(unsigned int value, unsigned char*& block, int& length) override;

    // Reached by the plain facade functions through the singleton; each
    // forwards to the adapter operation of the same name.
    int GetFileInfoPara(void* rowData, unsigned long long& id, void*& item, tagCALLFUNCTIONPARA para,
                        tagTreeListInfo views);
    int PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& data, int& kind,
                          int& length, void* stop, void* context);
    int InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views);
    int FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id);
    int GetStdFileInfo(void* item, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views);
    bool SetClearQtIconFunc(bool (*clear)(void*), bool force);
    bool SetQIconFromIndex(int code, void* icon, char* name, bool replace);
    void* GetIconFromIndex(int code, void*& qtIcon, char* name);
    // One reference for the caller, or null.
    NORV::IDRFileInfo* GetFileInfo(unsigned long long id);
    // The listed drive of a row key's device slot (the logical device by its
    // index), one reference for the caller; null when it is gone.
    NORV::IDRDevice* GetDeviceFromIndex(int index, bool logical);

    // Device information 0 (media type) and 4 (removable flag) of a drive row's device; 0 when missing.
    int GetDeviceMediaType(IListCtrl* list, int row);
    int IsDeviceRemovable(IListCtrl* list, int row);
    // The first row whose partition holds the folder (whole disks are not
    // asked), or -1 when no listed partition can be told to hold it.
    int GetDriveRowOfPath(IListCtrl* list, const char* path);
    // The engine's file-system code of a partition the search found (7 NTFS,
    // 12 FAT32, 253 exFAT, 687 APFS, ...); -1 when it cannot be read. The
    // formatted scan's question answers FAT32 as 11: the two tables differ.
    int GetFoundPartitionFileSystem(void* rowData);
    // Whether the saved scan record at path was made of the row's drive: its
    // disk and partition (eScanRecordDiskAnswer).
    int GetScanRecordDisk(IListCtrl* list, int row, const char* path);
    // The drive the next ImportScanRst, and only that one, loads a record
    // into, kept by the row's drive key once its list is gone; a row that
    // names no drive (or no list) leaves the import to find the record's disk
    // itself. False then.
    bool ChooseRecordDrive(IListCtrl* list, int row);
    // What the row's disk is (device id 32: its image file, or "dev MAJ:MIN"),
    // terminated; -1 when it is unknown or does not fit.
    int GetDriveNode(IListCtrl* list, int row, char* text, int capacity);
    // The node the user knows the row's disk by (device id 34: "/dev/sdb",
    // "/dev/loop7", its image file), terminated; -1 when unknown or too long.
    int GetDriveNodeName(IListCtrl* list, int row, char* text, int capacity);
    // What the row's medium is (device id 33, diskarb::MediumIdentity),
    // terminated; -1 when it is unknown or does not fit.
    int GetDriveIdentity(IListCtrl* list, int row, char* text, int capacity);
    // Whether the row's node still holds the medium it was listed with (DRListedMedium.h).
    bool IsDriveMediumThere(IListCtrl* list, int row);
    bool WasDriveListedUnanswered(IListCtrl* list, int row);
    void SetOfflineDriveCallBack(unsigned int (*callback)());
    int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info) override;
    int SetDeviceOfflineRetry(int retries, unsigned long long waitMilliseconds);
    // A drive listing is under way: the engine offers no device until it ends.
    bool IsDriveListingPending();
    // Lists the current device's whole-disk entries (types 255 and 2048); -1 without a device.
    int GetScanPartitions(IListCtrl* list);

    NORV::IDRProductAdapter* GetAdapter() const { return m_adapter.Get(); }
    int GetScanMode() const { return m_scanMode.load(); }
    int GetPartitionIndex() const { return m_partitionIndex; }
    NORV::IDRDevice* GetCurrentDevice() const { return m_device.Get(); }
    int GetCurrentListingTask() const { return m_listingTask; }

private:
    // The recovery task's record of a start, without its counters.
    NORV::tagSTARTRECOVERPARA RecoverRecord(char* folder, tagCALLFUNCTIONPARA* flags, tagRecoverProgessInfo* progress,
                                            tagTreeListInfo* views);
    // Starts the recovery task over the record with its counters; whether it was taken.
    bool StartRecoverTask(NORV::tagSTARTRECOVERPARA& record, unsigned long long totalBytes,
                          unsigned long long largestBytes, unsigned int fileCount);
    // The device task when the adapter starts it; null otherwise.
    NORV::CDRRefPtr<NORV::CDRAdapterDeviceManager> StartDeviceTask();
    // The device task as it runs; null before the first listing.
    NORV::CDRRefPtr<NORV::CDRAdapterDeviceManager> DeviceTask();
    // The listed device the slot names, once a listing under way has ended; null when gone.
    NORV::CDRRefPtr<NORV::IDRDevice> DeviceOfSlot(int slot);
    // The device of a drive row's key; for a found partition, the device the search read.
    NORV::CDRRefPtr<NORV::IDRDevice> DeviceOfKey(uint64_t key, bool found);
    void WaitForDeviceTask(NORV::CDRAdapterDeviceManager& task, bool (*goOn)(void*), void* context);
    void ListDevicePartitions(IListCtrl* list, NORV::IDRDevice* device);
    // Resolves the selected row to its drive (found: a partition of the
    // search); false, with no device, when the row names no drive present.
    bool ChooseDrive(IListCtrl* list, bool found);
    void ForgetDevice();
    // The device of a drive row's key; null when missing.
    NORV::CDRRefPtr<NORV::IDRDevice> DeviceOfRow(IListCtrl* list, int row, uint64_t& key);
    // A text of the row's device store (id), terminated; -1 when unknown or too long.
    int DeviceTextOfRow(IListCtrl* list, int row, int id, char* text, int capacity);
    // The drive a record is asked about for a listed row's key and start;
    // false when its disk or partition is gone. device holds drive.device.
    bool RecordDriveOfKey(uint64_t key, uint64_t startBytes, NORV::CDRRefPtr<NORV::IDRDevice>& device,
                          NORV::tagScanRecordDrive& drive);
    bool RecordDriveOfRow(IListCtrl* list, int row, NORV::CDRRefPtr<NORV::IDRDevice>& device,
                          NORV::tagScanRecordDrive& drive);
    long long DeviceInfoValue(IListCtrl* list, int row, int id);
    NORV::CDRRefPtr<NORV::IDRFileHandle> CurrentFileHandle();
    // The task reference StartTask hands out, kept as the current listing
    // task's id when a task came back; 0, or -1 when none did.
    int TakeListingTask(NORV::IDRTaskCtrl* task, int id);
    // A search's start path: the page's own, else the start folder's name;
    // empty for the top of the tree, which the folder listing leaves out too.
    std::string StartItemName(void* item, const char* path, ITreeCtrl* tree);
    void ResetWorkflow();
    // The task's state as GetTaskState reports it.
    int ReadTaskState(E_THREAD_TYPE kind) const;
    // 1 while the rebuild of a scan that was left (LeaveTask) runs, else 0.
    int LeftScanRebuilding() const;

    NORV::CDRRefPtr<NORV::IDRProductAdapter> m_adapter;
    NORV::CDRRefPtr<NORV::IDRDevice> m_device;
    NORV::CDRDriveSlots m_slots;
    // Asked as the state of a run is read, which leaves the driver as it was.
    mutable NORV::CDRRunSources m_runSources;
    std::atomic<int> m_scanMode{0};
    int m_partitionIndex = -1;
    int m_listingTask = NORV::kTaskShowTree;
    struct tagRecordRow {
        uint64_t key = 0;
        uint64_t startBytes = 0;
        bool chosen = false;
    };
    tagRecordRow m_recordRow;
    // Handed to every recovery as its second text; never set.
    std::string m_secondText;

    static CDataRecoveryScanDriver* m_instance;
    static std::mutex m_instanceLock;
};
