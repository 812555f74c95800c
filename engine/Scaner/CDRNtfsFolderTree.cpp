/*
 * Files the MFT record table into the data manager as a folder tree. The root item is made on
 * first need, or fetched by its stored id. Each slot is resolved to its parent folder's data id by
 * following parent links on an explicit stack, so a folder is always filed before its children.
 * Records whose parent cannot be found go under an unnamed folder or the root. The table's
 * per-number folder data ids are the shared state: the walk and the carved placeholders fill them,
 * and later filings read them. A record left without an id is cleared from the table after each
 * step.
 */
#include "Scaner/CDRNtfsFolderTree.h"

#include <cstdio>

#include "Common/CDRTaskCtrl.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// Returns a null record when CreateFileInfo gives none.
Record MakeFolder(int type, const char* name)
{
    Record folder = Record::Adopt(CreateFileInfo(type));
    if (!folder) return folder;
    folder->SetFileType(type);
    if (name) folder->SetFileName(name, 0);
    return folder;
}

// A two-byte buffer is enough to tell an empty name, which is what the unnamed folders have.
bool HasNoName(IDRFileInfo& item)
{
    char name[2] = {};
    return item.GetFileName(name, sizeof(name)) == 0 && name[0] == 0;
}

}  // namespace

CDRNtfsFolderTree::CDRNtfsFolderTree(IDRDataManager* dataManager, CDRNtfsRecordTable& table, MakeRootFunc makeRoot)
    : m_dataManager(dataManager), m_table(table), m_makeRoot(std::move(makeRoot))
{
}

Record CDRNtfsFolderTree::RootRecord()
{
    if (m_rootRecord) return m_rootRecord;
    if (!m_dataManager) return nullptr;
    // With a stored id the record is only fetched. If it is missing, the result is null and no new
    // root is made.
    if (m_rootId != kNoId) {
        Record stored = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(m_rootId)));
        if (stored) m_rootRecord = stored;
        return m_rootRecord;
    }
    Record root = m_makeRoot ? m_makeRoot() : nullptr;
    if (!root) return nullptr;
    // The count and the insertion are one step: two volumes filed at once
    // must not both take the top level.
    m_dataManager->LockData(true);
    const long long itemsBefore = m_dataManager->GetItemCount();
    // The first item in an empty store becomes the top level; any other root is inserted under 0.
    const long long id = m_dataManager->Insert(itemsBefore == 0 ? kDataManagerTopLevel : 0, root.Get());
    m_dataManager->LockData(false);
    if (id < 0) return nullptr;
    m_rootId = static_cast<uint64_t>(id);
    m_rootRecord = root;
    // A store that already holds the device's items gets the volume's
    // desktop and recycle-bin folders.
    if (itemsBefore != 0) {
        for (const auto& folder :
             {std::make_pair(kDRFileTypeDesktop, "DeskTop"), std::make_pair(kDRFileTypeRecycleBin, "RecycleBin")}) {
            Record made = MakeFolder(folder.first, folder.second);
            if (made) m_dataManager->Insert(id, made.Get());
        }
    }
    return m_rootRecord;
}

// A null record is ignored; the root id is never changed here.
void CDRNtfsFolderTree::SetRootRecord(IDRFileInfo* record)
{
    if (record) m_rootRecord = Record::Share(record);
}

// Returns kNoId when no root could be made or inserted.
uint64_t CDRNtfsFolderTree::EnsureRoot()
{
    if (m_rootId == kNoId) RootRecord();
    return m_rootId;
}

// The NTFS root directory's number always maps to the volume root rather than to a table entry.
uint64_t CDRNtfsFolderTree::FolderDataId(uint64_t number)
{
    if (number == kRootDirectory) return EnsureRoot();
    return m_table.FolderDataId(number);
}

// Each call files a fresh nameless folder under the root and makes it the current unnamed folder.
// The number is mapped to it only if that number had no folder yet.
uint64_t CDRNtfsFolderTree::NewUnnamedFolder(uint64_t number)
{
    const uint64_t root = EnsureRoot();
    Record folder = MakeFolder(kDRFileTypeFolder, nullptr);
    if (root == kNoId || !folder) return kNoId;
    const uint64_t id = FileInto(root, *folder);
    if (id == kNoId) return kNoId;
    m_unnamedId = id;
    if (number < m_table.Count() && m_table.FolderDataId(number) == kNoId) m_table.SetFolderDataId(number, id);
    return id;
}

// For example, number 57 gets a folder named "Dir 57" under the unnamed folder, or under the root
// when none can be made. It is flagged as an unknown name, which is how RebuildFolders recognises
// it later.
uint64_t CDRNtfsFolderTree::NewPlaceholder(uint64_t number)
{
    if (number == kNoId) return kNoId;
    uint64_t parent = m_unnamedId != kNoId ? m_unnamedId : NewUnnamedFolder(kNoId);
    if (parent == kNoId) parent = m_rootId;
    if (parent == kNoId) return kNoId;
    char name[32];
    std::snprintf(name, sizeof(name), "Dir %llu", static_cast<unsigned long long>(number));
    Record placeholder = MakeFolder(kDRFileTypeFolder, name);
    if (!placeholder) return kNoId;
    placeholder->SetIsUnknownName(1);
    const uint64_t id = FileInto(parent, *placeholder);
    if (id == kNoId) return kNoId;
    m_table.SetFolderDataId(number, id);
    m_table.SetFolderRecord(number, placeholder.Get());
    return id;
}

uint64_t CDRNtfsFolderTree::FileInto(uint64_t parent, IDRFileInfo& record)
{
    if (!m_dataManager) return kNoId;
    const long long id = m_dataManager->Insert(static_cast<long long>(parent), &record);
    // A negative id from the store becomes kNoId.
    return id < 0 ? kNoId : static_cast<uint64_t>(id);
}

// Records that were filed keep their slot, since the folder data ids still refer to them.
void CDRNtfsFolderTree::DropUnfiled(uint64_t index)
{
    IDRFileInfo* record = m_table.Record(index);
    if (record && record->GetFileID() == kNoId) m_table.ClearRecord(index);
}

// A carved record always has a position, so an item at position 0 can only be one made here: a
// placeholder when asked for, otherwise the nameless unnamed folder.
bool CDRNtfsFolderTree::IsStandIn(IDRFileInfo& item, bool placeholder)
{
    if (item.GetFilePosition() != 0) return false;
    return placeholder ? item.IsUnknownName() != 0 : HasNoName(item);
}

// The marks are reallocated only when the slot count changed; allocation failure gives false.
bool CDRNtfsFolderTree::MarkSlots()
{
    if (m_onStack.size() == m_table.Count()) return true;
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        m_onStack.assign(static_cast<size_t>(m_table.Count()), 0);
        return true;
    });
}

// For example, file A's parent is folder B, which is not yet filed, and B's parent is the root. A
// is pushed and asks for B; B is pushed, filed under the root and popped with its id. A is
// resolved again with that id, finds B's folder id and is filed there. The result is the last slot
// popped, A's folder.
uint64_t CDRNtfsFolderTree::Insert(uint64_t start)
{
    if (!m_table.Ready() || start >= m_table.Count() || !m_table.Record(start) || !MarkSlots()) return kNoId;
    m_stack.assign(1, start);
    m_onStack[start] = 1;
    uint64_t result = kNoId;
    bool parentDone = false;
    // Each slot is pushed at most once per walk (its mark stays set while it
    // waits), so the stack never holds more than the slot count.
    while (!m_stack.empty()) {
        const uint64_t index = m_stack.back();
        // The result is offered only to the slot just below the one popped, which is the slot that
        // asked for it.
        const tagStep step = Resolve(index, parentDone ? &result : nullptr);
        if (step.needsParent) {
            m_stack.push_back(step.parentIndex);
            m_onStack[step.parentIndex] = 1;
            parentDone = false;
            continue;
        }
        m_stack.pop_back();
        m_onStack[index] = 0;
        result = step.id;
        parentDone = true;
    }
    return result;
}

CDRNtfsFolderTree::tagStep CDRNtfsFolderTree::Resolve(uint64_t index, const uint64_t* parentResult)
{
    tagStep done;
    IDRFileInfo* record = m_table.Record(index);
    // An empty slot resolves to the root.
    if (!record) {
        done.id = m_rootId;
        return done;
    }
    const uint64_t type = record->GetFileType();
    if (type == kDRFileTypeFolder) return ResolveFolder(index, *record, parentResult);
    if (type == kDRFileTypeFile) return ResolveFile(index, *record, parentResult);
    // Records that are neither folder nor file are dropped if unfiled, and their children go to
    // the root.
    DropUnfiled(index);
    done.id = m_rootId;
    return done;
}

CDRNtfsFolderTree::tagStep CDRNtfsFolderTree::ResolveFolder(uint64_t index, IDRFileInfo& record,
                                                            const uint64_t* parentResult)
{
    tagStep done;
    const uint64_t number = m_table.NumberOf(index);
    // A number past the table cannot index the folder ids, so the record is discarded.
    if (number >= m_table.Count()) {
        m_table.ClearRecord(index);
        done.id = m_rootId;
        return done;
    }
    const uint64_t known = m_table.FolderDataId(number);
    // The number already has a folder item other than this record.
    if (known != kNoId) {
        if (known != record.GetFileID()) {
            Record item = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(known)));
            // An unnamed folder made for this number while it was lost stands in for it.
            if (item && IsStandIn(*item, false))
                m_table.SetRecord(index, item);
            else if (!item)
                FileInto(m_rootId, record);
            DropUnfiled(index);
        }
        done.id = known;
        return done;
    }
    tagStep parent = ParentOf(index, true, parentResult);
    if (parent.needsParent) return parent;
    // A record that already has an id is not filed twice.
    if (record.GetFileID() == kNoId) {
        const uint64_t id = FileInto(parent.id, record);
        if (id != kNoId) m_table.SetFolderDataId(number, id);
    }
    DropUnfiled(index);
    const uint64_t own = m_table.FolderDataId(number);
    // If filing failed, children fall back to the parent's folder.
    done.id = own != kNoId ? own : parent.id;
    return done;
}

CDRNtfsFolderTree::tagStep CDRNtfsFolderTree::ResolveFile(uint64_t index, IDRFileInfo& record,
                                                          const uint64_t* parentResult)
{
    tagStep parent = ParentOf(index, false, parentResult);
    if (parent.needsParent) return parent;
    if (record.GetFileID() == kNoId) FileInto(parent.id, record);
    DropUnfiled(index);
    // A file's result is its parent folder's id, which the slot that asked for it uses.
    return parent;
}

CDRNtfsFolderTree::tagStep CDRNtfsFolderTree::ParentOf(uint64_t index, bool folder, const uint64_t* parentResult)
{
    tagStep step;
    const uint64_t parent = m_table.ParentOf(index);
    const uint64_t number = m_table.NumberOf(index);
    // Its own parent, or a parent past the table: nowhere to look.
    if (parent >= m_table.Count() || parent == number) {
        step.id = folder && m_unnamedId != kNoId ? m_unnamedId : m_rootId;
        return step;
    }
    const uint64_t known = m_table.FolderDataId(parent);
    if (known != kNoId) {
        step.id = known;
        return step;
    }
    if (parentResult) {
        // The parent slot was just filed and gave no folder of its own: its
        // children follow it into the folder it went to.
        step.id = *parentResult != kNoId ? *parentResult : m_rootId;
        // Recorded so that the parent's other children find the folder without walking again.
        m_table.SetFolderDataId(parent, step.id);
        return step;
    }
    const uint32_t slot = m_table.IndexOfNumber(parent);
    IDRFileInfo* parentRecord = slot != CDRNtfsRecordTable::kNoIndex ? m_table.Record(slot) : nullptr;
    // A missing parent, or a parent number held by a file, is treated as lost.
    if (!parentRecord || parentRecord->GetFileType() == kDRFileTypeFile) {
        step.id = LostParent(parent, folder);
        return step;
    }
    // Parent records of other types send the child to the root.
    if (parentRecord->GetFileType() != kDRFileTypeFolder) {
        step.id = m_rootId;
        return step;
    }
    if (m_onStack[slot]) {
        // A cycle of parent links: it is cut here.
        step.id = m_unnamedId != kNoId ? m_unnamedId : m_rootId;
        return step;
    }
    // The caller pushes the parent's slot and resolves it first.
    step.needsParent = true;
    step.parentIndex = slot;
    return step;
}

uint64_t CDRNtfsFolderTree::LostParent(uint64_t number, bool folder)
{
    // Folders share the current unnamed folder, and the lost number is mapped to it.
    if (folder && m_unnamedId != kNoId) {
        m_table.SetFolderDataId(number, m_unnamedId);
        return m_unnamedId;
    }
    // For a file, or when no unnamed folder exists yet, a new unnamed folder is made each time.
    const uint64_t made = NewUnnamedFolder(number);
    return made != kNoId ? made : m_rootId;
}

void CDRNtfsFolderTree::RebuildFolders(CDRTaskCtrl* task)
{
    if (!m_table.Ready() || !task) return;
    const uint64_t count = m_table.Count();
    task->SetTaskSubStep(task->GetTaskSubStep() + 1);
    task->SetTaskCount(count);
    task->SetTaskLeft(count);
    // Set before the walk, so children of the root directory find the volume root at once.
    m_table.SetFolderDataId(kRootDirectory, m_rootId);
    for (uint64_t index = 0; index < count; ++index) {
        task->SetTaskLeft(count - index);
        IDRFileInfo* record = m_table.Record(index);
        if (!record) continue;
        const uint64_t known = m_table.FolderDataId(m_table.NumberOf(index));
        // A folder whose number already maps to another item, which carved records made earlier.
        if (record->GetFileType() == kDRFileTypeFolder && known != kNoId && known != record->GetFileID()) {
            Record item = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(known)));
            if (item && IsStandIn(*item, true)) {
                // A placeholder made for carved children takes the folder's
                // information and stays where it is, with those children.
                const uint64_t parentId = item->GetParentID();
                // CopyFileInfo is followed by restoring the item's id and parent, so the item
                // stays where it was filed.
                item->CopyFileInfo(record);
                item->SetFileID(known);
                item->SetParentID(parentId);
                m_dataManager->Modify(static_cast<long long>(known), item.Get(), nullptr);
                m_table.SetRecord(index, item);
            } else if (!item) {
                // When the known item is gone from the store, the record is filed with that id as
                // its parent.
                FileInto(known, *record);
            }
        } else {
            Insert(index);
        }
        DropUnfiled(index);
    }
    task->SetTaskLeft(0);
}

}  // namespace NORV
