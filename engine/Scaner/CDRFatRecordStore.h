// Files the entries a FAT32 or exFAT fast scan finds into the device's data
// manager as one folder tree under the volume's file-system record: folders
// are found again by their first cluster, entries whose folder is not known
// yet wait in "Dir <cluster>" placeholders inside one unnamed folder, and a
// placeholder becomes the real folder when that folder's entry arrives.
//
// One thread drives a store at a time (the scan thread, or the filter thread
// under its group's locks), so it holds no lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

class IDRDataManager;

// "No id" for data-manager ids, folder maps and clusters.
inline constexpr unsigned long long kFatStoreNone = ~0ULL;

// How the volume's file-system record (type 9) is made and filed.
struct tagFatVolumeRecord {
    // A new record, not filed yet; null when it cannot be made.
    std::function<CDRRefPtr<IDRFileInfo>()> make;
    // Files it; its id, or -1.
    std::function<long long(IDRFileInfo&)> file;
    // "DeskTop" and "RecycleBin" folders under it when it is not the store's first record.
    bool systemFolders = false;
};

// The record of a folder known by its first cluster, not filed: type 3,
// its position and index that cluster.
CDRRefPtr<IDRFileInfo> MakeFatFolderRecord(unsigned long long firstCluster, unsigned long long sizeBytes,
                                           const char* name);

// The record of a volume's root folder, not filed: type 3, named "Root", its
// position and index the root cluster, its size that of the folder's chain.
CDRRefPtr<IDRFileInfo> MakeFatRootRecord(unsigned long long rootCluster, unsigned long long sizeBytes,
                                         unsigned long long rootItemId);

// How an entry that a carved block already filed is filed again.
enum class eFatRefiling {
    ShareStored,         // a copy that shares the stored record's information
    ShareOrTakeOverOwn,  // that, or the record's own information indexed by its cluster
};

class CDRFatRecordStore {
public:
    // Called for every file (not folder) the store files with progress.
    using FileFiled = std::function<void(IDRFileInfo& record)>;

    // rootCluster: the first cluster of the volume's root folder.
    CDRFatRecordStore(IDRDataManager* manager, unsigned long long rootCluster, tagFatVolumeRecord volume,
                      eFatRefiling refiling);

    // The data id of the folder that starts at `cluster` (the volume's root
    // cluster is the file-system record), or kFatStoreNone.
    unsigned long long GetFolderDataId(unsigned long long cluster);
    void SetFolderDataId(unsigned long long cluster, unsigned long long id);
    void SetFolderFileInfo(unsigned long long cluster, IDRFileInfo* record);

    // The file-system record with one reference for the caller, made and
    // filed on first use; null when it cannot be made.
    IDRFileInfo* GetFileSystemFileInfo();
    void SetFileSystemFileInfo(IDRFileInfo* record);
    long long GetFileSystemIndex() const { return static_cast<long long>(m_rootItemId); }
    void SetFileSystemIndex(long long id) { m_rootItemId = static_cast<unsigned long long>(id); }
    // Makes sure the file-system record is filed.
    void InsertRootItem();

    // Files one entry: own is its first cluster, parent its folder's.
    // onFile, when given, is told about a file before it is filed.
    void InsertFileInfo(IDRFileInfo* record, unsigned long long own, unsigned long long parent,
                        const FileFiled& onFile);

    // Files `record` under the folder with data id `parent`; its new id or -1.
    long long InsertUnder(unsigned long long parent, IDRFileInfo* record);

    // Whether the entries of the folder that starts at `cluster` were filed
    // (walked, or its directory block taken): a block of it found again adds nothing.
    void SetFolderRead(unsigned long long cluster) { m_readFolders.insert(cluster); }
    bool IsFolderRead(unsigned long long cluster) const { return m_readFolders.count(cluster) != 0; }
    // A folder filed by name or as a placeholder whose own entries were not.
    struct tagUnreadFolder {
        unsigned long long cluster;
        bool deleted;
    };
    // Those folders, by first cluster; the root is never among them.
    std::vector<tagUnreadFolder> UnreadFolders() const;

    // Forgets every folder (and the held file-system record); ids stay.
    void ClearOther();

    unsigned long long RootCluster() const { return m_rootCluster; }
    unsigned long long UnknownFolderId() const { return m_unknownFolderId; }
    IDRDataManager* DataManager() const { return m_manager; }

private:
    using Record = CDRRefPtr<IDRFileInfo>;

    unsigned long long InsertUnknownNameTmpFolder(unsigned long long cluster);
    unsigned long long InsertUnknownNameFolder();
    void InsertNamedFolder(int type, const char* name);
    // The parent id an entry of folder `parent` goes under, or kFatStoreNone.
    unsigned long long ParentIdFor(unsigned long long parent);
    Record RecordToFile(IDRFileInfo* record, unsigned long long own);
    void FileFolder(IDRFileInfo& record, unsigned long long own, unsigned long long parent,
                    unsigned long long parentId);
    void TakeOver(IDRFileInfo& record, IDRFileInfo& placeholder, unsigned long long parentId);
    void FileAsCopy(IDRFileInfo& record, IDRFileInfo& first, unsigned long long parentId);

    IDRDataManager* m_manager;  // held by the driver
    tagFatVolumeRecord m_volume;
    eFatRefiling m_refiling;
    unsigned long long m_rootCluster;
    unsigned long long m_rootItemId = kFatStoreNone;
    unsigned long long m_unknownFolderId = kFatStoreNone;
    Record m_rootRecord;
    std::unordered_map<unsigned long long, unsigned long long> m_folderIdByCluster;
    std::unordered_map<unsigned long long, Record> m_folderRecordByCluster;
    std::unordered_set<unsigned long long> m_readFolders;
};

}  // namespace NORV
