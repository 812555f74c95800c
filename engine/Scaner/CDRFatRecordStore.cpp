/*
 * Files FAT directory entries into the data manager under one volume record, mapping each folder's
 * first cluster to the id it was filed under. The root cluster is not in that map; it always
 * resolves to the volume record, which is built and filed through the callbacks the first time it
 * is needed. An entry whose parent cluster is not yet known is filed under a placeholder folder
 * named "Dir <cluster>", kept in an unnamed folder below the volume record. When the real folder
 * arrives it takes the placeholder over and keeps its id. Folder records kept by cluster let
 * UnreadFolders report which mapped folders were never read and whether they were deleted.
 */
#include "Scaner/CDRFatRecordStore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "DataManager/IDRDataManager.h"

namespace NORV {

namespace {

CDRRefPtr<IDRFileInfo> NewRecord(int type) { return CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type)); }

}  // namespace

CDRRefPtr<IDRFileInfo> MakeFatFolderRecord(unsigned long long firstCluster, unsigned long long sizeBytes,
                                           const char* name)
{
    CDRRefPtr<IDRFileInfo> folder = NewRecord(kDRFileTypeFolder);
    if (!folder) return nullptr;
    folder->SetFileAttr(3);
    folder->SetFileName(name, static_cast<int>(std::strlen(name)));
    folder->SetFilePosition(firstCluster);
    folder->SetFileIndex(firstCluster);
    folder->SetFilePositionType(1);
    folder->SetFileSize(sizeBytes);
    return folder;
}

CDRRefPtr<IDRFileInfo> MakeFatRootRecord(unsigned long long rootCluster, unsigned long long sizeBytes,
                                         unsigned long long rootItemId)
{
    CDRRefPtr<IDRFileInfo> root = MakeFatFolderRecord(rootCluster, sizeBytes, "Root");
    if (root) root->SetFileID(rootItemId);
    return root;
}

CDRFatRecordStore::CDRFatRecordStore(IDRDataManager* manager, unsigned long long rootCluster, tagFatVolumeRecord volume,
                                     eFatRefiling refiling)
    : m_manager(manager), m_volume(std::move(volume)), m_refiling(refiling), m_rootCluster(rootCluster)
{
}

unsigned long long CDRFatRecordStore::GetFolderDataId(unsigned long long cluster)
{
    // Asking for the root first files the volume record, so this gives its id, or kFatStoreNone
    // when filing failed.
    if (cluster == m_rootCluster) {
        InsertRootItem();
        return m_rootItemId;
    }
    const auto found = m_folderIdByCluster.find(cluster);
    return found == m_folderIdByCluster.end() ? kFatStoreNone : found->second;
}

void CDRFatRecordStore::SetFolderDataId(unsigned long long cluster, unsigned long long id)
{
    // A later id for the same cluster replaces the earlier one.
    m_folderIdByCluster[cluster] = id;
}

void CDRFatRecordStore::SetFolderFileInfo(unsigned long long cluster, IDRFileInfo* record)
{
    if (cluster == kFatStoreNone || !record) return;
    m_folderRecordByCluster[cluster] = Record::Share(record);
}

void CDRFatRecordStore::InsertRootItem()
{
    if (m_rootItemId != kFatStoreNone) return;
    // Only the filing is wanted here: the reference handed out is adopted and released at once.
    Record::Adopt(GetFileSystemFileInfo());
}

IDRFileInfo* CDRFatRecordStore::GetFileSystemFileInfo()
{
    // Every path hands the caller a new reference through Detach of a copy, and the caller must
    // release it.
    if (m_rootRecord) return Record(m_rootRecord).Detach();
    if (!m_manager) return nullptr;
    if (m_rootItemId != kFatStoreNone) {
        // After ClearOther the id survives, so the record is reloaded from the manager rather than
        // built and filed a second time.
        m_rootRecord = Record::Adopt(m_manager->GetFileInfo(static_cast<long long>(m_rootItemId)));
        if (m_rootRecord) return Record(m_rootRecord).Detach();
    }
    Record record = m_volume.make ? m_volume.make() : nullptr;
    if (!record || !m_volume.file) return nullptr;
    const long long id = m_volume.file(*record);
    if (id < 0) return nullptr;
    m_rootItemId = static_cast<unsigned long long>(id);
    m_rootRecord = record;
    // DeskTop and RecycleBin are added only when systemFolders is set and the volume record was
    // not filed at the manager's top level.
    const bool first = record->GetParentID() == static_cast<unsigned long long>(kDataManagerTopLevel);
    if (!first && m_volume.systemFolders) {
        InsertNamedFolder(kDRFileTypeDesktop, "DeskTop");
        InsertNamedFolder(kDRFileTypeRecycleBin, "RecycleBin");
    }
    return record.Detach();
}

void CDRFatRecordStore::SetFileSystemFileInfo(IDRFileInfo* record)
{
    if (!record) return;
    m_rootRecord = Record::Share(record);
}

void CDRFatRecordStore::InsertNamedFolder(int type, const char* name)
{
    Record folder = NewRecord(type);
    if (!folder) return;
    folder->SetFileType(static_cast<unsigned long long>(type));
    folder->SetFileName(name, static_cast<int>(std::strlen(name)));
    InsertUnder(m_rootItemId, folder.Get());
}

long long CDRFatRecordStore::InsertUnder(unsigned long long parent, IDRFileInfo* record)
{
    if (!m_manager || !record) return -1;
    return m_manager->Insert(static_cast<long long>(parent), record);
}

unsigned long long CDRFatRecordStore::InsertUnknownNameFolder()
{
    InsertRootItem();
    // Fails when the volume record cannot be filed. Each call files a new folder, so callers reach
    // this only while m_unknownFolderId is unset.
    if (m_rootItemId == kFatStoreNone) return kFatStoreNone;
    Record folder = NewRecord(kDRFileTypeFolder);
    if (!folder) return kFatStoreNone;
    folder->SetFileName("", 0);
    const long long id = InsertUnder(m_rootItemId, folder.Get());
    if (id < 0) return kFatStoreNone;
    m_unknownFolderId = static_cast<unsigned long long>(id);
    return m_unknownFolderId;
}

unsigned long long CDRFatRecordStore::InsertUnknownNameTmpFolder(unsigned long long cluster)
{
    if (cluster == kFatStoreNone) return kFatStoreNone;
    // The placeholder goes under the unnamed folder, or the volume record when that cannot be
    // made. For cluster 1234 it is named "Dir 1234".
    unsigned long long parent = m_unknownFolderId;
    if (parent == kFatStoreNone) parent = InsertUnknownNameFolder();
    if (parent == kFatStoreNone) parent = m_rootItemId;
    if (parent == kFatStoreNone) return kFatStoreNone;
    Record placeholder = NewRecord(kDRFileTypeFolder);
    if (!placeholder) return kFatStoreNone;
    const std::string name = "Dir " + std::to_string(cluster);
    placeholder->SetFileName(name.c_str(), static_cast<int>(name.size()));
    placeholder->SetIsUnknownName(1);
    // The folder that takes the placeholder over keeps this position.
    placeholder->SetFilePosition(cluster);
    placeholder->SetFileIndex(cluster);
    placeholder->SetFilePositionType(1);
    const long long id = InsertUnder(parent, placeholder.Get());
    if (id < 0) return kFatStoreNone;
    // Mapping the cluster lets later entries with this parent, and the folder itself, find the
    // placeholder.
    SetFolderDataId(cluster, static_cast<unsigned long long>(id));
    SetFolderFileInfo(cluster, placeholder.Get());
    return static_cast<unsigned long long>(id);
}

// Tries the parent's mapped id, then a new placeholder, then the unnamed folder, then the volume
// record; it gives kFatStoreNone only when none of these can be filed.
unsigned long long CDRFatRecordStore::ParentIdFor(unsigned long long parent)
{
    unsigned long long id = GetFolderDataId(parent);
    if (id == kFatStoreNone) id = InsertUnknownNameTmpFolder(parent);
    if (id == kFatStoreNone) id = m_unknownFolderId;
    if (id == kFatStoreNone) id = InsertUnknownNameFolder();
    if (id == kFatStoreNone) id = m_rootItemId;
    return id;
}

CDRFatRecordStore::Record CDRFatRecordStore::RecordToFile(IDRFileInfo* record, unsigned long long own)
{
    // A record not yet filed is filed itself. An already filed one is stood in for by a new record
    // of its type: linked by copy id under ShareStored or when its index is own, otherwise a full
    // copy re-indexed to own. The result is null when no record can be made.
    const unsigned long long filedId = record->GetFileID();
    if (filedId == kDRNoId) return Record::Share(record);
    Record copy = NewRecord(static_cast<int>(record->GetFileType()));
    if (!copy) return nullptr;
    if (m_refiling == eFatRefiling::ShareStored || record->GetFileIndex() == own) {
        copy->SetCopyID(m_manager, filedId);
    } else {
        copy->CopyFileInfo(record);
        copy->SetFileIndex(own);
    }
    return copy;
}

void CDRFatRecordStore::InsertFileInfo(IDRFileInfo* record, unsigned long long own, unsigned long long parent,
                                       const FileFiled& onFile)
{
    if (!record || !m_manager) return;
    Record stored = RecordToFile(record, own);
    if (!stored) return;
    const unsigned long long parentId = ParentIdFor(parent);
    if (parentId == kFatStoreNone) return;
    // Folders go through FileFolder so each cluster keeps one main record; onFile is called only
    // for files.
    if (stored->IsFolder() == 1) {
        FileFolder(*stored, own, parent, parentId);
        return;
    }
    if (onFile) onFile(*stored);
    InsertUnder(parentId, stored.Get());
}

void CDRFatRecordStore::FileFolder(IDRFileInfo& record, unsigned long long own, unsigned long long parent,
                                   unsigned long long parentId)
{
    const unsigned long long known = GetFolderDataId(own);
    // The first record for a cluster is filed and mapped.
    if (known == kFatStoreNone) {
        const long long id = InsertUnder(parentId, &record);
        if (id < 0) return;
        SetFolderDataId(own, static_cast<unsigned long long>(id));
        SetFolderFileInfo(own, &record);
        return;
    }
    // A later one is judged against the first. Under the same parent, a placeholder is taken over,
    // the same name is dropped as a duplicate, and another name is filed as a copy. Under the
    // unnamed folder, it is taken over or copied.
    Record first = Record::Adopt(m_manager->GetFileInfo(static_cast<long long>(known)));
    if (!first) return;
    const unsigned long long firstParent = first->GetParentID();
    const bool placeholder = first->IsUnknownName() != 0;
    if (firstParent == parentId) {
        if (placeholder)
            TakeOver(record, *first, parentId);
        else if (!first->IsSameName(&record))
            FileAsCopy(record, *first, parentId);
    } else if (firstParent == m_unknownFolderId) {
        // Any other mismatch is filed as a copy.
        if (placeholder)
            TakeOver(record, *first, parentId);
        else
            FileAsCopy(record, *first, parentId);
    } else if (parentId == m_unknownFolderId && firstParent != kFatStoreNone && placeholder) {
        // The entry's own folder is not known but the placeholder already
        // sits somewhere: it keeps its place.
        TakeOver(record, *first, firstParent);
        // The unknown parent cluster is mapped to the folder holding the placeholder, so later
        // entries with that parent land there too.
        if (parent != kFatStoreNone) SetFolderDataId(parent, firstParent);
    } else {
        FileAsCopy(record, *first, parentId);
    }
}

void CDRFatRecordStore::TakeOver(IDRFileInfo& record, IDRFileInfo& placeholder, unsigned long long parentId)
{
    // The record takes the placeholder's id, position and parent position, and Modify replaces the
    // stored placeholder with it.
    const unsigned long long id = placeholder.GetFileID();
    record.SetFileID(id);
    record.SetFilePosition(placeholder.GetFilePosition());
    record.SetParentID(parentId);
    record.SetParentPosition(placeholder.GetParentPosition());
    m_manager->Modify(static_cast<long long>(id), &record, nullptr);
}

void CDRFatRecordStore::FileAsCopy(IDRFileInfo& record, IDRFileInfo& first, unsigned long long parentId)
{
    // A carved block's record of its own folder only stands for that
    // folder: once the folder is filed it adds nothing.
    if (record.IsUnknownName() != 0) return;
    // The copy is linked to the first record only after it is filed.
    if (InsertUnder(parentId, &record) < 0) return;
    record.SetCopyID(m_manager, first.GetFileID());
}

std::vector<CDRFatRecordStore::tagUnreadFolder> CDRFatRecordStore::UnreadFolders() const
{
    std::vector<tagUnreadFolder> unread;
    // The root and folders already read are left out, and deleted is taken from the kept record
    // when there is one.
    for (const auto& folder : m_folderIdByCluster) {
        const unsigned long long cluster = folder.first;
        if (cluster == m_rootCluster || IsFolderRead(cluster)) continue;
        const auto record = m_folderRecordByCluster.find(cluster);
        const bool deleted =
            record != m_folderRecordByCluster.end() && record->second && record->second->GetIsFileDeleted() != 0;
        unread.push_back({cluster, deleted});
    }
    // Sorted by cluster, so callers get the same order whatever the map's order.
    std::sort(unread.begin(), unread.end(),
              [](const tagUnreadFolder& a, const tagUnreadFolder& b) { return a.cluster < b.cluster; });
    return unread;
}

void CDRFatRecordStore::ClearOther()
{
    // Maps, read marks and the cached volume record are dropped, but m_rootItemId and
    // m_unknownFolderId stay, so both folders are reused rather than filed again.
    m_folderRecordByCluster.clear();
    m_rootRecord = nullptr;
    m_folderIdByCluster.clear();
    m_readFolders.clear();
}

}  // namespace NORV
