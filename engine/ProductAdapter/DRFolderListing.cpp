/*
 * Lists one folder of a path, deleted or file-type tree into the result list and supplies the row
 * helpers the searches share. ShowTreeChild picks the tree, builds the folder's path text by
 * walking up its parents, empties the list, then adds one row per sub-folder and one per
 * non-folder entry of the folder's file links. Each row owns a heap copy of its tagLIST_ROW_DATA,
 * freed only by DeleteAllListItems, so rows must be cleared through it. A stop callback asked
 * before every row can end the walk early, and rows already added stay in the list.
 */
#include "ProductAdapter/DRFolderListing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Common/CDRHookSlot.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

constexpr int kItemTextBytes = 512;
constexpr unsigned long long kNoId = ~0ull;
// The file type id of the "lnk" extension; such files show the shortcut label in the type column.
constexpr unsigned long long kShortcutTypeId = MakeFileTypeId("lnk");

CDRHookSlot<tagFolderListingHooks> g_hooks;

std::string ItemText(ITreeCtrl* tree, void* item)
{
    // Four spare zero bytes past the 512 handed to GetItemText keep the text terminated, and
    // strnlen never reads past the array.
    char text[kItemTextBytes + 4] = {};
    tree->GetItemText(item, text, kItemTextBytes);
    return std::string(text, strnlen(text, sizeof(text)));
}

ITreeCtrl* TreeOf(E_TREE_TYPE type, const tagTreeListInfo& views)
{
    switch (type) {
    case kTreePath: return views.pPathTree;
    case kTreeDeleted: return views.pDeletedTree;
    case kTreeFileType: return views.pFileTypeTree;
    default: return nullptr;
    }
}

// The data-manager id a folder item stands for, or all ones.
unsigned long long FolderFileId(void* data, E_TREE_TYPE type, const tagTreeListInfo& views)
{
    // kNoId (all ones) tells callers there is no record; only the path tree's item data carries
    // the id directly.
    if (!data) return kNoId;
    if (type == kTreePath) return static_cast<unsigned long long>(static_cast<tagPATH_ITEM_DATA*>(data)->fileId);
    void* source = static_cast<tagGROUP_ITEM_DATA*>(data)->source;
    // A file-type folder's source names no folder.
    if (type != kTreeDeleted || !source || !views.pPathTree) return kNoId;
    // A deleted-tree folder's source is an item of the path tree, so its id is read from that
    // item's path data.
    auto* mirrored = static_cast<tagPATH_ITEM_DATA*>(views.pPathTree->GetItemData(source));
    return mirrored ? static_cast<unsigned long long>(mirrored->fileId) : kNoId;
}

CDRRefPtr<IDRFileInfo> FolderRecord(ITreeCtrl* tree, void* item, E_TREE_TYPE type, const tagTreeListInfo& views,
                                    CDRProductAdapter* adapter)
{
    void* data = tree->GetItemData(item);
    if (!data || !views.pPathTree) return nullptr;
    const unsigned long long id = FolderFileId(data, type, views);
    if (id == kNoId) return nullptr;
    // Adopt takes over the reference GetFileInfo returns, released when the pointer goes.
    return CDRRefPtr<IDRFileInfo>::Adopt(adapter->GetFileInfo(id));
}

// "Volume/DCIM/Camera/" for a path-tree folder; levels without a record
// contribute their item text and "\". The top record is the scanned drive,
// not a folder: a scanned partition's volume below it bears its name again.
// Paths start below it, as a search's rows and a tree's recovery do.
std::string FolderPath(ITreeCtrl* tree, void* item, E_TREE_TYPE type, const tagTreeListInfo& views,
                       CDRProductAdapter* adapter)
{
    std::string path;
    // Walks from the item up to the root, prepending each level, so the text ends up in
    // root-to-leaf order.
    for (void* level = item; level; level = tree->GetParentItem(level)) {
        const CDRRefPtr<IDRFileInfo> record = FolderRecord(tree, level, type, views, adapter);
        if (record) {
            // Only a record with a parent adds its name: drive, Volume, DCIM, Camera gives
            // "Volume/DCIM/Camera/", the drive adding nothing.
            if (tree->GetParentItem(level)) path.insert(0, RecordNameUtf8(record.Get()) + "/");
            continue;
        }
        const std::string text = ItemText(tree, level);
        // An item without text is named "Dir", so a nameless level still takes a place in the
        // path.
        path.insert(0, (text.empty() ? std::string("Dir") : text) + "\\");
    }
    return path;
}

// Taking the text by value gives SetItemText a writable buffer of its own copy.
void SetColumn(IListCtrl* list, int row, int column, std::string text) { list->SetItemText(row, column, &text[0]); }

// A null stop never stops the walk.
bool Stopped(const DRSearchStop& stop) { return stop && stop(); }

void ListSubFolders(ITreeCtrl* tree, void* item, E_TREE_TYPE type, const tagTreeListInfo& views, bool layoutA,
                    const std::string& path, CDRProductAdapter* adapter, const DRSearchStop& stop)
{
    IListCtrl* list = views.pList;
    for (void* child = tree->GetChildItem(item); child && !Stopped(stop); child = tree->GetNextSiblingItem(child)) {
        const CDRRefPtr<IDRFileInfo> record = FolderRecord(tree, child, type, views, adapter);
        // A sub-folder without a readable record still gets a row, marked with kRowNoFileId.
        const int64_t fileId = record ? static_cast<int64_t>(record->GetFileID()) : kRowNoFileId;
        const int row = AppendListRow(list, ItemText(tree, child), CDRProductAdapter::m_iFolderIcon,
                                      MakeListRowData(layoutA, fileId, child, 0), 0);
        // The row takes the tree item's check state, so both views show the same check.
        list->SetCheck(row, static_cast<E_ITEM_CHECK_STATE>(tree->GetCheck(child)));
        SetColumn(list, row, kListColumnDate, " ");
        SetColumn(list, row, kListColumnSize, " ");
        SetColumn(list, row, kListColumnPath, path);
        SetColumn(list, row, kListColumnType, " ");
    }
}

// What every file row of one listing shares.
struct tagFileRowContext {
    IListCtrl* list;
    bool layoutA;
    std::string path;
    std::string shortcut;  // label 14, read once per listing
    const uint8_t* bits;
    uint32_t bitCount;
    CDRProductAdapter* adapter;
};

struct tagFolderFiles {
    tagFILE_LINK* files = nullptr;
    uint64_t checkWord = 0;
    const uint64_t* checkBits = nullptr;
};

bool FolderFilesOf(void* data, E_TREE_TYPE type, tagFolderFiles& out)
{
    if (!data) return false;
    if (type == kTreePath) {
        auto* path = static_cast<tagPATH_ITEM_DATA*>(data);
        // Both item data layouts expose the same three fields; checkBits is passed by address
        // because it may hold the bits in place.
        out = {path->files, path->checkWord, &path->checkBits};
    } else {
        auto* group = static_cast<tagGROUP_ITEM_DATA*>(data);
        out = {group->files, group->checkWord, &group->checkBits};
    }
    // A folder without a file list yields false, which ShowTreeChild reports as -1.
    return out.files != nullptr;
}

void ListFile(const tagFileRowContext& rows, IDRFileInfo* record, int64_t fileId, uint32_t position)
{
    IListCtrl* list = rows.list;
    const std::string name = RecordNameUtf8(record);
    const int row = AppendListRow(list, name, static_cast<int>(rows.adapter->GetIconOfRecord(record)),
                                  MakeListRowData(rows.layoutA, fileId, nullptr, position), 0);
    // The list's file counter counts only file rows; sub-folder rows leave it alone.
    list->SetFileItems(list->GetFileItems() + 1);
    SetColumn(list, row, kListColumnDate, ListDateText(record->GetModifyTime()));
    SetColumn(list, row, kListColumnSize, ListSizeText(record->GetFileSize()));
    SetColumn(list, row, kListColumnPath, rows.path);
    SetColumn(list, row, kListColumnType, ListTypeText(record, name, rows.shortcut));
    // Only positions inside the listed count have a bit.
    if (rows.bits && position < rows.bitCount) {
        // Eight files share a byte, lowest bit first: position 10 reads bit 2 of byte 1.
        const bool checked = (rows.bits[position / 8] >> (position % 8)) & 1u;
        list->SetCheck(row, checked ? kItemChecked : kItemUnchecked);
    }
}

}  // namespace

int AppendListRow(IListCtrl* list, std::string text, int image, const tagLIST_ROW_DATA& record, int recordKind)
{
    tagLISTITEM row;
    row.mask = kListItemMask;
    row.iItem = list->GetItemCount();
    row.pszText = &text[0];
    row.iImage = image;
    // The row owns this heap copy; DeleteAllListItems deletes it, so rows must not be removed any
    // other way.
    row.lParam = new tagLIST_ROW_DATA(record);
    row.iRecordKind = recordKind;
    return list->InsertItem(&row);
}

std::string ListSizeText(unsigned long long bytes)
{
    char text[32] = {};
    GetFileSizeStr(bytes, text, ~0ull);
    return text;
}

std::string ListDateText(unsigned long long ticks)
{
    tagDRVTIME_ t{};
    // A record without a time shows dashes, not the first day of 1601.
    if (ticks != 0) GetTimeFrom1601Tm(ticks, t);
    if (t.year == 0) return "------";
    char text[64] = {};
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", t.year, unsigned(t.month), unsigned(t.day),
                  unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

std::string ListTypeText(IDRFileInfo* record, const std::string& name, const std::string& shortcut)
{
    const unsigned long long typeId = CDRProductAdapter::GetFileInfoType(record);
    // A record with no type or an invalid type shows a single space, as empty columns do
    // elsewhere.
    if (typeId == kNoFileTypeName || typeId == kInvalidFileTypeId) return " ";
    if (typeId == kShortcutTypeId && !shortcut.empty()) return shortcut;
    return ExtensionOf(name);
}

int ShowTreeChild(void* item, E_TREE_TYPE treeType, tagTreeListInfo views, int rowLayout, CDRProductAdapter* adapter,
                  const DRSearchStop& stop)
{
    if (!item || !adapter) return -1;
    ITreeCtrl* tree = TreeOf(treeType, views);
    IListCtrl* list = views.pList;
    if (!tree || !list) return -1;
    const bool layoutA = rowLayout != 0;
    // The path is built before the list is cleared; every row of this listing shares it.
    const std::string path = FolderPath(tree, item, treeType, views, adapter);
    // The clear zeroes the counters too, so a new listing never counts the previous folder's rows.
    DeleteAllListItems(list, 0, kListTypeFiles);
    if (tree->ItemHasChildren(item)) ListSubFolders(tree, item, treeType, views, layoutA, path, adapter, stop);
    // A folder of a million files is left before its walk ends.
    if (Stopped(stop)) return 0;

    tagFolderFiles folder;
    if (!FolderFilesOf(tree->GetItemData(item), treeType, folder)) return -1;
    // A folder whose first file has no readable record fails with -1, after its sub-folder rows
    // were listed.
    if (!CDRRefPtr<IDRFileInfo>::Adopt(adapter->GetFileInfo(static_cast<unsigned long long>(folder.files->fileId))))
        return -1;
    const uint32_t count = CheckWordCount(folder.checkWord);
    const uint8_t* bits = CheckBitsOf(folder.checkWord, *folder.checkBits);
    // A folder with more than kInlineCheckBitFiles files needs its separate bit array; without it
    // the listing fails rather than read check bits that are not there.
    if (count > kInlineCheckBitFiles && !bits) return -1;

    const tagFileRowContext rows{list, layoutA, path, GetNodeLabel(kLabelShortcut), bits, count, adapter};
    const tagFolderListingHooks hooks = g_hooks.Get();
    uint32_t position = 0;
    // position grows for every link, folders included, so it stays the link's index into the check
    // bits.
    for (tagFILE_LINK* link = folder.files; link && !Stopped(stop); link = link->next, ++position) {
        const CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(adapter->GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        // The first unreadable record ends the walk; the rows added so far stay and the call still
        // returns 0.
        if (!record) break;
        // Folders in the file list are skipped here, as ListSubFolders already lists them from the
        // tree.
        if (record->IsFolder() == 1) continue;
        ListFile(rows, record.Get(), link->fileId, position);
        if (hooks.fileRowListed) hooks.fileRowListed();
    }
    return 0;
}

void SetFolderListingHooks(const tagFolderListingHooks& hooks) { g_hooks.Set(hooks); }

tagFolderListingHooks GetFolderListingHooks() { return g_hooks.Get(); }

void DeleteAllListItems(IListCtrl* list, int, E_LIST_TYPE)
{
    if (!list) return;
    const int rows = list->GetItemCount();
    // Row records are freed while the rows still exist, since their data can no longer be read
    // once DeleteAllItems has run.
    for (int row = 0; row < rows; ++row) delete static_cast<tagLIST_ROW_DATA*>(list->GetItemData(row));
    list->DeleteAllItems();
    list->SetFileItems(0);
    list->SetAllFileSize(0);
    list->SetFolderItems(0);
}

int CDRProductAdapter::InsertListItem(E_ITEM_TYPE, long long size, char* text, IListCtrl* list,
                                      tagLISTNOINFOPARAM* para)
{
    if (!text || !list || !para) return -1;
    tagLIST_ROW_DATA record;
    static_assert(sizeof(record) == sizeof(*para), "rows without a file record keep the caller's three words");
    // The caller's three words are copied bit for bit into the row record, so a row with no file
    // record keeps whatever the caller stored.
    std::memcpy(static_cast<void*>(&record), para, sizeof(record));
    // Record kind -1 marks a row that has no file record.
    const int row = AppendListRow(list, text, m_iDriveIcon, record, -1);
    SetColumn(list, row, kListColumnSize, ListSizeText(static_cast<unsigned long long>(size)));
    return row;
}

int CDRProductAdapter::GetFileInfoPara(void* rowData, unsigned long long& id, void*& item, tagCALLFUNCTIONPARA para,
                                       tagTreeListInfo)
{
    if (!rowData) return -1;
    const auto* row = static_cast<const tagLIST_ROW_DATA*>(rowData);
    // RowIdFirst chooses which layout the row's file id is read from, matching the layoutA used
    // when the row was made.
    const bool layoutA = para.RowIdFirst();
    id = static_cast<unsigned long long>(ListRowFileId(*row, layoutA));
    item = row->item;
    // Only layout B rejects an id of 0; in layout A an id of 0 is returned with success.
    if (!layoutA && id == 0) return -1;
    return 0;
}

}  // namespace NORV
