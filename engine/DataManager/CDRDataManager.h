// The per-device store of file records: node records in one array indexed by
// id, child ids in per-parent lists, removals from lists batched and applied
// on the next read of that parent.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/DRFileInfoAll.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

class CDRDataManager : public IDRDataManager, public CDRReference {
public:
    explicit CDRDataManager(IDRUnknown* device);
    ~CDRDataManager() override;

    void* GetInterface(const char* name) override;
    long long GetSectorFromOffset(long long id, long long offset) override;
    long long GetCluserFromOffset(long long id, long long offset) override;
    IDRFileSystem* GetFileSystem(long long id) override;
    IDRUnknown* GetDevice() override;
    IDRFileInfo* GetFileInfo(long long id) override;
    IDRFileInfo* GetChildFile(long long parent, long long previous) override;
    IDRFileInfo* GetChildFolder(long long parent, long long previous) override;
    long long GetChildFileCount(long long parent, bool recursive) override;
    long long GetChildFolderCount(long long parent, bool recursive) override;
    long long GetChildFileSize(long long parent, bool recursive) override;
    bool CopyChildrens(long long destination, long long source, bool deep) override;
    long long Insert(long long parent, IDRUnknown* record) override;
    long long Remove(long long id) override;
    long long GetItemCount() override;
    long long GetFileList(IDRUnknown** array, unsigned long long capacity, eDataManagerFileStat stat) override;
    bool LockData(bool lock) override;
    long long Modify(long long id, IDRUnknown* record, const char* text) override;
    long long ModifyNotify(long long id, IDRUnknown* record, ITEM_MODIFY_NOTIFY_MESSAGE& message) override;
    void SetNotifyCallBack(IDRUnknown* object, DataManagerNotifyCallBack callback) override;
    IDRFileTypeMgr* GetFileTypeMgr() override;
    void InitRawId(long long id) override;

private:
    // The children of one parent.
    struct tagFOLDER_CHILD_VEC {
        std::vector<long long> files;
        std::vector<long long> folders;
        // Children that moved away (id -> was a folder), dropped on the next read.
        std::unordered_map<long long, bool> pendingRemoval;
    };

    // A change to report once the lock has been left.
    struct tagNote {
        long long id;
        uint32_t mask;
    };
    using Notes = std::vector<tagNote>;

    DR_FILE_INFO_ALL* NodeLocked(long long id) const;
    // The parent's lists with its pending removals applied; null when it has none.
    tagFOLDER_CHILD_VEC* ChildrenLocked(long long parent);
    IDRFileInfo* GetChild(long long parent, long long previous, bool folder);
    // Copies of parent's lists; false when it has none.
    bool SnapshotChildren(long long parent, std::vector<long long>& files, std::vector<long long>& folders);
    // What one folder adds to a count or size; it also hands out the
    // folder's folder children.
    using OwnValue = std::function<long long(long long folder, std::vector<long long>& folders)>;
    // ownOf of parent, plus, when recursive, of every folder below it.
    long long SumOverFolders(long long parent, bool recursive, const OwnValue& ownOf);
    long long CountChildren(long long parent, bool recursive, bool folders);
    bool IsFolderOrRoot(long long id);
    bool CopyDeep(long long destination, long long source);
    // False for a file of size bytes larger than the volume it is filed in
    // (below parent).
    bool FitsVolumeLocked(unsigned long long size, long long parent) const;
    // The file-system root record that is id or holds it; null when none.
    CDRRefPtr<IDRFileInfo> RootAtOrAbove(long long id);
    long long InsertLocked(long long parent, IDRFileInfo& record, Notes& notes);
    bool ModifyLocked(long long id, IDRFileInfo& updated, Notes& notes);
    void MoveItem(long long oldParent, long long newParent, long long id, bool isFolder);
    // Carved files go under raw root / class / extension folders, made on
    // first use.
    long long GetRawParentLocked(IDRFileInfo& record, Notes& notes);
    void InitFileTypeLocked(tagFileTypeSetting& setting, Notes& notes);
    long long InitFileFormatLocked(long long classFolder, const std::string& extension, Notes& notes);
    void InitRawIdLocked(long long id, Notes& notes);
    long long SectorOf(long long id, long long offset, CDRRefPtr<IDRFileSystem>& fileSystem);
    void Notify(const Notes& notes);

    CDRRefPtr<IDRUnknown> m_device;
    std::vector<DR_FILE_INFO_ALL*> m_nodes;
    IDRUnknown* m_notifyObject = nullptr;  // one reference handed over by the caller
    DataManagerNotifyCallBack m_notifyCallBack = nullptr;
    std::unordered_map<long long, tagFOLDER_CHILD_VEC> m_children;
    unsigned long long m_fetchCursor = 0;
    void* m_pDataLock;
    CDRRefPtr<IDRFileTypeMgr> m_fileTypeMgr;
    long long m_rawRootId = -1;
};

}  // namespace NORV
