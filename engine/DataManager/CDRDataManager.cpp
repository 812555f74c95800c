/*
 * Keeps one device's file records: node pointers sit in an array whose index is the record id, and
 * each parent id maps to lists of file and folder child ids. One critical section guards the
 * array, the lists, the fetch cursor and the notify fields; the *Locked helpers and MoveItem
 * expect it held, and most public methods take it themselves. Changes gather notes while locked
 * and reach the callback only after the lock is left. Moves out of a parent are marked pending and
 * dropped from its lists the next time ChildrenLocked reads that parent. Carved files are filed
 * under a raw root, then under class and extension folders made on first use.
 */
#include "DataManager/CDRDataManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/CDRFileInfo.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/XMutex.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// What one folder adds to a recursive count or size, and its folder children.
struct tagFolderPart {
    // This folder's part alone, as returned by the OwnValue callback: its child count, or its
    // summed file size.
    long long own = 0;
    // Folder children read in the same locked pass; they may name folders already seen, or this
    // folder itself.
    std::vector<long long> folders;
};
using FolderParts = std::unordered_map<long long, tagFolderPart>;

// The fields Modify compares and the change bit of each.
uint32_t ChangeMask(IDRFileInfo& stored, IDRFileInfo& updated)
{
    struct Field {
        unsigned long long (IDRFileInfo::*get)();
        uint32_t bit;
    };
    // Each entry pairs a getter with its change bit: a field that differs between stored and
    // updated sets that bit. The name is compared apart, through IsSameName.
    static const Field kFields[] = {
        {&IDRFileInfo::GetFileSize, kItemModifySize},
        {&IDRFileInfo::GetFilePosition, kItemModifyPosition},
        {&IDRFileInfo::GetModifyTime, kItemModifyModifyTime},
        {&IDRFileInfo::GetCreateTime, kItemModifyCreateTime},
        {&IDRFileInfo::GetAccessTime, kItemModifyAccessTime},
        {&IDRFileInfo::GetFileID, kItemModifyFileId},
        {&IDRFileInfo::GetParentID, kItemModifyParentId},
        {&IDRFileInfo::GetFileAttr, kItemModifyAttr},
        {&IDRFileInfo::GetIsFileDeleted, kItemModifyDeleted},
        {&IDRFileInfo::GetCopyID, kItemModifyCopyId},
        {&IDRFileInfo::GetIsOriginDeleted, kItemModifyOriginDeleted},
        {&IDRFileInfo::GetParentPosition, kItemModifyParentPosition},
    };
    uint32_t mask = 0;
    for (const Field& field : kFields) {
        if ((stored.*field.get)() != (updated.*field.get)()) mask |= field.bit;
    }
    if (!stored.IsSameName(&updated)) mask |= kItemModifyName;
    return mask;
}

// Sizes come from disk: a total that would pass the largest value stays there.
long long SaturatedAdd(long long total, unsigned long long value)
{
    // room is how far total can still grow. Example: total LLONG_MAX-5 and value 10 gives room 5,
    // so the result is LLONG_MAX; value 5 lands exactly on LLONG_MAX.
    const unsigned long long room = static_cast<unsigned long long>(LLONG_MAX - total);
    return value > room ? LLONG_MAX : total + static_cast<long long>(value);
}

// The sum of every folder's own value over the tree below `root`. A folder
// listed in several places counts in each (its total is worked out once); a
// link back to a folder on the current path counts nothing, since parent
// links come from disk and may form cycles.
long long SumOverTree(long long root, const FolderParts& parts)
{
    // One folder on the explicit stack: next is the index of its next folder child, and sum is its
    // running total.
    struct Frame {
        long long folder;
        size_t next;
        long long sum;
    };
    // Totals of finished folders, reused when a folder is listed again elsewhere.
    std::unordered_map<long long, long long> totals;
    std::unordered_set<long long> onPath{root};
    // parts must hold every folder reachable from root, or at() throws std::out_of_range;
    // SumOverFolders fills it that way.
    std::vector<Frame> path{{root, 0, parts.at(root).own}};
    for (;;) {
        // top refers into path; it is not used after push_back, which may move the vector.
        Frame& top = path.back();
        const std::vector<long long>& folders = parts.at(top.folder).folders;
        if (top.next < folders.size()) {
            const long long child = folders[top.next++];
            const auto done = totals.find(child);
            if (done != totals.end()) {
                top.sum = SaturatedAdd(top.sum, static_cast<unsigned long long>(done->second));
            } else if (onPath.insert(child).second) {
                path.push_back({child, 0, parts.at(child).own});
            }
            continue;
        }
        // Copied before pop_back destroys the frame.
        const Frame finished = top;
        totals[finished.folder] = finished.sum;
        onPath.erase(finished.folder);
        path.pop_back();
        if (path.empty()) return finished.sum;
        path.back().sum = SaturatedAdd(path.back().sum, static_cast<unsigned long long>(finished.sum));
    }
}

// Only CDRFileInfo exposes the stored name; any other implementation gives an empty name and
// therefore no extension.
std::string NameOf(IDRFileInfo& record)
{
    CDRFileInfo* concrete = dynamic_cast<CDRFileInfo*>(&record);
    return concrete ? concrete->GetSelfFileName() : std::string();
}

}  // namespace

// The type manager may come back null; GetFileTypeMgr and GetRawParentLocked try to create it
// again when it is needed.
CDRDataManager::CDRDataManager(IDRUnknown* device)
    : m_device(CDRRefPtr<IDRUnknown>::Share(device)), m_pDataLock(init_critical())
{
    TARSK_CHECK(m_pDataLock != nullptr);
    m_fileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
}

CDRDataManager::~CDRDataManager()
{
    // The device's file systems are forgotten before the device reference is dropped, while
    // m_device still names it.
    if (CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr())) {
        registry->ForgetFileSystems(m_device.Get());
    }
    m_device.Reset();
    {
        CCriticalAutoLock lock(m_pDataLock);
        // Removed slots are null and are skipped; each live node is released through a fresh
        // wrapper.
        for (DR_FILE_INFO_ALL*& node : m_nodes) {
            if (!node) continue;
            // The last wrapper frees the node once the store lets go of it.
            Record wrapper = Record::Adopt(CreateFileInfoFromAll(0, node));
            if (wrapper) wrapper->GetAllFileInfo(0);
            node = nullptr;
        }
        m_children.clear();
    }
    // Adopting the kept reference makes Reset give it back; the lock is deleted last, after every
    // locked block has ended.
    CDRRefPtr<IDRUnknown>::Adopt(m_notifyObject).Reset();
    delete_critical(m_pDataLock);
}

void* CDRDataManager::GetInterface(const char* name)
{
    IDRDataManager* self = this;
    return FindInterface(name, this, self, {{kIDRDataManagerInterface, self}});
}

// Negative or past-the-end ids give null, as do removed slots. Those slots stay in the array so
// that later ids keep their index.
DR_FILE_INFO_ALL* CDRDataManager::NodeLocked(long long id) const
{
    if (id < 0 || static_cast<unsigned long long>(id) >= m_nodes.size()) return nullptr;
    return m_nodes[static_cast<size_t>(id)];
}

CDRDataManager::tagFOLDER_CHILD_VEC* CDRDataManager::ChildrenLocked(long long parent)
{
    auto found = m_children.find(parent);
    if (found == m_children.end()) return nullptr;
    tagFOLDER_CHILD_VEC& children = found->second;
    // Applying the removals here means that every reader sees lists without moved ids.
    // Erase-remove keeps the order of the rest, and an id is dropped from both lists whichever
    // kind it was.
    if (!children.pendingRemoval.empty()) {
        auto moved = [&children](long long id) { return children.pendingRemoval.count(id) != 0; };
        children.files.erase(std::remove_if(children.files.begin(), children.files.end(), moved), children.files.end());
        children.folders.erase(std::remove_if(children.folders.begin(), children.folders.end(), moved),
                               children.folders.end());
        children.pendingRemoval.clear();
    }
    return &children;
}

// Each call builds a new wrapper over the node; callers in this file adopt the returned reference.
IDRFileInfo* CDRDataManager::GetFileInfo(long long id)
{
    CCriticalAutoLock lock(m_pDataLock);
    DR_FILE_INFO_ALL* node = NodeLocked(id);
    return node ? CreateFileInfoFromAll(0, node) : nullptr;
}

// Iterates by position: previous is the index of the last child returned, or -1 to start. Example:
// previous 2 gives the fourth id. GetFileInfo takes the lock again while it is held here.
IDRFileInfo* CDRDataManager::GetChild(long long parent, long long previous, bool folder)
{
    CCriticalAutoLock lock(m_pDataLock);
    tagFOLDER_CHILD_VEC* children = ChildrenLocked(parent);
    if (!children || previous < -1) return nullptr;
    const std::vector<long long>& ids = folder ? children->folders : children->files;
    // previous -1 becomes position 0; values below -1 were refused above.
    const unsigned long long position = static_cast<unsigned long long>(previous) + 1;
    if (position >= ids.size()) return nullptr;
    return GetFileInfo(ids[static_cast<size_t>(position)]);
}

IDRFileInfo* CDRDataManager::GetChildFile(long long parent, long long previous)
{
    return GetChild(parent, previous, false);
}

IDRFileInfo* CDRDataManager::GetChildFolder(long long parent, long long previous)
{
    return GetChild(parent, previous, true);
}

// Copies let callers walk the lists with the lock left, at the cost of seeing them as they were
// when copied.
bool CDRDataManager::SnapshotChildren(long long parent, std::vector<long long>& files, std::vector<long long>& folders)
{
    CCriticalAutoLock lock(m_pDataLock);
    tagFOLDER_CHILD_VEC* children = ChildrenLocked(parent);
    if (!children) return false;
    files = children->files;
    folders = children->folders;
    return true;
}

long long CDRDataManager::SumOverFolders(long long parent, bool recursive, const OwnValue& ownOf)
{
    // Each folder is read once (the lock is left between folders); the sum
    // then runs over the lists as they were read.
    FolderParts parts;
    std::vector<long long> pending{parent};
    while (!pending.empty()) {
        const long long folder = pending.back();
        pending.pop_back();
        // A folder reached twice is read once; SumOverTree then counts its total wherever it is
        // listed.
        if (parts.count(folder) != 0) continue;
        tagFolderPart& part = parts[folder];
        part.own = ownOf(folder, part.folders);
        // Not recursive: the parent's own value alone, with no tree walk.
        if (!recursive) return part.own;
        for (long long child : part.folders) {
            if (parts.count(child) == 0) pending.push_back(child);
        }
    }
    return SumOverTree(parent, parts);
}

long long CDRDataManager::CountChildren(long long parent, bool recursive, bool folders)
{
    // Counted under the lock: the lists can be long, and only the folder
    // children are needed further.
    return SumOverFolders(parent, recursive, [this, folders](long long folder, std::vector<long long>& subfolders) {
        CCriticalAutoLock lock(m_pDataLock);
        tagFOLDER_CHILD_VEC* children = ChildrenLocked(folder);
        // A folder with no lists counts 0 and hands out no subfolders.
        if (!children) return 0LL;
        subfolders = children->folders;
        return static_cast<long long>((folders ? children->folders : children->files).size());
    });
}

long long CDRDataManager::GetChildFileCount(long long parent, bool recursive)
{
    return CountChildren(parent, recursive, false);
}

long long CDRDataManager::GetChildFolderCount(long long parent, bool recursive)
{
    return CountChildren(parent, recursive, true);
}

long long CDRDataManager::GetChildFileSize(long long parent, bool recursive)
{
    return SumOverFolders(parent, recursive, [this](long long folder, std::vector<long long>& subfolders) {
        std::vector<long long> files;
        // The result is ignored: for a folder without lists both vectors stay empty and it totals
        // 0.
        SnapshotChildren(folder, files, subfolders);
        // Each record is looked up with the lock left in between.
        long long total = 0;
        for (long long id : files) {
            Record record = Record::Adopt(GetFileInfo(id));
            // Ids now removed, or listed as files but now folders, are skipped; the total
            // saturates at LLONG_MAX.
            if (record && record->IsFolder() == 0) total = SaturatedAdd(total, record->GetFileSize());
        }
        return total;
    });
}

bool CDRDataManager::IsFolderOrRoot(long long id)
{
    Record record = Record::Adopt(GetFileInfo(id));
    if (!record) return false;
    // Only folder and file-system-root types may take part in CopyChildrens.
    const unsigned long long type = record->GetFileType();
    return type == kDRFileTypeFolder || type == kDRFileTypeFileSystemRoot;
}

bool CDRDataManager::CopyChildrens(long long destination, long long source, bool deep)
{
    if (!IsFolderOrRoot(destination) || !IsFolderOrRoot(source)) return false;
    // Shallow copy: the same ids become listed under both parents. No records are made, and the
    // records' parent ids are left unchanged.
    if (deep) return CopyDeep(destination, source);
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        CCriticalAutoLock lock(m_pDataLock);
        tagFOLDER_CHILD_VEC* from = ChildrenLocked(source);
        if (!from) return false;
        // Copied first, so that a destination equal to the source does not append a vector to
        // itself.
        const tagFOLDER_CHILD_VEC copied = *from;
        // Creates the destination's lists when it has none.
        tagFOLDER_CHILD_VEC& to = m_children[destination];
        to.files.insert(to.files.end(), copied.files.begin(), copied.files.end());
        to.folders.insert(to.folders.end(), copied.folders.begin(), copied.folders.end());
        return true;
    });
}

bool CDRDataManager::CopyDeep(long long destination, long long source)
{
    // Nothing this copy files is copied again, so a folder copied into its
    // own subtree ends; a folder is not opened again below itself, so a
    // cycle of links ends. A folder listed in several places is copied whole
    // in each.
    const long long firstNewId = GetItemCount();
    auto copyChild = [&](long long id, long long parent) -> long long {
        if (id >= firstNewId) return -1;
        Record original = Record::Adopt(GetFileInfo(id));
        // A blank record takes the original's fields and is filed through Insert, which locks,
        // checks the volume size and notifies on each copy.
        Record copy = Record::Adopt(CreateFileInfo(0));
        if (!original || !copy) return -1;
        copy->CopyFileInfo(original.Get());
        return Insert(parent, copy.Get());
    };
    struct Frame {
        long long destination;
        long long source;
        std::vector<long long> folders;
        size_t next;
    };
    std::vector<Frame> path;
    std::unordered_set<long long> onPath;
    // Copies the source's files and puts its folders up next.
    auto open = [&](long long to, long long from) {
        std::vector<long long> files;
        std::vector<long long> folders;
        // Only this first listing decides the result; failed copies below it do not change it.
        const bool listed = SnapshotChildren(from, files, folders);
        for (long long id : files) copyChild(id, to);
        // Folders move into the frame; path may reallocate, so no Frame reference is kept across
        // open.
        path.push_back({to, from, std::move(folders), 0});
        onPath.insert(from);
        return listed;
    };
    if (!open(destination, source)) return false;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.folders.size()) {
            onPath.erase(top.source);
            path.pop_back();
            continue;
        }
        const long long folder = top.folders[top.next++];
        // top is read before open pushes a frame; -1 means the copy was refused or failed, and
        // that subtree is not opened.
        const long long copied = copyChild(folder, top.destination);
        if (copied >= 0 && onPath.count(folder) == 0) open(copied, folder);
    }
    return true;
}

long long CDRDataManager::Insert(long long parent, IDRUnknown* record)
{
    IDRFileInfo* info = dynamic_cast<IDRFileInfo*>(record);
    if (!info) return -1;
    // Carved files are bounded by the device where they are found, and go
    // under folders of their own rather than below parent.
    const unsigned long long type = info->GetFileType();
    // Only plain files are checked against their volume's size; folders, roots and carved files
    // skip that check.
    const bool inVolume = info->IsFolder() != 1 && type != kDRFileTypeFileSystemRoot && !IsCarvedFileType(type);
    const unsigned long long size = info->GetFileSize();
    Notes notes;
    const long long id = TarskBased::Guarded(TARSK_HERE, -1LL, [&] {
        CCriticalAutoLock lock(m_pDataLock);
        if (inVolume && !FitsVolumeLocked(size, parent)) return -1LL;
        // A filed record must not make folders for a name it got since.
        const unsigned long long filedId = info->GetFileID();
        if (filedId != kDRNoId) return static_cast<long long>(filedId);
        // For carved files the given parent is replaced by a raw folder chosen by extension; it
        // can be -1 when none could be made.
        if (IsCarvedFileType(info->GetFileType())) parent = GetRawParentLocked(*info, notes);
        return InsertLocked(parent, *info, notes);
    });
    // Reported after the lock is left, so the callback may call back into the store.
    Notify(notes);
    return id;
}

bool CDRDataManager::FitsVolumeLocked(unsigned long long size, long long parent) const
{
    // A size read from damaged or stray records can pass the whole disk: such
    // a file cannot lie in its volume, and would swell every total it is
    // counted in. A volume larger than its cut-short image keeps its files.
    // Read from the nodes themselves: every filed file asks.
    const long long steps = static_cast<long long>(m_nodes.size());
    long long current = parent;
    // step <= steps bounds the walk by the store size, so a parent cycle ends and the file is
    // kept.
    for (long long step = 0; current >= 0 && step <= steps; ++step) {
        const DR_FILE_INFO_ALL* node = NodeLocked(current);
        // A missing or removed node ends the walk with no volume found, so the file is kept.
        if (!node) return true;
        // Fields are read straight from the node with acquire loads, with no wrapper built per
        // step.
        const DR_FILE_BASIC_INFO* basic = node->BasicInfo.load(std::memory_order_acquire);
        if (basic && basic->Get(DRBasicField::FileType) == kDRFileTypeFileSystemRoot) {
            const uint64_t volumeBytes = basic->Get(DRBasicField::FileSize);
            // A root of size 0 has no known size and takes any file. Example: a volume of 1000
            // bytes refuses a file of 1001.
            return volumeBytes == 0 || size <= volumeBytes;
        }
        current = static_cast<long long>(node->ParentID.load(std::memory_order_acquire));
    }
    return true;
}

CDRRefPtr<IDRFileInfo> CDRDataManager::RootAtOrAbove(long long id)
{
    // Parent links come from disk: a walk longer than the store is a cycle.
    const long long steps = GetItemCount();
    long long current = id;
    for (long long step = 0; current >= 0 && step <= steps; ++step) {
        Record record = Record::Adopt(GetFileInfo(current));
        if (!record) return nullptr;
        if (record->GetFileType() == kDRFileTypeFileSystemRoot) return record;
        current = static_cast<long long>(record->GetParentID());
    }
    return nullptr;
}

long long CDRDataManager::InsertLocked(long long parent, IDRFileInfo& record, Notes& notes)
{
    const unsigned long long filedId = record.GetFileID();
    if (filedId != kDRNoId) return static_cast<long long>(filedId);
    m_nodes.push_back(nullptr);  // grows first: nothing changes when it cannot
    // GetAllFileInfo(1) gives the node that the slot will keep; on null the placeholder is popped
    // again, so the ids are unchanged.
    DR_FILE_INFO_ALL* node = record.GetAllFileInfo(1);
    if (!node) {
        m_nodes.pop_back();
        return -1;
    }
    const long long id = static_cast<long long>(m_nodes.size() - 1);
    m_nodes.back() = node;
    // parent is stored as given, -1 included; such a record is listed under -1.
    record.SetParentID(static_cast<unsigned long long>(parent));
    record.SetFileID(static_cast<unsigned long long>(id));
    // The insert is noted before the link is made, so it is reported even when linking fails.
    notes.push_back({id, kItemModifyInsert});
    // Without room for the link the record stays filed, unlinked.
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        tagFOLDER_CHILD_VEC& children = m_children[parent];
        (record.IsFolder() == 1 ? children.folders : children.files).push_back(id);
        return 0;
    });
    return id;
}

// Ids are never reused: the slot becomes null and the id stays in its parent's lists, where
// lookups now give null. The result is 0 in every case.
long long CDRDataManager::Remove(long long id)
{
    {
        CCriticalAutoLock lock(m_pDataLock);
        DR_FILE_INFO_ALL* node = NodeLocked(id);
        if (!node) return 0;
        Record wrapper = Record::Adopt(CreateFileInfoFromAll(0, node));
        if (!wrapper) return 0;
        wrapper->GetAllFileInfo(0);
        m_nodes[static_cast<size_t>(id)] = nullptr;
    }
    Notify({{id, kItemModifyRemove}});
    return 0;
}

long long CDRDataManager::GetItemCount()
{
    CCriticalAutoLock lock(m_pDataLock);
    return static_cast<long long>(m_nodes.size());
}

// With a null array, returns how many records there are (all) or how many are not yet fetched
// (new). With an array, fills up to capacity with new references and returns 0. Both modes move
// m_fetchCursor past the last filled index. Example: with 10 records, cursor 4 and capacity 3, new
// fills ids 4 to 6 and the cursor becomes 7. Removed slots fill as null.
long long CDRDataManager::GetFileList(IDRUnknown** array, unsigned long long capacity, eDataManagerFileStat stat)
{
    CCriticalAutoLock lock(m_pDataLock);
    const unsigned long long count = m_nodes.size();
    unsigned long long first = 0;
    if (stat == kDataManagerAllFiles) {
        if (!array || count == 0) return static_cast<long long>(count);
    } else if (stat == kDataManagerNewFiles) {
        // Kept within count before it is used as a start index.
        m_fetchCursor = std::min(m_fetchCursor, count);
        if (!array || m_fetchCursor == count) return static_cast<long long>(count - m_fetchCursor);
        first = m_fetchCursor;
    } else {
        return -1;
    }
    const unsigned long long filled = std::min(count - first, capacity);
    for (unsigned long long i = 0; i < filled; ++i) array[i] = GetFileInfo(static_cast<long long>(first + i));
    m_fetchCursor = first + filled;
    return 0;
}

// A manual hold on the same lock the methods take; each true call needs a matching false call.
// Returns its argument.
bool CDRDataManager::LockData(bool lock)
{
    if (lock) {
        enter_critical(m_pDataLock);
    } else {
        leave_critical(m_pDataLock);
    }
    return lock;
}

// Caller holds the lock. Example: id 7 moves from A to B and back to A before A is read; A's
// pending mark is applied first, so the returning 7 survives.
void CDRDataManager::MoveItem(long long oldParent, long long newParent, long long id, bool isFolder)
{
    if (oldParent == newParent) return;
    auto old = m_children.find(oldParent);
    // The old parent is marked instead of scanned; ChildrenLocked drops the id later.
    if (old != m_children.end()) old->second.pendingRemoval[id] = isFolder;
    tagFOLDER_CHILD_VEC& children = m_children[newParent];
    // A child coming back before its removal was applied: apply it first so
    // the returning id is not dropped with the stale one.
    if (children.pendingRemoval.count(id) != 0) ChildrenLocked(newParent);
    (isFolder ? children.folders : children.files).push_back(id);
}

long long CDRDataManager::Modify(long long id, IDRUnknown* record, const char*)
{
    IDRFileInfo* updated = dynamic_cast<IDRFileInfo*>(record);
    if (!updated) return -1;
    Notes notes;
    const bool replaced = TarskBased::Guarded(TARSK_HERE, false, [&] {
        CCriticalAutoLock lock(m_pDataLock);
        return ModifyLocked(id, *updated, notes);
    });
    Notify(notes);
    return replaced ? 0 : -1;
}

bool CDRDataManager::ModifyLocked(long long id, IDRFileInfo& updated, Notes& notes)
{
    // stored wraps the old node, so the change mask is taken before the slot is replaced.
    Record stored = Record::Adopt(GetFileInfo(id));
    if (!stored) return false;
    // A record filed under another id would end up in two slots.
    const unsigned long long updatedId = updated.GetFileID();
    // An unfiled record, or one already filed under this id, may replace the node.
    if (updatedId != kDRNoId && updatedId != static_cast<unsigned long long>(id)) return false;
    const uint32_t mask = ChangeMask(*stored, updated);
    DR_FILE_INFO_ALL* node = updated.GetAllFileInfo(1);
    if (!node) return false;
    // Lists follow the updated record's parent and kind; MoveItem does nothing when the parent is
    // unchanged.
    MoveItem(static_cast<long long>(stored->GetParentID()), static_cast<long long>(updated.GetParentID()), id,
             updated.IsFolder() == 1);
    // The old node goes with its last wrapper, unless it is the same node.
    if (node != m_nodes[static_cast<size_t>(id)]) stored->GetAllFileInfo(0);
    m_nodes[static_cast<size_t>(id)] = node;
    // updated now counts as filed under id, so a later Insert of it returns id.
    updated.SetFileID(static_cast<unsigned long long>(id));
    notes.push_back({id, mask});
    return true;
}

long long CDRDataManager::ModifyNotify(long long id, IDRUnknown* record, ITEM_MODIFY_NOTIFY_MESSAGE& message)
{
    IDRFileInfo* updated = dynamic_cast<IDRFileInfo*>(record);
    if (!updated) return -1;
    const bool found = TarskBased::Guarded(TARSK_HERE, false, [&] {
        CCriticalAutoLock lock(m_pDataLock);
        Record stored = Record::Adopt(GetFileInfo(id));
        if (!stored) return false;
        // Only a parent change is applied, by moving the id and writing the stored record's
        // parent; every bit in the mask is reported as given.
        if (message.mask & kItemModifyParentId) {
            const unsigned long long newParent = updated->GetParentID();
            MoveItem(static_cast<long long>(stored->GetParentID()), static_cast<long long>(newParent), id,
                     updated->IsFolder() == 1);
            stored->SetParentID(newParent);
        }
        return true;
    });
    if (!found) return -1;
    Notify({{id, message.mask}});
    return 0;
}

void CDRDataManager::SetNotifyCallBack(IDRUnknown* object, DataManagerNotifyCallBack callback)
{
    IDRUnknown* previous = nullptr;
    {
        CCriticalAutoLock lock(m_pDataLock);
        // The caller hands over one reference each time, even for the object
        // already kept: the kept reference is given back either way.
        if (object) {
            previous = m_notifyObject;
            m_notifyObject = object;
        }
        if (callback) m_notifyCallBack = callback;
    }
    // The old reference is released after the lock is left.
    CDRRefPtr<IDRUnknown>::Adopt(previous).Reset();
}

void CDRDataManager::Notify(const Notes& notes)
{
    if (notes.empty()) return;
    DataManagerNotifyCallBack callback;
    CDRRefPtr<IDRUnknown> object;
    {
        CCriticalAutoLock lock(m_pDataLock);
        // Callback and object are taken under the lock, and the object is shared, so a concurrent
        // SetNotifyCallBack cannot release it during the calls.
        callback = m_notifyCallBack;
        object = CDRRefPtr<IDRUnknown>::Share(m_notifyObject);
    }
    if (!callback) return;
    for (const tagNote& note : notes) callback(object.Get(), note.id, ITEM_MODIFY_NOTIFY_MESSAGE{note.mask});
}

IDRFileTypeMgr* CDRDataManager::GetFileTypeMgr()
{
    CCriticalAutoLock lock(m_pDataLock);
    if (!m_fileTypeMgr) m_fileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    // Made lazily; returns a new reference, or null when it cannot be made.
    return CDRRefPtr<IDRFileTypeMgr>(m_fileTypeMgr).Detach();
}

void CDRDataManager::InitRawId(long long id)
{
    Notes notes;
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        CCriticalAutoLock lock(m_pDataLock);
        InitRawIdLocked(id, notes);
        return 0;
    });
    Notify(notes);
}

void CDRDataManager::InitRawIdLocked(long long id, Notes& notes)
{
    // Only the first call with a type manager present sets the raw root, even when the rename
    // below fails.
    if (!m_fileTypeMgr || m_rawRootId != -1) return;
    m_rawRootId = id;
    char describe[512] = {};
    // Passing one byte less than the buffer keeps a terminating zero.
    if (!m_fileTypeMgr->GetMgrDescribe(describe, sizeof(describe) - 1) || describe[0] == '\0') return;
    Record root = Record::Adopt(GetFileInfo(id));
    if (!root || root->SetFileName(describe, 0) != 0) return;
    // Renaming the root through ModifyLocked records a name-change note for it.
    ModifyLocked(id, *root, notes);
}

long long CDRDataManager::GetRawParentLocked(IDRFileInfo& record, Notes& notes)
{
    if (!m_fileTypeMgr) m_fileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    if (!m_fileTypeMgr) return -1;
    std::string extension;
    GetFileExtName(NameOf(record), extension);
    const unsigned long long typeId = GetFileTypeExtName(extension);
    // Without a usable type id (no extension, or one of more than 8 bytes)
    // the file goes into its class folder: all such files would otherwise
    // share one extension folder.
    const bool hasType = typeId != 0 && typeId != ~0ull;
    // Defaults: class Other with no extension folder yet (-1).
    tagFileFormatSetting format{kFileClassOther, -1};
    if (hasType) m_fileTypeMgr->GetFileFormat(&format, typeId);
    // nValue holds the extension folder already made for this type.
    if (format.nValue != -1) return format.nValue;

    const eFileClass fileClass = static_cast<eFileClass>(format.nClass);
    tagFileTypeSetting classSetting{};
    if (!m_fileTypeMgr->GetFileClass(&classSetting, fileClass)) return -1;
    // The class folder is made under the raw root on first use and saved back into the manager.
    if (classSetting.nId == -1) {
        InitFileTypeLocked(classSetting, notes);
        if (classSetting.nId == -1) return -1;
        m_fileTypeMgr->SetFileClass(&classSetting, fileClass);
    }
    if (!hasType) return classSetting.nId;
    // The extension folder is made under the class folder; its id is cached in the manager for the
    // next file of this type.
    format.nValue = InitFileFormatLocked(classSetting.nId, extension, notes);
    if (format.nValue != -1) m_fileTypeMgr->SetFileFormat(&format, typeId);
    return format.nValue;
}

void CDRDataManager::InitFileTypeLocked(tagFileTypeSetting& setting, Notes& notes)
{
    if (setting.nId != -1) return;
    // With no raw root yet, id 0 is taken as the raw root.
    if (m_rawRootId == -1) InitRawIdLocked(0, notes);
    if (m_rawRootId == -1) return;
    Record folder = Record::Adopt(CreateFileInfo(kDRFileTypeFolder));
    if (!folder || folder->SetFileName(setting.szName, 0) != 0) return;
    // The class folder is filed under the raw root, named from the setting; nId stays -1 on
    // failure.
    setting.nId = InsertLocked(m_rawRootId, *folder, notes);
}

long long CDRDataManager::InitFileFormatLocked(long long classFolder, const std::string& extension, Notes& notes)
{
    Record folder = Record::Adopt(CreateFileInfo(kDRFileTypeFolder));
    if (!folder || folder->SetFileName(extension.c_str(), 0) != 0) return -1;
    return InsertLocked(classFolder, *folder, notes);
}

IDRFileSystem* CDRDataManager::GetFileSystem(long long id)
{
    // The registry looks up the file system by device and by the root record found at or above id.
    const Record root = RootAtOrAbove(id);
    if (!root) return nullptr;
    CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    return registry ? registry->GetFileSystem(m_device.Get(), root.Get()) : nullptr;
}

IDRUnknown* CDRDataManager::GetDevice() { return CDRRefPtr<IDRUnknown>(m_device).Detach(); }

long long CDRDataManager::GetSectorFromOffset(long long id, long long offset)
{
    CDRRefPtr<IDRFileSystem> fileSystem;
    return SectorOf(id, offset, fileSystem);
}

long long CDRDataManager::GetCluserFromOffset(long long id, long long offset)
{
    CDRRefPtr<IDRFileSystem> fileSystem;
    const long long sector = SectorOf(id, offset, fileSystem);
    if (sector < 0) return -1;
    // fileSystem is always set by SectorOf before it can return a sector of 0 or more.
    return static_cast<long long>(fileSystem->GetCluserFromSector(static_cast<unsigned long long>(sector)));
}

long long CDRDataManager::SectorOf(long long id, long long offset, CDRRefPtr<IDRFileSystem>& fileSystem)
{
    Record record = Record::Adopt(GetFileInfo(id));
    if (!record) return -1;
    fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetFileSystem(id));
    if (!fileSystem) return -1;
    int stream = -1;
    // The record's stream from its file system maps the offset to a sector; -1 when any piece is
    // missing.
    CDRRefPtr<IDRFileStream> data = CDRRefPtr<IDRFileStream>::Adopt(fileSystem->GetStream(record.Get(), stream));
    return data ? data->GetSector(offset) : -1;
}

extern "C" IDRDataManager* CreateDataManager(IDRUnknown* device)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRDataManager*>(nullptr), [device]() -> IDRDataManager* {
        // A null device throws kErrBadPointer inside Guarded, so the result is null rather than a
        // store.
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRDataManager(device);
    });
}

}  // namespace NORV
