// The product adapter: the one engine object behind the scan driver. It owns
// the device task, the scanner of the device being scanned, one task slot per
// task kind and the icon caches, and borrows the user interface's result
// views from the last scan record. It has no lock of its own: the user
// interface starts one task of a kind at a time and reads the views only
// after the task has ended.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Core/FileRightsScope.h"
#include "Device/CDRDeviceInUse.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "ProductAdapter/CDRAdapterDeviceManager.h"
#include "ProductAdapter/CDRIconCaches.h"
#include "ProductAdapter/IDRProductAdapter.h"

struct tagRecoverProgessInfo;

namespace NORV {

class IDRDataManager;
class IDRFileInfo;
class IDRDeviceManager;
class IDRFileSystem;
class IDRInformation;
class IDRScanner;
class CDRRebuildData;
struct tagScanRecord;

// What the recovery keeps between its start and its end.
struct tagAdapterRecoverState {
    unsigned long long counters[4] = {0, 0, 0, 0};
    // How far the run is: in files; a one-file run counts its file's bytes
    // and one unit more for its judgement, so its bar moves while it copies.
    std::atomic<unsigned long long> unitsLeft{0};
    std::atomic<unsigned long long> unitsTotal{0};
    std::atomic<bool> countsBytes{false};
    std::wstring longPathFolder = L"Long Path";
    // Set by the recovery task's stop request; the writer reads it between
    // files and between blocks.
    std::atomic<bool> stopRequested{false};
    // Set while the recovery task is paused (the user is asked whether to
    // stop it); the writer waits at the same points until it is cleared.
    std::atomic<bool> pauseRequested{false};
    // The part the copy under way writes into (its folder's descriptor, its
    // name and the rights it was made with), so that a run left while one of
    // its calls hangs removes it: its own thread goes no further.
    struct tagPartUnderWay {
        int folderFd = -1;
        std::string name;
        std::optional<BaseCore::tagFileRights> rights;
    };
    std::mutex partLock;
    tagPartUnderWay part;
};

class CDRProductAdapter final : public IDRProductAdapter, public CDRReference {
public:
    // Starts the device task over the manager (its one reference is taken);
    // throws when there is none.
    explicit CDRProductAdapter(IDRDeviceManager* manager = CreateDeviceManager());
    ~CDRProductAdapter() override;

    // "IDRReferenceInterface", "IDRUnknownInterface", "IDRProductAdapterInterface".
    void* GetInterface(const char* name) override;

    int InitDataRecovery() override;
    IDRTaskCtrl* StartTask(void* para, int len, NORV_TASK_ID id) override;
    IDRTaskCtrl* GetTask(NORV_TASK_ID id) override;
    void StopTask(NORV_TASK_ID id) override;
    void LeaveTask(NORV_TASK_ID id) override;
    int InsertListItem(E_ITEM_TYPE type, long long size, char* text, IListCtrl* list,
                       tagLISTNOINFOPARAM* para) override;
    void ReleaseTask(NORV_TASK_ID id) override;
    void TimeOutTask(NORV_TASK_ID id) override;
    void* GetIconFromIndex(int code, void*& qtIcon, char* name) override;
    bool SetQIconFromIndex(int code, void* icon, char* name, bool replace) override;
    bool SetClearQtIconFunc(bool (*clear)(void*), bool force) override;
    void DeleteAllChildItem(void* item, ITreeCtrl* tree) override;
    int DeleteTreeItem(void* item, ITreeCtrl* tree, bool deleteItem, void* record) override;
    int InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views) override;
    int GetFileInfoPara(void* rowData, unsigned long long& id, void*& item, tagCALLFUNCTIONPARA para,
                        tagTreeListInfo views) override;
    int PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& data, int& kind,
                          int& length, void* stop, void* context) override;
    IDRFileInfo* GetFileInfo(unsigned long long id) override;
    int ReadFileBuf(unsigned long long id, unsigned char* buffer, unsigned long long bufferBytes,
                    unsigned long long from, unsigned long long to) override;
    int FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id) override;
    int GetStdFileInfo(void* item, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views) override;
    void SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting) override;
    unsigned long long GetNeedRenameFiles() override;
    unsigned long long GetRenameCompletedFiles() override;
    void SetFragmentConfig(CONFIG_FRAGMENT_REBUILD config) override;
    bool IsSavePathValid(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views,
                         tagPathValidInfo& info) override;
    // 1 (and same = 1) when the folder's file system lies on what the scan
    // reads (the scanned volume's range, or the whole device for results read
    // back from a record), as the kernel tells it, or has the scanned volume's
    // identifiers; also when either cannot be traced. kind: the folder's
    // file-system code, unchanged when no listed disk holds it.
    int IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views, int& same,
                                  long long& kind) override;
    int CheckDriveOnOffLine(ITreeCtrl* tree) override;
    int GetDeviceMediaType(IListCtrl* list, int row) override;
    void SetOfflineDriveCallBack(unsigned int (*callback)()) override;
    bool IsDeviceRemovable(IListCtrl* list, int row) override;
    int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info) override;
    int SetDeviceOfflineRetry(int retries, unsigned long long waitMilliseconds) override;
    IDRDevice* GetDeviceFromIndex(int index, bool logical) override;
    IDRFileStream* GetStream(unsigned long long id) override;
    eSourceLoss ScannedSourceKnownLoss() override;
    int ExportResult(ITreeCtrl* tree, const char* path) override;
    int ImportScanRst(ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree, ITreeCtrl* deletedTree, const char* path,
                      bool (*goOn)(void*), void* context) override;
    int ImportScanRstInto(const tagScanRecordDrive& drive, ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree,
                          ITreeCtrl* deletedTree, const char* path, bool (*goOn)(void*), void* context) override;
    void GetBitLockerInfo(int index, tagDiskPartitionInfo* info) override;
    void ClearScan() override;
    int GetProgressInfo(tagProgessInfo& info) override;
    int GetRecoverProgress(unsigned long long& total, unsigned long long& left) override;
    // The partition search's progress; the first call after it has ended
    // releases it. 0, or -1 without a search.
    int GetScanPartitionProgressInfo(tagProgessInfo& info);

    int AddRef() override;
    int Release() override;
    int GetCount() override;
    void Free() override;

    // The current scan.
    void InitDataMgr();
    // One reference for the caller, or null.
    IDRScanner* GetCurScanner();
    IDRFileSystem* GetScanFileSystem();
    // Borrowed from the scanned file system; null without one.
    IDRInformation* GetScanPartitionInformation();
    // Appends the row of lost partition `index` of the device to the partition list.
    bool GetScanPartitionInfo(IDRDevice* device, int index);

    // Recovery of the ticked items of a tree (or rows of the list), or of
    // the single file given alone, into dest: 0; 0 without views; -1 for
    // missing input, or when dest cannot be used or lies on the scanned
    // drive (nothing is written then, and every ticked file is counted as
    // not written).
    long long RecoverFile(tagCALLFUNCTIONPARA sel, tagTreeListInfo* views, void* item, const char* dest,
                          tagRecoverProgessInfo* progress, const char* text2,
                          std::optional<unsigned long long> singleFile = std::nullopt);
    // The file system of the record's volume (the scanned one for files
    // carved outside any found volume), one reference; or null.
    IDRFileSystem* GetFileSystem(IDRFileInfo* record);
    // The record of a tree item's file, one reference; or null.
    IDRFileInfo* GetFdtFileInfo(void* itemData, E_TREE_TYPE tree, tagTreeListInfo views);
    // Preview type of a file type by its class; -1 without a scan.
    long long GetPreViewType(unsigned long long typeId);

    // Result trees. The rebuild task passes itself for the scan it waits
    // for, its progress and its forced exit.
    void RebuildFiles(CDRRebuildData* rebuildTask = nullptr);
    void* InsertData2Tree(IDRDataManager* dm, unsigned long long id, void* parent);
    // view: the record is listed again where it lies on the volume (the
    // recycle bin's former folders); it is then counted only there
    // (DRTreeItemData.h) and not filed in the file-type tree again.
    void* InsertTreeItem(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view = false);
    void* InsertDeletedTreeItem(void* pathParent, IDRFileInfo* record, ITreeCtrl* pathTree, bool view = false);
    void* GetDeletedItem(void* pathItem, ITreeCtrl* pathTree);
    void* InsertFileTypeTreeItem(void* pathParent, IDRFileInfo* record, ITreeCtrl* pathTree);
    void* GetFileTypeItem(std::string extension);
    bool GetFileClassItem(unsigned long long fileClass, tagFileTypeSetting& setting);
    static std::string GetFileInfoExtName(IDRFileInfo* record, std::string& extension);
    static unsigned long long GetFileInfoType(IDRFileInfo* record);
    int AddAllRecycleBinTreeItems(ITreeCtrl* pathTree);
    int AddAllDeskTopTreeItems(ITreeCtrl* pathTree);
    // The desktop folder of a volume (its first child item): the files of
    // every user's "Desktop" folder below "Users" and below the recycle bin's
    // "Users". 0, or -1 when an item of the volume lacks its record.
    int AddRootDeskTopTreeItems(ITreeCtrl* pathTree, void* volume);
    int AddUserDeskTopTreeItems(ITreeCtrl* tree, void* users, void* desktop);
    // The child named exactly "Desktop", or null.
    void* GetDeskTopItem(ITreeCtrl* tree, void* folder);
    void CopyTreeChildDesktop(void* source, void* target, ITreeCtrl* tree);
    // A folder item, or a file link at the head of the parent's file list.
    void* InsertTreeItemDesktop(void* parent, IDRFileInfo* record, ITreeCtrl* tree);

    // Marks the classes of a ticked category (0 to 6) in the rebuild's
    // file-type manager; a flagged class gets no format folders.
    void SetFileTypeFilter(E_TYPE_ITEM_INDEX category, bool flag, char* label);

    // Image index of a file record's list row, by id or for a record in hand.
    long long GetIconFileInfo(unsigned long long id);
    long long GetIconOfRecord(IDRFileInfo* record) { return m_icons.ImageIndexOf(record); }

    // State read by the tasks.
    tagTreeListInfo GetViews() const;
    // The tree of a type (1 path, 2 deleted files, 3 file type), or null.
    ITreeCtrl* GetTree(int treeType) const;
    unsigned int GetScanMode() const { return m_scanMode; }
    bool IsCleared() const { return m_cleared.load(); }
    unsigned int GetSupportRename() const { return m_supportRename.load(); }

    // Renaming of carved files: the rename task's walk over the path tree,
    // one folder (and its sub-folders), one file.
    void RenameDeepFiles();
    void RenameFolderFiles(void* folder, bool recurse);
    void RenameDeepFile(IDRFileInfo* record);
    void AddRenameCompleted() { ++m_renamedCount; }
    tagAdapterRecoverState& GetRecoverState() { return m_recoverState; }
    CDRAdapterDeviceManager& GetDeviceTask() { return *m_deviceTask; }
    IDRDeviceManager* GetDeviceManager();

    static constexpr int m_iNomalIcon = -1;
    static constexpr int m_iFolderIcon = -1;
    static constexpr int m_iDriveIcon = -1;

private:
    // Slots in the order of the kinds: scan, rebuild, recovery, rename, search,
    // filter search, kind 5, folder listing, kind 8, partition search.
    static constexpr int kTaskSlots = 10;
    static int SlotOf(NORV_TASK_ID id);

    IDRTaskCtrl* StoreTask(int slot, IDRTaskCtrl* task);
    void ReleaseSlot(int slot);
    void ReleaseScanner();
    IDRTaskCtrl* StartScan(void* para, int len);
    IDRTaskCtrl* StartScanPartition(void* para, int len);
    IDRTaskCtrl* StartHookedKind(NORV_TASK_ID id, void* para, int len);
    // found: the index is one of the device's partition search, not of its table.
    IDRFileSystem* CreatePartitionFileSystem(IDRDevice* device, uint32_t partitionIndex, bool found);
    // After ReleaseScanner: the device's scanner becomes the current one and
    // its descriptor is held until the scanner is released; false when the
    // device does not open again or has no scanner.
    bool TakeScannerOf(IDRDevice* device);
    // Ends the tasks that call back into the adapter before it goes.
    void EndAdapterTasks();
    // How the scanned drive or volume, the volume the file lies in, or the
    // file's own record changed since the scan; empty when none did.
    std::string SourceChangeOf(IDRFileInfo* record);
    // The file system a file's data reads through: its own volume's, else
    // the scanned drive's.
    CDRRefPtr<IDRFileSystem> ReadingFileSystem(IDRFileInfo* record);
    // Why the disk a file lies on reads nothing (None while it answers):
    // through the file's own volume, else the scanned drive.
    eSourceLoss RecordSourceLoss(IDRFileInfo* record);
    // The current scan's file-type manager, or null.
    CDRRefPtr<IDRFileTypeMgr> GetScanFileTypeMgr();
    // The record of a list row's file (not a folder), one reference; or null.
    IDRFileInfo* GetRowFileRecord(int row, tagCALLFUNCTIONPARA para, const tagTreeListInfo& views);

    // Saved scan records: the attached device the record describes (one
    // reference), and the filing of its files and the filling of the trees.
    IDRDevice* FindRecordedDevice(const tagScanRecord& record);
    // The record at path, read whole and checked; false, logged, when it is
    // not a sound record or holds no file.
    static bool ReadScanRecordFile(const char* path, tagScanRecord& record);
    int FillFromRecord(const tagScanRecord& record, IDRDevice* device, ITreeCtrl* pathTree, ITreeCtrl* fileTypeTree,
                       ITreeCtrl* deletedTree, bool (*goOn)(void*), void* context, const char* path);

    // Result trees.
    bool WaitForScanEnd(CDRRebuildData* rebuildTask);
    // Fills the three trees from the record rootId of the store down, then adds
    // the recycle-bin and desktop folders and the subtree counts.
    void FillResultTrees(IDRDataManager* data, unsigned long long rootId, CDRRebuildData* rebuildTask);
    void* InsertFolderWithFiles(IDRDataManager* dm, unsigned long long id, void* parent);
    // A volume's desktop and recycle-bin folders that hold no file, below
    // them either, go: listed they would be written as empty folders.
    void RemoveEmptyGatheredFolders(ITreeCtrl* pathTree);
    bool IsGatheredFolder(ITreeCtrl* pathTree, void* item);
    // A file-system root below the top that, its empty gathered folders
    // gone, lists no file below it goes too, with its empty folders: the
    // root of carved files is filed before carving starts, and a scan that
    // carves nothing leaves it empty; a volume without files holds nothing
    // to recover.
    void RemoveEmptyRoots(ITreeCtrl* pathTree);
    void* InsertFolderItem(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view);
    void* InsertFileLink(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view);
    // Whether any folder from item down lists a file, views included.
    static bool ListsAnyFile(ITreeCtrl* pathTree, void* item);
    bool IsRecycledEntryFolder(ITreeCtrl* tree, void* item);
    void RememberFolderText(ITreeCtrl* tree, void* item, const std::string& text);
    void* InsertMirror(void* pathItem, void* parentMirror, ITreeCtrl* pathTree);
    void* InsertGroupFolder(void* parent, const std::string& text, unsigned long long fileClass);
    void FileInserted();
    CDRRefPtr<IDRFileInfo> RecordOfItem(ITreeCtrl* tree, void* item);

    CDRRefPtr<CDRAdapterDeviceManager> m_deviceTask;
    std::array<CDRRefPtr<IDRTaskCtrl>, kTaskSlots> m_tasks;
    IDRScanner* m_pScanner = nullptr;  // one reference, given back through the scanner services
    // The scanned device's descriptor, held while its scan and results are read.
    std::unique_ptr<CDRDeviceInUse> m_deviceInUse;
    CDRRefPtr<IDRFileTypeMgr> m_rebuildFileTypeMgr;
    ITreeCtrl* m_pFileTypeTree = nullptr;
    ITreeCtrl* m_pDeletedTree = nullptr;
    ITreeCtrl* m_pPathTree = nullptr;
    IListCtrl* m_pList = nullptr;
    IListCtrl* m_pPartitionList = nullptr;
    int m_partitionDeviceIndex = -1;
    std::atomic<bool> m_cleared{false};
    unsigned int m_scanMode = 0;
    // The store record the path tree starts from: 0 after a scan, the first
    // filed record after an import.
    unsigned long long m_resultRootId = 0;
    // The partition the results are of, as a saved record names it.
    tagScanRecordPartition m_scannedPartition;
    std::atomic<unsigned int> m_supportRename{1};
    std::atomic<unsigned long long> m_needRenameCount{0};
    std::atomic<unsigned long long> m_renamedCount{0};
    tagAdapterRecoverState m_recoverState;
    CDRIconCaches m_icons;
    // The last folder files were listed in and whether its files count as
    // recycled entries: a folder's text is read once, not once per file.
    ITreeCtrl* m_recycleTestTree = nullptr;
    void* m_recycleTestItem = nullptr;
    bool m_recycleTestResult = false;
    // Progress of the rebuild running on the rebuild task's thread.
    CDRTaskCtrl* m_rebuildTask = nullptr;
    unsigned long long m_rebuildLeft = 0;
};

// Replaces in a UTF-8 name each character a file name may not hold by "~";
// the number replaced.
unsigned int CheckFileName(std::string& name);

}  // namespace NORV
