#include "Scaner/CDRApfsRecordFiler.h"

#include <cstdio>
#include <cstring>

#include "DataManager/IDRDataManager.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/CDRApfsExtentArray.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// The volume superblock kept in the root record, as the file-system registry
// reads it back: code, start sector, image length and position, image.
constexpr size_t kSuperblockBytes = 984;
constexpr size_t kRootCustomBytes = 20 + kSuperblockBytes;
constexpr uint16_t kRootImageLength = kSuperblockBytes - 4;
constexpr int kNameBytes = 512;
// The data manager's message for changed custom data.
constexpr uint32_t kItemModifyCustomData = 0x2000000;

void PutLe(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string TextOf(const char* buffer, size_t capacity)
{
    return std::string(buffer, strnlen(buffer, capacity));
}

}  // namespace

CDRApfsRecordFiler::CDRApfsRecordFiler(IDRFileSystem* fileSystem, IDRDataManager* dataManager, FileFiled fileFiled)
    : m_fileSystem(CDRRefPtr<IDRFileSystem>::Share(fileSystem)),
      m_dataManager(CDRRefPtr<IDRDataManager>::Share(dataManager)),
      m_fileFiled(std::move(fileFiled))
{
}

uint64_t CDRApfsRecordFiler::Insert(uint64_t parent, IDRFileInfo& record)
{
    if (!m_dataManager) return kDRNoId;
    const long long id = m_dataManager->Insert(static_cast<long long>(parent), &record);
    return id < 0 ? kDRNoId : static_cast<uint64_t>(id);
}

IDRFileInfo* CDRApfsRecordFiler::GetRootRecord()
{
    if (m_rootRecord) return Record(m_rootRecord).Detach();
    if (m_rootItemId != kDRNoId && m_dataManager) {
        Record item = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(m_rootItemId)));
        if (item) {
            m_rootRecord = item;
            return item.Detach();
        }
    }
    Record root = MakeRootRecord();
    if (!root || !m_dataManager) return nullptr;
    // The first item of an empty store is the top of the tree; otherwise the
    // volume goes under the device's item.
    const uint64_t parent = m_dataManager->GetItemCount() == 0 ? kDRNoId : 0;
    m_rootItemId = Insert(parent, *root);
    if (m_rootItemId == kDRNoId) return nullptr;
    m_rootRecord = root;
    return root.Detach();
}

CDRRefPtr<IDRFileInfo> CDRApfsRecordFiler::MakeRootRecord()
{
    if (!m_fileSystem) return nullptr;
    Record root = Record::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    if (!root) return nullptr;
    char name[kNameBytes] = {};
    std::string text;
    if (m_fileSystem->GetVolumName(name, kNameBytes) == 0) text = TextOf(name, sizeof(name));
    if (text.empty() && m_fileSystem->GetSerialID(name, kNameBytes) == 0) text = TextOf(name, sizeof(name));
    if (text.empty()) text = "APFS";
    root->SetFileName(text.c_str(), static_cast<int>(text.size()));
    root->SetFilePosition(m_fileSystem->GetStartSector());
    root->SetFilePositionType(0);
    const int bytesPerSector = m_fileSystem->GetBytesPerSector();
    root->SetFileSize(m_fileSystem->GetCountSector() * static_cast<uint64_t>(bytesPerSector > 0 ? bytesPerSector : 0));
    uint8_t custom[kRootCustomBytes] = {};
    PutLe(custom, static_cast<uint64_t>(m_fileSystem->GetFileSystemType()), 8);
    PutLe(custom + 8, m_fileSystem->GetBootSector(), 8);
    PutLe(custom + 16, kRootImageLength, 2);
    m_fileSystem->GetBpb(custom + 20, static_cast<int>(kSuperblockBytes));
    root->SetCustomData(custom, static_cast<int>(sizeof(custom)));
    return root;
}

void CDRApfsRecordFiler::SetRootRecord(IDRFileInfo* record)
{
    if (record) m_rootRecord = Record::Share(record);
}

uint64_t CDRApfsRecordFiler::GetFolderDataId(uint64_t inode)
{
    if (inode == kDRNoId) return kDRNoId;
    if (inode == kRootParentInode || inode == kRootInode) {
        if (m_rootItemId == kDRNoId) Record::Adopt(GetRootRecord());
        return m_rootItemId;
    }
    auto found = m_folderDataIds.find(inode);
    return found == m_folderDataIds.end() ? kDRNoId : found->second;
}

void CDRApfsRecordFiler::SetFolderDataId(uint64_t inode, uint64_t id)
{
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
    if (GetFolderDataId(kRootInode) == kDRNoId) return kDRNoId;
    Record folder = NewFolder(m_unknownFolderName);
    if (!folder) return kDRNoId;
    const uint64_t id = Insert(m_rootItemId, *folder);
    if (id != kDRNoId) m_unknownFolderId = id;
    return id;
}

uint64_t CDRApfsRecordFiler::UnknownFolder()
{
    if (m_unknownFolderId != kDRNoId) return m_unknownFolderId;
    const uint64_t made = InsertUnknownNameFolder();
    return made != kDRNoId ? made : m_rootItemId;
}

uint64_t CDRApfsRecordFiler::InsertUnknownNameTmpFolder(uint64_t parent)
{
    if (parent == kDRNoId) return kDRNoId;
    const uint64_t under = UnknownFolder();
    if (under == kDRNoId) return kDRNoId;
    char name[32];
    std::snprintf(name, sizeof(name), "Dir %llu", static_cast<unsigned long long>(parent));
    Record folder = NewFolder(name);
    if (!folder) return kDRNoId;
    folder->SetIsUnknownName(1);
    const uint64_t id = Insert(under, *folder);
    if (id == kDRNoId) return kDRNoId;
    SetFolderDataId(parent, id);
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
    if (id != kDRNoId) SetFolderDataId(linkParent, id);
    return id;
}

uint64_t CDRApfsRecordFiler::ParentIdFor(uint64_t parent)
{
    uint64_t id = GetFolderDataId(parent);
    if (id == kDRNoId) id = InsertUnknownNameTmpFolder(parent);
    if (id == kDRNoId) id = m_unknownFolderId;
    if (id == kDRNoId) id = InsertUnknownNameFolder();
    if (id == kDRNoId) id = m_rootItemId;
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
    const uint64_t parentId = ParentIdFor(parent);
    if (parentId == kDRNoId) return;
    if (record->IsFolder() == 1) {
        InsertFolder(*record, inode, parent, parentId);
        return;
    }
    if (m_fileFiled) m_fileFiled(*record);
    Insert(parentId, *record);
}

void CDRApfsRecordFiler::InsertFolder(IDRFileInfo& record, uint64_t inode, uint64_t parent, uint64_t parentId)
{
    const uint64_t known = GetFolderDataId(inode);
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
    if (placeholder && itemParent == parentId) {
        TakeOver(record, *item, parentId);
        item->SetIsUnknownName(0);
        return;
    }
    if (placeholder && itemParent == m_unknownFolderId) {
        TakeOver(record, *item, parentId);
        return;
    }
    if (!placeholder && itemParent == parentId && record.IsSameName(item.Get())) return;
    if (placeholder && parentId == m_unknownFolderId && itemParent != kDRNoId) {
        TakeOver(record, *item, itemParent);
        SetFolderDataId(parent, itemParent);
        return;
    }
    if (Insert(parentId, record) != kDRNoId) record.SetCopyID(m_dataManager.Get(), known);
}

void CDRApfsRecordFiler::TakeOver(IDRFileInfo& record, IDRFileInfo& item, uint64_t parentId)
{
    const uint64_t id = item.GetFileID();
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

void CDRApfsRecordFiler::SettlePlaceholder(IDRFileInfo& item, const std::string& name, uint64_t inode,
                                           uint64_t parent)
{
    const uint64_t id = item.GetFileID();
    if (id == kDRNoId || !m_dataManager) return;
    item.SetFileName(name.c_str(), static_cast<int>(name.size()));
    ITEM_MODIFY_NOTIFY_MESSAGE renamed{kItemModifyName};
    m_dataManager->ModifyNotify(static_cast<long long>(id), &item, renamed);
    uint64_t parentId = GetFolderDataId(parent);
    // A parent not seen yet gets its placeholder, and the folder moves into
    // it, so that the tree below the parent comes together when it arrives.
    if (parentId == kDRNoId) parentId = InsertParentFolder(std::string(), parent, parent);
    if (parentId != kDRNoId && parentId != item.GetParentID()) MoveItem(item, parentId);
    SetChildrenParentPosition(id, inode);
}

void CDRApfsRecordFiler::MoveItem(IDRFileInfo& item, uint64_t parentId)
{
    const uint64_t id = item.GetFileID();
    Record mover = Record::Adopt(CreateFileInfo(static_cast<int>(item.GetFileType())));
    if (!mover) return;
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
        const long long count = files ? m_dataManager->GetChildFileCount(folder, false)
                                      : m_dataManager->GetChildFolderCount(folder, false);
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
        if (!held || !held->extentsChanged || !held->record) continue;
        held->extentsChanged = false;
        WriteExtents(*held->record, held->extents);
        for (const Record& copy : held->linkCopies) WriteExtents(*copy, held->extents);
    }
    m_changed.clear();
}

void CDRApfsRecordFiler::WriteExtents(IDRFileInfo& record, const std::vector<tagBTreeNodeFileBlocksEx>& extents)
{
    if (!CDRApfsExtentArray::Write(record, extents)) return;
    const uint64_t id = record.GetFileID();
    ITEM_MODIFY_NOTIFY_MESSAGE message{kItemModifyCustomData};
    if (id != kDRNoId && m_dataManager) m_dataManager->ModifyNotify(static_cast<long long>(id), &record, message);
}

void CDRApfsRecordFiler::Clear()
{
    WriteChangedExtents();
    m_records.clear();
    m_rootRecord.Reset();
}

}  // namespace NORV
