// Files the records of one APFS volume into the device's data manager:
// folders and files under the folders of their parent inodes, an
// unnamed folder and "Dir %llu" placeholders for parents not seen yet, and
// copies of records filed a second time.
//
// Every record it makes or is handed stays findable by its inode number until
// Clear(): extents and hard links read after their file's inode still reach
// the file, whatever leaf they come from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemApfs.h"

namespace NORV {

class CDRApfsRecordFiler {
public:
    // A record of the volume held by inode number, with its extents and the
    // entries of its further hard-link names, which take the same extents.
    struct tagHeldRecord {
        CDRRefPtr<IDRFileInfo> record;
        std::vector<tagBTreeNodeFileBlocksEx> extents;
        bool extentsChanged = false;
        std::vector<CDRRefPtr<IDRFileInfo>> linkCopies;
    };
    // Told of every file filed (for the scan's progress).
    using FileFiled = std::function<void(IDRFileInfo& file)>;
    // The id of the volume's root item, filed on first use; kDRNoId when it
    // cannot be.
    using RootItem = std::function<uint64_t()>;

    // The inode numbers of the root folder's parent and of the root folder:
    // both stand for the volume's root item.
    static constexpr uint64_t kRootParentInode = 1;
    static constexpr uint64_t kRootInode = 2;

    CDRApfsRecordFiler(IDRDataManager* dataManager, RootItem rootItem, FileFiled fileFiled);

    // The data-manager id of the folder of an inode number; the root item for
    // numbers 1 and 2 (filing it when needed); kDRNoId when none.
    uint64_t GetFolderDataId(uint64_t inode);
    void SetFolderDataId(uint64_t inode, uint64_t id);
    // The record held for an inode number, or null.
    tagHeldRecord* FindRecord(uint64_t inode);
    void HoldRecord(uint64_t inode, IDRFileInfo* record);
    // An entry of a further name of the held record of inode.
    void AddLinkCopy(uint64_t inode, IDRFileInfo* copy);

    // Places an extent in the array of the record held for inode: false when
    // no record is held or it refuses the extent (CDRApfsExtentArray::Place).
    bool PlaceExtent(uint64_t inode, const tagBTreeNodeFileBlocksEx& extent, uint64_t blockBytes);
    // A placeholder folder item meets its inode: it takes the inode's name,
    // moves under the folder of the inode's parent (a placeholder for that
    // parent when it has none yet), and its children learn their parent.
    void SettlePlaceholder(IDRFileInfo& item, const std::string& name, uint64_t inode, uint64_t parent);

    // Files record as inode `inode` under the folder of inode `parent`; a
    // record filed already is filed again as a copy. Folders are held.
    void InsertFileInfo(IDRFileInfo* record, uint64_t inode, uint64_t parent);
    // A placeholder for the parent of a hard link, named as the link, at
    // position `position`; its id or kDRNoId.
    uint64_t InsertParentFolder(const std::string& linkName, uint64_t linkParent, uint64_t position);

    // Writes the extents placed since the last call into their records' (and
    // link entries') custom data and tells the data manager.
    void WriteChangedExtents();
    // Lets go of every held record.
    void Clear();

private:
    uint64_t Insert(uint64_t parent, IDRFileInfo& record);
    CDRRefPtr<IDRFileInfo> NewFolder(const std::string& name);
    // The folder that collects what has no known parent, made on first use.
    uint64_t UnknownFolder();
    uint64_t InsertUnknownNameFolder();
    uint64_t InsertUnknownNameTmpFolder(uint64_t parent);
    // The parent id a record of `parent` goes under, after every fallback.
    uint64_t ParentIdFor(uint64_t parent);
    void InsertFolder(IDRFileInfo& record, uint64_t inode, uint64_t parent, uint64_t parentId);
    // The record takes over placeholder item `item` in the data manager.
    void TakeOver(IDRFileInfo& record, IDRFileInfo& item, uint64_t parentId);
    void WriteExtents(IDRFileInfo& record, const std::vector<tagBTreeNodeFileBlocksEx>& extents);
    void MoveItem(IDRFileInfo& item, uint64_t parentId);
    // Whether folder `folder` lies in the subtree of item `ancestor` (or is
    // it): moving the ancestor under it would cut a loop out of the tree.
    bool IsInside(uint64_t folder, uint64_t ancestor);
    // Every child file and folder of item `id` takes `inode` as its parent position.
    void SetChildrenParentPosition(uint64_t id, uint64_t inode);

    CDRRefPtr<IDRDataManager> m_dataManager;
    RootItem m_rootItem;
    FileFiled m_fileFiled;
    uint64_t m_unknownFolderId = kDRNoId;
    // Nothing names the unnamed folder.
    const std::string m_unknownFolderName;
    std::unordered_map<uint64_t, uint64_t> m_folderDataIds;
    std::unordered_map<uint64_t, tagHeldRecord> m_records;
    std::vector<uint64_t> m_changed;
};

}  // namespace NORV
