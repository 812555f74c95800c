/*
 * Keeps the map from APFS inode numbers to data-manager items while a volume's records are filed.
 * m_folderDataIds maps folder inodes to item ids, m_records holds records with their extent arrays
 * and link copies, and m_changed lists inodes whose arrays changed since the last write.
 * InsertFileInfo resolves a parent through ParentIdFor, falling back from the known folder to a
 * per-parent "Dir" placeholder, then the unnamed folder, then the root item. Folders go through
 * InsertFolder, which may take over a placeholder instead of adding an item. PlaceExtent only
 * updates the held array; WriteChangedExtents stores the arrays and notifies the data manager.
 */
#include "Scaner/CDRApfsRecordFiler.h"

#include <cstdio>

#include "DataManager/IDRDataManager.h"
#include "Scaner/CDRApfsExtentArray.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// The data manager's message for changed custom data.
constexpr uint32_t kItemModifyCustomData = 0x2000000;
// Folders nest far less deeply than this; a longer chain of parents is
// taken as a loop.
constexpr int kMaxFolderDepth = 4096;

}  // namespace

CDRApfsRecordFiler::CDRApfsRecordFiler(IDRDataManager* dataManager, RootItem rootItem, FileFiled fileFiled)
    : m_dataManager(CDRRefPtr<IDRDataManager>::Share(dataManager)),
      m_rootItem(std::move(rootItem)),
      m_fileFiled(std::move(fileFiled))
{
}

uint64_t CDRApfsRecordFiler::Insert(uint64_t parent, IDRFileInfo& record)
{
    if (!m_dataManager) return kDRNoId;
    const long long id = m_dataManager->Insert(static_cast<long long>(parent), &record);
    // The data manager's negative ids become kDRNoId.
    return id < 0 ? kDRNoId : static_cast<uint64_t>(id);
}

uint64_t CDRApfsRecordFiler::GetFolderDataId(uint64_t inode)
{
    if (inode == kDRNoId) return kDRNoId;
    // Inodes 1 and 2 never enter the map. Each lookup of them asks the root-item callback, and
    // gives kDRNoId when there is none.
    if (inode == kRootParentInode || inode == kRootInode) return m_rootItem ? m_rootItem() : kDRNoId;
    auto found = m_folderDataIds.find(inode);
    return found == m_folderDataIds.end() ? kDRNoId : found->second;
}

void CDRApfsRecordFiler::SetFolderDataId(uint64_t inode, uint64_t id)
{
    // A kDRNoId on either side is ignored, so a failed insert never overwrites a known mapping.
    if (inode != kDRNoId && id != kDRNoId) m_folderDataIds[inode] = id;
}

CDRApfsRecordFiler::tagHeldRecord* CDRApfsRecordFiler::FindRecord(uint64_t inode)
{
    auto found = m_records.find(inode);
    return found == m_records.end() ? nullptr : &found->second;
}

void CDRApfsRecordFiler::HoldRecord(uint64_t inode, IDRFileInfo* record)
{
    if (inode == kDRNoId || !record) return;
    tagHeldRecord& held = m_records[inode];
    // Holding the same record again keeps its extents. A different record for the inode starts
    // empty, and its cleared flag makes WriteChangedExtents skip the inode even while it is still
    // listed.
    if (held.record.Get() == record) return;
    held.record = Record::Share(record);
    held.extents.clear();
    held.extentsChanged = false;
    held.linkCopies.clear();
}

void CDRApfsRecordFiler::AddLinkCopy(uint64_t inode, IDRFileInfo* copy)
{
    tagHeldRecord* held = FindRecord(inode);
    if (held && copy) held->linkCopies.push_back(Record::Share(copy));
}

CDRRefPtr<IDRFileInfo> CDRApfsRecordFiler::NewFolder(const std::string& name)
{
    Record folder = Record::Adopt(CreateFileInfo(kDRFileTypeFolder));
    if (folder && !name.empty()) folder->SetFileName(name.c_str(), static_cast<int>(name.size()));
    return folder;
}

uint64_t CDRApfsRecordFiler::InsertUnknownNameFolder()
{
    const uint64_t rootId = GetFolderDataId(kRootInode);
    Record folder = NewFolder(m_unknownFolderName);
    if (rootId == kDRNoId || !folder) return kDRNoId;
    const uint64_t id = Insert(rootId, *folder);
    // A failed insert leaves m_unknownFolderId unset, so the next call tries again.
    if (id != kDRNoId) m_unknownFolderId = id;
    return id;
}

uint64_t CDRApfsRecordFiler::UnknownFolder()
{
    if (m_unknownFolderId != kDRNoId) return m_unknownFolderId;
    const uint64_t made = InsertUnknownNameFolder();
    // Falls back to the root item when the unnamed folder cannot be made, without remembering
    // that.
    return made != kDRNoId ? made : GetFolderDataId(kRootInode);
}

uint64_t CDRApfsRecordFiler::InsertUnknownNameTmpFolder(uint64_t parent)
{
    if (parent == kDRNoId) return kDRNoId;
    const uint64_t under = UnknownFolder();
    if (under == kDRNoId) return kDRNoId;
    char name[32];
    // Parent inode 1234 gives "Dir 1234". 32 bytes hold "Dir ", 20 digits and the terminator.
    std::snprintf(name, sizeof(name), "Dir %llu", static_cast<unsigned long long>(parent));
    Record folder = NewFolder(name);
    if (!folder) return kDRNoId;
    folder->SetIsUnknownName(1);
    const uint64_t id = Insert(under, *folder);
    if (id == kDRNoId) return kDRNoId;
    SetFolderDataId(parent, id);
    // Mapped and held under the parent's inode number, so when that folder's inode arrives,
    // FileFolder finds this unknown-name item and settles it.
    HoldRecord(parent, folder.Get());
    return id;
}

uint64_t CDRApfsRecordFiler::InsertParentFolder(const std::string& linkName, uint64_t linkParent, uint64_t position)
{
    const uint64_t under = UnknownFolder();
    Record folder = NewFolder(linkName);
    if (under == kDRNoId || !folder) return kDRNoId;
    folder->SetFilePosition(position);
    folder->SetFilePositionType(1);
    folder->SetIsUnknownName(1);
    folder->SetFileIndex(linkParent);
    const uint64_t id = Insert(under, *folder);
    // The link's parent inode now maps to this placeholder, so later links and files under that
    // parent reuse it.
    if (id != kDRNoId) SetFolderDataId(linkParent, id);
    return id;
}

uint64_t CDRApfsRecordFiler::ParentIdFor(uint64_t parent)
{
    uint64_t id = GetFolderDataId(parent);
    // The chain is: the known folder, a new "Dir" placeholder, the unnamed folder if it exists, a
    // try at making it, then the root item. The result is kDRNoId only when all of them fail.
    if (id == kDRNoId) id = InsertUnknownNameTmpFolder(parent);
    if (id == kDRNoId) id = m_unknownFolderId;
    if (id == kDRNoId) id = InsertUnknownNameFolder();
    if (id == kDRNoId) id = GetFolderDataId(kRootInode);
    return id;
}

void CDRApfsRecordFiler::InsertFileInfo(IDRFileInfo* given, uint64_t inode, uint64_t parent)
{
    if (!given || !m_dataManager) return;
    Record record = Record::Share(given);
    const uint64_t filedId = given->GetFileID();
    if (filedId != kDRNoId) {
        // Filed already elsewhere: a second entry sharing its information.
        record = Record::Adopt(CreateFileInfo(static_cast<int>(given->GetFileType())));
        if (!record) return;
        record->SetCopyID(m_dataManager.Get(), filedId);
    }
    // The parent is resolved only after the record to file is settled. A kDRNoId here drops the
    // record.
    const uint64_t parentId = ParentIdFor(parent);
    if (parentId == kDRNoId) return;
    if (record->IsFolder() == 1) {
        InsertFolder(*record, inode, parent, parentId);
        return;
    }
    // The progress callback runs only for non-folder records, before the insert and whatever the
    // insert returns.
    if (m_fileFiled) m_fileFiled(*record);
    Insert(parentId, *record);
}

void CDRApfsRecordFiler::InsertFolder(IDRFileInfo& record, uint64_t inode, uint64_t parent, uint64_t parentId)
{
    const uint64_t known = GetFolderDataId(inode);
    // An unmapped inode gets a new item, which is mapped and held.
    if (known == kDRNoId) {
        const uint64_t id = Insert(parentId, record);
        if (id == kDRNoId) return;
        SetFolderDataId(inode, id);
        HoldRecord(inode, &record);
        return;
    }
    Record item = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(known)));
    if (!item) return;
    const uint64_t itemParent = item->GetParentID();
    const bool placeholder = item->IsUnknownName() != 0;
    // A placeholder already under the right parent is taken over in place and stops being
    // unknown-name.
    if (placeholder && itemParent == parentId) {
        TakeOver(record, *item, parentId);
        item->SetIsUnknownName(0);
        return;
    }
    if (placeholder && itemParent == m_unknownFolderId) {
        // A placeholder still under the unnamed folder moves to parentId, unless parentId lies
        // inside it. On that path its unknown-name flag stays set.
        if (!IsInside(parentId, known)) TakeOver(record, *item, parentId);
        return;
    }
    // A named item under the same parent with the same name is this record already, so nothing is
    // filed.
    if (!placeholder && itemParent == parentId && record.IsSameName(item.Get())) return;
    // A record headed for the unnamed folder is worse placed than the placeholder's real parent,
    // so it takes over in place and the parent inode maps to that parent.
    if (placeholder && parentId == m_unknownFolderId && itemParent != kDRNoId) {
        TakeOver(record, *item, itemParent);
        SetFolderDataId(parent, itemParent);
        return;
    }
    // Otherwise a second item is filed, and only when the insert succeeds is it made a copy of the
    // known one.
    if (Insert(parentId, record) != kDRNoId) record.SetCopyID(m_dataManager.Get(), known);
}

void CDRApfsRecordFiler::TakeOver(IDRFileInfo& record, IDRFileInfo& item, uint64_t parentId)
{
    const uint64_t id = item.GetFileID();
    // With the item's id and positions, Modify rewrites the existing item under parentId instead
    // of adding a new one.
    record.SetFileID(id);
    record.SetFilePosition(item.GetFilePosition());
    record.SetParentPosition(item.GetParentPosition());
    record.SetParentID(parentId);
    m_dataManager->Modify(static_cast<long long>(id), &record, nullptr);
}

bool CDRApfsRecordFiler::PlaceExtent(uint64_t inode, const tagBTreeNodeFileBlocksEx& extent, uint64_t blockBytes)
{
    tagHeldRecord* held = FindRecord(inode);
    if (!held || !held->record) return false;
    // Place decides from the held array, the file size and the block size whether the extent goes
    // at the front or the back, or is refused.
    switch (CDRApfsExtentArray::Place(held->extents, extent, held->record->GetFileSize(), blockBytes)) {
    case CDRApfsExtentArray::kRefused: return false;
    case CDRApfsExtentArray::kFront: held->extents.insert(held->extents.begin(), extent); break;
    case CDRApfsExtentArray::kBack: held->extents.push_back(extent); break;
    }
    // Written once per leaf, not once per extent: a fragmented file would
    // otherwise copy its whole array for every extent.
    if (!held->extentsChanged) m_changed.push_back(inode);
    held->extentsChanged = true;
    return true;
}

void CDRApfsRecordFiler::SettlePlaceholder(IDRFileInfo& item, const std::string& name, uint64_t inode, uint64_t parent)
{
    const uint64_t id = item.GetFileID();
    if (id == kDRNoId || !m_dataManager) return;
    // The name is set on the placeholder item itself, and only the name change is notified.
    item.SetFileName(name.c_str(), static_cast<int>(name.size()));
    ITEM_MODIFY_NOTIFY_MESSAGE renamed{kItemModifyName};
    m_dataManager->ModifyNotify(static_cast<long long>(id), &item, renamed);
    uint64_t parentId = GetFolderDataId(parent);
    // A parent not seen yet gets its placeholder, and the folder moves into
    // it, so that the tree below the parent comes together when it arrives.
    if (parentId == kDRNoId) parentId = InsertParentFolder(std::string(), parent, parent);
    // Folders of a damaged volume may name each other as parents.
    if (parentId != kDRNoId && parentId != item.GetParentID() && !IsInside(parentId, id)) MoveItem(item, parentId);
    // Children filed under the placeholder now carry this inode as their parent position.
    SetChildrenParentPosition(id, inode);
}

bool CDRApfsRecordFiler::IsInside(uint64_t folder, uint64_t ancestor)
{
    // Walks up parent ids from folder. For example, with 7's parent 5 and 5's parent 3,
    // IsInside(7, 3) is true at depth 2. A missing item or a kDRNoId parent ends the walk with
    // false, and reaching the depth limit counts as inside, so a loop blocks the move.
    for (int depth = 0; depth < kMaxFolderDepth; ++depth) {
        if (folder == ancestor) return true;
        Record record = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(folder)));
        if (!record) return false;
        folder = record->GetParentID();
        if (folder == kDRNoId) return false;
    }
    return true;
}

void CDRApfsRecordFiler::MoveItem(IDRFileInfo& item, uint64_t parentId)
{
    const uint64_t id = item.GetFileID();
    Record mover = Record::Adopt(CreateFileInfo(static_cast<int>(item.GetFileType())));
    if (!mover) return;
    // A fresh record copying the item by id carries the new parent, so only the parent-id change
    // is notified.
    mover->SetCopyID(m_dataManager.Get(), id);
    mover->SetParentID(parentId);
    ITEM_MODIFY_NOTIFY_MESSAGE moved{kItemModifyParentId};
    m_dataManager->ModifyNotify(static_cast<long long>(id), mover.Get(), moved);
}

void CDRApfsRecordFiler::SetChildrenParentPosition(uint64_t id, uint64_t inode)
{
    const long long folder = static_cast<long long>(id);
    ITEM_MODIFY_NOTIFY_MESSAGE message{kItemModifyParentPosition};
    for (bool files : {true, false}) {
        const long long count =
            files ? m_dataManager->GetChildFileCount(folder, false) : m_dataManager->GetChildFolderCount(folder, false);
        // For a count of 3 the calls pass -1, 0 and 1. A null child ends that list early.
        for (long long previous = -1; previous + 1 < count; ++previous) {
            Record child = Record::Adopt(files ? m_dataManager->GetChildFile(folder, previous)
                                               : m_dataManager->GetChildFolder(folder, previous));
            if (!child) break;
            child->SetParentPosition(inode);
            m_dataManager->ModifyNotify(static_cast<long long>(child->GetFileID()), child.Get(), message);
        }
    }
}

void CDRApfsRecordFiler::WriteChangedExtents()
{
    for (uint64_t inode : m_changed) {
        tagHeldRecord* held = FindRecord(inode);
        // A second listing of the same inode finds its flag cleared already and is skipped.
        if (!held || !held->extentsChanged || !held->record) continue;
        held->extentsChanged = false;
        WriteExtents(*held->record, held->extents);
        for (const Record& copy : held->linkCopies) WriteExtents(*copy, held->extents);
    }
    m_changed.clear();
}

void CDRApfsRecordFiler::WriteExtents(IDRFileInfo& record, const std::vector<tagBTreeNodeFileBlocksEx>& extents)
{
    // Nothing is notified when Write fails.
    if (!CDRApfsExtentArray::Write(record, extents)) return;
    const uint64_t id = record.GetFileID();
    ITEM_MODIFY_NOTIFY_MESSAGE message{kItemModifyCustomData};
    if (id != kDRNoId && m_dataManager) m_dataManager->ModifyNotify(static_cast<long long>(id), &record, message);
}

void CDRApfsRecordFiler::Clear()
{
    // Changed arrays are written before the records are let go, so no placed extent is lost.
    // Folder mappings and the unnamed folder id survive Clear.
    WriteChangedExtents();
    m_records.clear();
}

}  // namespace NORV
