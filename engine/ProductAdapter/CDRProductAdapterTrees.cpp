// Result trees: the path, deleted-files and file-type trees built from the
// data manager once the scan has ended.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/CDRRebuildData.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRecycleBinHook.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

// The slot of m_tasks whose task is waited on when no rebuild task is given.
constexpr int kSlotScan = 0;
constexpr unsigned int kScanWaitMs = 1000;
// The longer wait step is used while m_cleared is set. Each Wait is followed by a fresh check of
// the scan's end and of a forced exit.
constexpr unsigned int kClearedScanWaitMs = 10000;
// ItemText asks for this many bytes into a zeroed buffer four bytes larger, so the text always
// ends in a zero.
constexpr int kItemTextBytes = 512;
// All bits set: the id of the top folder that has no record of its own, for which
// InsertFolderWithFiles makes a device record named "hard drive".
constexpr unsigned long long kNoId = ~0ull;
// Files of this type are counted in m_needRenameCount when they are listed.
constexpr unsigned long long kCarvedWithEnd = 21;
// The most extension characters used for a file-type folder. GetFileInfoType gives longer
// extensions no type at all.
constexpr size_t kMaxTypeFolderChars = 8;

std::string ItemText(ITreeCtrl* tree, void* item)
{
    char text[kItemTextBytes + 4] = {};
    tree->GetItemText(item, text, kItemTextBytes);
    // strnlen is bounded by the buffer, so text missing its terminator still ends at the buffer's
    // size.
    return std::string(text, strnlen(text, sizeof(text)));
}

// Folders whose files named $R... or #R... are recycle-bin entries.
bool IsRecycledEntryFolderText(const std::string& text)
{
    // The "S-1-5-" prefix is compared case-sensitively, while the three folder names are compared
    // in lower case: "$Recycle.Bin" matches.
    if (text.compare(0, 6, "S-1-5-") == 0) return true;
    std::string lower = text;
    MakeCStringLower(lower);
    return lower == "$recycle.bin" || lower == "$recycler" || lower == "$recycled";
}

bool IsRecycledEntryName(const std::string& name)
{
    // Case-sensitive: "$r..." is not taken as a recycled entry.
    return name.compare(0, 2, "$R") == 0 || name.compare(0, 2, "#R") == 0;
}

int ClassIcon(unsigned long long fileClass)
{
    // The six document classes share one icon, and any class not listed gets the "other" icon.
    switch (fileClass) {
    case kFileClassVideos: return kClassIconVideos;
    case kFileClassAudios: return kClassIconAudios;
    case kFileClassCompressFiles: return kClassIconArchives;
    case kFileClassMails: return kClassIconMails;
    case kFileClassOffice2003Documents:
    case kFileClassOffice2007Documents:
    case kFileClassPdf:
    case kFileClassTextFile:
    case kFileClassXml:
    case kFileClassSourceCode: return kClassIconDocuments;
    case kFileClassPictures: return kClassIconPictures;
    default: return kClassIconOther;
    }
}

// pszText points into the caller's string, so that string must live until InsertItem returns.
// Top-level folders get the drive icon, all others the folder icon.
tagTREEINSERTSTRUCT FolderInsert(void* parent, std::string& text, void* data)
{
    tagTREEINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = kTreeInsertLast;
    insert.mask = kTreeInsertMask;
    insert.pszText = &text[0];
    insert.iImage = -1;
    insert.iSelectedImage = parent == kTreeRootHandle ? kIconCodeDrive : kIconCodeFolder;
    insert.lParam = data;
    return insert;
}

// Puts a new link at the head of a folder's file list and makes room for its check bit.
template <class Link>
Link* PushLink(tagFILE_LINK*& head, uint64_t& checkWord, uint64_t& checkBits, int64_t fileId)
{
    // When no check bit can be added, no link is made and the list is left as it was. New links go
    // to the head, so a list runs newest first.
    if (!AddFileCheckBit(checkWord, checkBits)) return nullptr;
    Link* link = new Link();
    link->fileId = fileId;
    link->next = head;
    head = link;
    return link;
}

void AddToTreeTotals(ITreeCtrl* tree, IDRFileInfo* record)
{
    tree->SetAllFileSize(tree->GetAllFileSize() + record->GetFileSize());
    tree->SetFileItems(tree->GetFileItems() + 1);
}

// Must be given the link type the list was built with, because each node is deleted through that
// type; file-type trees hold tagTYPE_FILE_LINK nodes.
template <class Link>
void FreeLinks(tagFILE_LINK*& head)
{
    while (head) {
        tagFILE_LINK* next = head->next;
        delete static_cast<Link*>(head);
        head = next;
    }
}

// Empties a folder record; with freeRecord the record goes too.
template <class Record>
void EmptyFolderRecord(Record* data, bool typeLinks, bool freeRecord)
{
    // A checked folder keeps its files unless the record itself goes.
    if ((data->checkWord & kCheckStateMask) != kItemChecked || freeRecord) {
        if (typeLinks)
            FreeLinks<tagTYPE_FILE_LINK>(data->files);
        else
            FreeLinks<tagFILE_LINK>(data->files);
    }
    // The check bits are cleared even when a checked folder keeps its links.
    ClearFileCheckBits(data->checkWord, data->checkBits);
    if (freeRecord) delete data;
}

}  // namespace

// Nothing is built unless the scanner, all three trees, both scanner services, the data manager
// and the device are present.
void CDRProductAdapter::RebuildFiles(CDRRebuildData* rebuildTask)
{
    if (!m_pScanner || !m_pPathTree || !m_pFileTypeTree || !m_pDeletedTree) return;
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!services.getDataInterface || !services.getDeviceInterface) return;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(services.getDeviceInterface(m_pScanner));
    if (!data || !device) return;
    // A fresh type manager is made, so the folder handles cached from earlier trees are not
    // reused.
    m_rebuildFileTypeMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    // A forced exit while waiting leaves the trees as they are.
    if (!WaitForScanEnd(rebuildTask)) return;
    FillResultTrees(data.Get(), m_resultRootId, rebuildTask);
}

// The recycle-bin and desktop folders are filled only after the walk, and the empty gathered
// folders and roots are removed only after that, so folders these steps fill are not removed as
// empty.
void CDRProductAdapter::FillResultTrees(IDRDataManager* data, unsigned long long rootId, CDRRebuildData* rebuildTask)
{
    m_rebuildTask = rebuildTask;
    const long long root = static_cast<long long>(rootId);
    // A negative child count from the data manager is treated as zero files to rebuild.
    m_rebuildLeft = static_cast<unsigned long long>(std::max(0LL, data->GetChildFileCount(root, true)));
    if (m_rebuildTask) {
        m_rebuildTask->SetTaskStep(0);
        m_rebuildTask->SetTaskCount(m_rebuildLeft);
        m_rebuildTask->SetTaskLeft(m_rebuildLeft);
    }
    InsertData2Tree(data, rootId, kTreeRootHandle);
    AddAllRecycleBinTreeItems(m_pPathTree);
    AddAllDeskTopTreeItems(m_pPathTree);
    RemoveEmptyGatheredFolders(m_pPathTree);
    RemoveEmptyRoots(m_pPathTree);
    GetFileSubFolder(m_pPathTree, m_pPathTree->GetRootItem());
    GetFileSubFolder(m_pFileTypeTree, m_pFileTypeTree->GetRootItem());
    GetFileSubFolder(m_pDeletedTree, m_pDeletedTree->GetRootItem());
    if (m_rebuildTask) m_rebuildTask->SetTaskLeft(0);
    m_rebuildTask = nullptr;
    // Clearing the cached recycle test keeps items of this fill from being answered from a stale
    // test.
    m_recycleTestItem = nullptr;
}

bool CDRProductAdapter::WaitForScanEnd(CDRRebuildData* rebuild)
{
    // The rebuild task holds its scan task; the slot may change meanwhile.
    IDRTaskCtrl* scan = rebuild ? rebuild->GetScanTask() : m_tasks[kSlotScan].Get();
    // m_cleared is read once, so the step length does not change during one wait.
    const unsigned int stepMs = m_cleared.load() ? kClearedScanWaitMs : kScanWaitMs;
    // Waiting on the scan's thread wakes as soon as it ends.
    while (scan && !CDRRebuildData::ScanEnded(scan)) {
        // A forced exit can end the wait only when a rebuild task is given. Without one, the loop
        // waits until the scan ends.
        if (rebuild && rebuild->GetState() == kTaskForcedExit) return false;
        scan->Wait(stepMs);
    }
    return true;
}

// Returns the item made for the first folder, or null. A subfolder that yields no item is not
// descended into.
void* CDRProductAdapter::InsertData2Tree(IDRDataManager* dm, unsigned long long id, void* parent)
{
    if (!parent || !dm || !m_pPathTree || !m_pFileTypeTree || !m_pDeletedTree) return nullptr;
    // Depth first with an explicit stack; a folder met twice (a cycle on a
    // damaged disk) is walked once.
    struct tagPending {
        unsigned long long id;
        void* parent;
    };
    std::vector<tagPending> pending{{id, parent}};
    // The visited set covers the whole walk, so a folder reachable from two parents also gets only
    // one item.
    std::unordered_set<unsigned long long> visited{id};
    void* top = nullptr;
    bool first = true;
    while (!pending.empty()) {
        const tagPending folder = pending.back();
        pending.pop_back();
        void* item = InsertFolderWithFiles(dm, folder.id, folder.parent);
        if (first) top = item;
        first = false;
        if (!item) continue;
        std::vector<tagPending> children;
        const long long count = dm->GetChildFolderCount(static_cast<long long>(folder.id), false);
        for (long long k = 0; k < count; ++k) {
            const CDRRefPtr<IDRFileInfo> child =
                CDRRefPtr<IDRFileInfo>::Adopt(dm->GetChildFolder(static_cast<long long>(folder.id), k - 1));
            if (!child) continue;
            const unsigned long long childId = child->GetFileID();
            if (visited.insert(childId).second) children.push_back({childId, item});
        }
        // The children are pushed in reverse to keep the data manager's order among siblings.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return top;
}

void* CDRProductAdapter::InsertFolderWithFiles(IDRDataManager* dm, unsigned long long id, void* parent)
{
    const long long key = static_cast<long long>(id);
    const long long files = dm->GetChildFileCount(key, false);
    const long long folders = dm->GetChildFolderCount(key, false);
    CDRRefPtr<IDRFileInfo> record;
    // The all-ones id gets a made-up device record instead of a lookup.
    if (id == kNoId) {
        record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeDevice));
        if (record) record->SetFileName("hard drive", 0);
    } else {
        record = CDRRefPtr<IDRFileInfo>::Adopt(dm->GetFileInfo(key));
    }
    if (!record) return nullptr;
    // The desktop folder is filled after the walk; whether it stays is decided then.
    if (files <= 0 && folders <= 0 && m_cleared.load() && record->GetFileType() != kDRFileTypeDesktop) return nullptr;
    // The folder item comes first so that the file links below can be hung on its item data.
    void* item = InsertTreeItem(parent, record.Get(), m_pPathTree);
    if (!item) return nullptr;
    for (long long k = 0; k < files; ++k) {
        const CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(dm->GetChildFile(key, k - 1));
        if (file) InsertTreeItem(item, file.Get(), m_pPathTree);
    }
    return item;
}

void* CDRProductAdapter::InsertTreeItem(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view)
{
    if (!tree) tree = m_pPathTree;
    if (!parent || !tree || !record) return nullptr;
    // Only a value of exactly 1 counts as a folder; any other value is listed as a file.
    return record->IsFolder() == 1 ? InsertFolderItem(parent, record, tree, view)
                                   : InsertFileLink(parent, record, tree, view);
}

// The new item owns its tagPATH_ITEM_DATA. If the insert fails, the data is deleted here.
void* CDRProductAdapter::InsertFolderItem(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view)
{
    std::string text = RecordNameUtf8(record);
    const unsigned long long type = record->GetFileType();
    const std::string desktop = GetNodeLabel(kLabelDesktop);
    const std::string recycleBin = GetNodeLabel(kLabelRecycleBin);
    // The node labels replace the record's own name only when a label is set.
    if (type == kDRFileTypeDesktop && !desktop.empty()) text = desktop;
    if (type == kDRFileTypeRecycleBin && !recycleBin.empty()) text = recycleBin;

    auto* data = new tagPATH_ITEM_DATA();
    data->fileId = static_cast<int64_t>(record->GetFileID());
    // The desktop folder only ever lists the users' desktops again.
    data->view = view || type == kDRFileTypeDesktop;
    tagTREEINSERTSTRUCT insert = FolderInsert(parent, text, data);
    void* item = tree->InsertItem(&insert);
    if (!item) {
        delete data;
        return nullptr;
    }
    tree->SetFolderItems(tree->GetFolderItems() + 1);
    // Caches the recycle test for the new folder, so the files inserted under it next need no text
    // read from the tree.
    RememberFolderText(tree, item, text);
    return item;
}

void* CDRProductAdapter::InsertFileLink(void* parent, IDRFileInfo* record, ITreeCtrl* tree, bool view)
{
    // Files are listed in folders, never at the top of a tree.
    if (parent == kTreeRootHandle) return nullptr;
    auto* data = static_cast<tagPATH_ITEM_DATA*>(tree->GetItemData(parent));
    if (!data) return nullptr;
    // Tested before the link is pushed, while the cache still holds this folder.
    const bool recycledEntries = IsRecycledEntryFolder(tree, parent);
    tagFILE_LINK* link = PushLink<tagFILE_LINK>(data->files, data->checkWord, data->checkBits,
                                                static_cast<int64_t>(record->GetFileID()));
    if (!link) return nullptr;
    // View files stay out of the totals, the file-type tree, the rename count and the progress.
    // Deleted ones still get a view link in the deleted tree.
    if (view) {
        // Counted, typed and renamed where the file lies.
        ++data->viewFiles;
        if (record->GetIsOriginDeleted() != 0 || record->GetIsFileDeleted() != 0)
            InsertDeletedTreeItem(parent, record, tree, true);
        return link;
    }
    AddToTreeTotals(tree, record);

    // FAT32 entries carry only the deleted mark, the other file systems both.
    // A recycled item is listed as deleted, but its record keeps the file
    // system's own mark: a live FAT32 entry marked deleted offers no data.
    const bool deleted = record->GetIsOriginDeleted() != 0 || record->GetIsFileDeleted() != 0 ||
                         (recycledEntries && IsRecycledEntryName(RecordNameUtf8(record)));
    if (deleted) InsertDeletedTreeItem(parent, record, tree);
    InsertFileTypeTreeItem(parent, record, tree);
    // Counted for the later renaming of carved files.
    if (record->GetFileType() == kCarvedWithEnd) ++m_needRenameCount;
    FileInserted();
    return link;
}

// Stops at zero, so files inserted beyond the counted number do not wrap the counter.
void CDRProductAdapter::FileInserted()
{
    if (!m_rebuildTask || m_rebuildLeft == 0) return;
    m_rebuildTask->SetTaskLeft(--m_rebuildLeft);
}

// A one-entry cache keyed by tree and item.
void CDRProductAdapter::RememberFolderText(ITreeCtrl* tree, void* item, const std::string& text)
{
    m_recycleTestTree = tree;
    m_recycleTestItem = item;
    // The tree gives back no text longer than it is asked for.
    m_recycleTestResult = text.size() <= kItemTextBytes && IsRecycledEntryFolderText(text);
}

// The cache answers only for the same tree and item. Otherwise the item's text is read from the
// tree and becomes the new cache entry.
bool CDRProductAdapter::IsRecycledEntryFolder(ITreeCtrl* tree, void* item)
{
    if (tree != m_recycleTestTree || item != m_recycleTestItem) RememberFolderText(tree, item, ItemText(tree, item));
    return m_recycleTestResult;
}

void* CDRProductAdapter::InsertDeletedTreeItem(void* pathParent, IDRFileInfo* record, ITreeCtrl* pathTree, bool view)
{
    if (!pathParent || !record || !pathTree || !m_pDeletedTree) return nullptr;
    // The mirror folder is made on demand, along with any missing mirrors of its ancestors.
    void* mirror = GetDeletedItem(pathParent, pathTree);
    if (!mirror) return nullptr;
    auto* data = static_cast<tagGROUP_ITEM_DATA*>(m_pDeletedTree->GetItemData(mirror));
    if (!data) return nullptr;
    tagFILE_LINK* link = PushLink<tagFILE_LINK>(data->files, data->checkWord, data->checkBits,
                                                static_cast<int64_t>(record->GetFileID()));
    if (!link) return nullptr;
    // View files count only in viewFiles, so they stay out of the deleted tree's totals.
    if (view)
        ++data->viewFiles;
    else
        AddToTreeTotals(m_pDeletedTree, record);
    return link;
}

// Example: for A/B/C with only A mirrored, the chain is [C, B]. B's mirror is made under A's
// mirror, then C's under B's, and C's is returned. With no mirrored ancestor, the topmost folder's
// mirror goes to the top of the deleted tree.
void* CDRProductAdapter::GetDeletedItem(void* pathItem, ITreeCtrl* pathTree)
{
    if (!pathItem || !pathTree || !m_pDeletedTree) return nullptr;
    auto* data = static_cast<tagPATH_ITEM_DATA*>(pathTree->GetItemData(pathItem));
    if (!data) return nullptr;
    if (data->deletedMirror) return data->deletedMirror;
    // The folders from the nearest mirrored ancestor down to pathItem get
    // their mirrors top down, without recursion.
    std::vector<void*> chain{pathItem};
    void* parentMirror = nullptr;
    for (void* up = pathTree->GetParentItem(pathItem); up; up = pathTree->GetParentItem(up)) {
        auto* upData = static_cast<tagPATH_ITEM_DATA*>(pathTree->GetItemData(up));
        // An ancestor without data ends the climb, so the chain's top is mirrored at the top of
        // the deleted tree.
        if (!upData) break;
        if (upData->deletedMirror) {
            parentMirror = upData->deletedMirror;
            break;
        }
        chain.push_back(up);
    }
    for (auto level = chain.rbegin(); level != chain.rend(); ++level)
        parentMirror = InsertMirror(*level, parentMirror, pathTree);
    return parentMirror;
}

// The mirror takes the path item's text and view flag. Storing it in the path data lets the next
// lookup return at once.
void* CDRProductAdapter::InsertMirror(void* pathItem, void* parentMirror, ITreeCtrl* pathTree)
{
    auto* pathData = static_cast<tagPATH_ITEM_DATA*>(pathTree->GetItemData(pathItem));
    std::string text = ItemText(pathTree, pathItem);
    auto* data = new tagGROUP_ITEM_DATA();
    data->source = pathItem;
    data->view = pathData && pathData->view;
    tagTREEINSERTSTRUCT insert = FolderInsert(parentMirror ? parentMirror : kTreeRootHandle, text, data);
    void* mirror = m_pDeletedTree->InsertItem(&insert);
    if (!mirror) {
        delete data;
        return nullptr;
    }
    if (pathData) pathData->deletedMirror = mirror;
    m_pDeletedTree->SetItemText(mirror, &text[0]);
    m_pDeletedTree->SetFolderItems(m_pDeletedTree->GetFolderItems() + 1);
    return mirror;
}

void* CDRProductAdapter::InsertFileTypeTreeItem(void* pathParent, IDRFileInfo* record, ITreeCtrl* pathTree)
{
    if (!pathParent || !record || !pathTree || !m_pFileTypeTree) return nullptr;
    std::string extension;
    // Only the bare extension is used here; the returned pattern is ignored.
    GetFileInfoExtName(record, extension);
    void* folder = GetFileTypeItem(extension);
    if (!folder) return nullptr;
    auto* data = static_cast<tagGROUP_ITEM_DATA*>(m_pFileTypeTree->GetItemData(folder));
    if (!data) return nullptr;
    auto* link = PushLink<tagTYPE_FILE_LINK>(data->files, data->checkWord, data->checkBits,
                                             static_cast<int64_t>(record->GetFileID()));
    if (!link) return nullptr;
    // The link keeps the path folder the file lies in.
    link->pathItem = pathParent;
    AddToTreeTotals(m_pFileTypeTree, record);
    return link;
}

// The name is cut at the first NUL and to eight characters. The folder handle is cached in the
// format entry of the type id, where 0 or -1 means none yet. For example, the first "jpg" file
// makes a jpg folder under its class folder, and later ones return at the cache check.
void* CDRProductAdapter::GetFileTypeItem(std::string extension)
{
    if (!m_pFileTypeTree || !m_rebuildFileTypeMgr) return nullptr;
    const std::string packed = extension.substr(0, std::min(extension.find('\0'), kMaxTypeFolderChars));
    const unsigned long long typeId = MakeFileTypeId(packed);
    const std::string text = typeId != kNoFileTypeName && typeId != kInvalidFileTypeId ? packed : "Other";

    tagFileFormatSetting format{kFileClassOther, -1};
    m_rebuildFileTypeMgr->GetFileFormat(&format, typeId);
    if (format.nValue != 0 && format.nValue != -1) return reinterpret_cast<void*>(format.nValue);

    tagFileTypeSetting classSetting{-1, 0, {}};
    const bool haveClass = GetFileClassItem(format.nClass, classSetting);
    // A class whose flag is set gets no folder, so its files are not listed in the file-type tree.
    if (haveClass && classSetting.bFlag) return nullptr;
    // Without a class folder, the type folder goes under the tree's first item.
    void* parent = haveClass && classSetting.nId != 0 && classSetting.nId != -1
                       ? reinterpret_cast<void*>(classSetting.nId)
                       : m_pFileTypeTree->GetRootItem();
    void* item = InsertGroupFolder(parent, text, format.nClass);
    if (!item) return nullptr;
    format.nValue = reinterpret_cast<long long>(item);
    m_rebuildFileTypeMgr->SetFileFormat(&format, typeId);
    return item;
}

// Returns true when the class has a folder, making it under the first item on first use with the
// class's stored name and caching its handle.
bool CDRProductAdapter::GetFileClassItem(unsigned long long fileClass, tagFileTypeSetting& setting)
{
    if (!m_pFileTypeTree || !m_rebuildFileTypeMgr || fileClass >= static_cast<unsigned long long>(kFileClassCount))
        return false;
    const auto index = static_cast<eFileClass>(fileClass);
    if (!m_rebuildFileTypeMgr->GetFileClass(&setting, index)) return false;
    if (setting.nId != 0 && setting.nId != -1) return true;
    const std::string name(setting.szName, strnlen(setting.szName, sizeof(setting.szName)));
    void* item = InsertGroupFolder(m_pFileTypeTree->GetRootItem(), name, fileClass);
    if (!item) return false;
    setting.nId = reinterpret_cast<long long>(item);
    m_rebuildFileTypeMgr->SetFileClass(&setting, index);
    return true;
}

void* CDRProductAdapter::InsertGroupFolder(void* parent, const std::string& text, unsigned long long fileClass)
{
    // Without the tree's first item ("File Type") there is no place for the folder.
    if (!parent) return nullptr;
    std::string shown = text;
    auto* data = new tagGROUP_ITEM_DATA();
    data->source = kNoSourceItem;
    tagTREEINSERTSTRUCT insert = FolderInsert(parent, shown, data);
    insert.iSelectedImage = kIconCodeFolder;
    insert.iCategory = ClassIcon(fileClass);
    void* item = m_pFileTypeTree->InsertItem(&insert);
    if (!item) {
        delete data;
        return nullptr;
    }
    m_pFileTypeTree->SetFolderItems(m_pFileTypeTree->GetFolderItems() + 1);
    return item;
}

// The category indexes the table's rows in order: pictures, the six document classes, videos,
// audios, mails, archives and other. For each class, the flag and the label are stored, and a
// class folder made later is named by that label.
void CDRProductAdapter::SetFileTypeFilter(E_TYPE_ITEM_INDEX category, bool flag, char* label)
{
    // clang-format off
    static const std::vector<std::vector<eFileClass>> kCategoryClasses = {
        {kFileClassPictures},
        {kFileClassOffice2003Documents, kFileClassPdf, kFileClassOffice2007Documents, kFileClassTextFile,
         kFileClassXml, kFileClassSourceCode},
        {kFileClassVideos},
        {kFileClassAudios},
        {kFileClassMails},
        {kFileClassCompressFiles},
        {kFileClassOther},
    };
    // clang-format on
    if (category < 0 || static_cast<size_t>(category) >= kCategoryClasses.size() || !label || !*label ||
        !m_rebuildFileTypeMgr)
        return;
    for (eFileClass fileClass : kCategoryClasses[static_cast<size_t>(category)]) {
        tagFileTypeSetting setting{-1, 0, {}};
        if (!m_rebuildFileTypeMgr->GetFileClass(&setting, fileClass)) continue;
        setting.bFlag = flag ? 1 : 0;
        std::memset(setting.szName, 0, sizeof(setting.szName));
        // The buffer is zeroed first and copying stops one byte short, so a long label is cut and
        // still ends in a zero.
        std::strncpy(setting.szName, label, sizeof(setting.szName) - 1);
        m_rebuildFileTypeMgr->SetFileClass(&setting, fileClass);
    }
}

// Returns "/usr" for folders, "*.*" when there is no extension, and otherwise "*." plus the
// extension, which is also written to the output argument. For folders and null records, that
// argument is left untouched.
std::string CDRProductAdapter::GetFileInfoExtName(IDRFileInfo* record, std::string& extension)
{
    if (!record) return std::string();
    if (record->IsFolder() == 1) return "/usr";
    extension = ExtensionOf(RecordNameUtf8(record));
    return extension.empty() ? "*.*" : "*." + extension;
}

unsigned long long CDRProductAdapter::GetFileInfoType(IDRFileInfo* record)
{
    if (!record || record->IsFolder() == 1) return 0;
    const std::string extension = ExtensionOf(RecordNameUtf8(record));
    // Unlike GetFileTypeItem, which cuts the extension short, an extension over eight characters
    // here gives type 0.
    if (extension.empty() || extension.size() > kMaxTypeFolderChars) return 0;
    return MakeFileTypeId(extension);
}

int CDRProductAdapter::AddAllRecycleBinTreeItems(ITreeCtrl* pathTree)
{
    void* root = pathTree ? pathTree->GetRootItem() : nullptr;
    if (!root) return -1;
    for (void* child = pathTree->GetChildItem(root); child; child = pathTree->GetNextSiblingItem(child)) {
        // The reader is looked up again for each top-level item, and nothing happens when none is
        // registered.
        if (const DRRecycleBinReader reader = GetRecycleBinReader()) reader(this, pathTree, child, m_pDeletedTree);
    }
    return 0;
}

int CDRProductAdapter::AddAllDeskTopTreeItems(ITreeCtrl* pathTree)
{
    void* root = pathTree ? pathTree->GetRootItem() : nullptr;
    if (!root) return -1;
    for (void* child = pathTree->GetChildItem(root); child; child = pathTree->GetNextSiblingItem(child))
        AddRootDeskTopTreeItems(pathTree, child);
    return 0;
}

void CDRProductAdapter::RemoveEmptyGatheredFolders(ITreeCtrl* pathTree)
{
    void* root = pathTree ? pathTree->GetRootItem() : nullptr;
    if (!root) return;
    // Only the second level, the children of each top-level item, is checked.
    for (void* volume = pathTree->GetChildItem(root); volume; volume = pathTree->GetNextSiblingItem(volume)) {
        void* child = pathTree->GetChildItem(volume);
        while (child) {
            // The next sibling is read before the current child may be deleted.
            void* next = pathTree->GetNextSiblingItem(child);
            if (IsGatheredFolder(pathTree, child) && !ListsAnyFile(pathTree, child)) {
                DeleteAllChildItem(child, pathTree);
                DeleteTreeItem(child, pathTree, true, pathTree->GetItemData(child));
            }
            child = next;
        }
    }
}

void CDRProductAdapter::RemoveEmptyRoots(ITreeCtrl* pathTree)
{
    void* top = pathTree ? pathTree->GetRootItem() : nullptr;
    if (!top) return;
    void* child = pathTree->GetChildItem(top);
    while (child) {
        void* next = pathTree->GetNextSiblingItem(child);
        const CDRRefPtr<IDRFileInfo> record = RecordOfItem(pathTree, child);
        // Empty folders of a volume (an APFS volume's private-dir) hold
        // nothing to recover either.
        if (record && record->GetFileType() == kDRFileTypeFileSystemRoot && !ListsAnyFile(pathTree, child)) {
            DeleteAllChildItem(child, pathTree);
            DeleteTreeItem(child, pathTree, true, pathTree->GetItemData(child));
        }
        child = next;
    }
}

// Searches the item and its whole subtree for a folder whose check word counts at least one file.
bool CDRProductAdapter::ListsAnyFile(ITreeCtrl* pathTree, void* item)
{
    std::vector<void*> pending{item};
    while (!pending.empty()) {
        void* folder = pending.back();
        pending.pop_back();
        uint64_t word = 0;
        if (GetTreePara(pathTree->GetItemData(folder), kTreePath, word) && CheckWordCount(word) != 0) return true;
        for (void* child = pathTree->GetChildItem(folder); child; child = pathTree->GetNextSiblingItem(child))
            pending.push_back(child);
    }
    return false;
}

bool CDRProductAdapter::IsGatheredFolder(ITreeCtrl* pathTree, void* item)
{
    const CDRRefPtr<IDRFileInfo> record = RecordOfItem(pathTree, item);
    if (!record) return false;
    const unsigned long long type = record->GetFileType();
    if (type == kDRFileTypeDesktop || type == kDRFileTypeRecycleBin) return true;
    // The recycle-bin reader gives the volume's own recycle folders the label.
    const std::string recycleBin = GetNodeLabel(kLabelRecycleBin);
    return !recycleBin.empty() && RecordNameUtf8(record.Get()) == recycleBin;
}

// How a record is emptied depends on the tree type. Other tree types are left alone. Always
// returns 0.
int CDRProductAdapter::DeleteTreeItem(void* item, ITreeCtrl* tree, bool deleteItem, void* record)
{
    if (!item || !tree) return 0;
    void* data = record ? record : tree->GetItemData(item);
    if (!data) return 0;
    switch (tree->GetTreeType()) {
    case kTreePath: EmptyFolderRecord(static_cast<tagPATH_ITEM_DATA*>(data), false, deleteItem); break;
    case kTreeDeleted: EmptyFolderRecord(static_cast<tagGROUP_ITEM_DATA*>(data), false, deleteItem); break;
    case kTreeFileType: EmptyFolderRecord(static_cast<tagGROUP_ITEM_DATA*>(data), true, deleteItem); break;
    default: return 0;
    }
    // Dropping the cache entry keeps a later item with the same handle from getting the old
    // recycle test result.
    if (item == m_recycleTestItem) m_recycleTestItem = nullptr;
    if (deleteItem) tree->DeleteItem(item);
    return 0;
}

// Deletes every descendant, children before their parents. The item itself and its data stay.
void CDRProductAdapter::DeleteAllChildItem(void* item, ITreeCtrl* tree)
{
    if (!item || !tree || !tree->ItemHasChildren(item)) return;
    // Children before their parent, with an explicit stack; each next
    // sibling is read before its predecessor goes.
    struct tagFrame {
        void* parent;
        void* nextChild;
    };
    std::vector<tagFrame> stack{{item, tree->GetChildItem(item)}};
    while (!stack.empty()) {
        tagFrame& top = stack.back();
        void* child = top.nextChild;
        if (!child) {
            void* finished = top.parent;
            stack.pop_back();
            // The starting item is the bottom frame, so once it is popped the stack is empty and
            // it is not deleted.
            if (!stack.empty()) DeleteTreeItem(finished, tree, true, tree->GetItemData(finished));
            continue;
        }
        // The next sibling is stored before the current child may be deleted.
        top.nextChild = tree->GetNextSiblingItem(child);
        if (tree->ItemHasChildren(child))
            stack.push_back({child, tree->GetChildItem(child)});
        else
            DeleteTreeItem(child, tree, true, tree->GetItemData(child));
    }
}

}  // namespace NORV
