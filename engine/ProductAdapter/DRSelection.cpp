/*
 * Keeps the check boxes of the path, deleted and file-type trees and of the file list consistent
 * with per-folder selection state, and totals the sizes of the selected files. Each folder item's
 * data carries a word holding its file count F and checked count C, plus a bitmap with one bit per
 * file. SetSelfCheck fills these downward through a subtree, ClickListCheck flips a single bit,
 * and SetParentCheck then re-derives each ancestor's box from its counts and its children. The
 * click handlers toggle, push the new state down, then walk up. GetFileSize sums either the
 * checked list rows or the checked subtrees, counting files that views list again only once.
 */
#include "ProductAdapter/DRSelection.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

constexpr uint32_t kFileTypeRootMask = 0x2F;
using Record = CDRRefPtr<IDRFileInfo>;

// Any other type gives nullptr, which the click handlers report as -1 and InitTree ignores.
ITreeCtrl* TreeOfType(const tagTreeListInfo& info, int type)
{
    switch (type) {
    case kTreePath: return info.pPathTree;
    case kTreeDeleted: return info.pDeletedTree;
    case kTreeFileType: return info.pFileTypeTree;
    default: return nullptr;
    }
}

// Totals read the path tree for any type but 2 and 3.
ITreeCtrl* TotalsTree(const tagTreeListInfo& info, int type)
{
    return type == kTreeDeleted || type == kTreeFileType ? TreeOfType(info, type) : info.pPathTree;
}

// Rounds up to whole bytes: 9 files need 2 bytes, and 0 files need 0 bytes.
size_t BitmapBytes(uint32_t files) { return (static_cast<size_t>(files) + 7) / 8; }

// Fills the folder's bitmap and C for state 0 or 2.
void FillFolderBits(void* data, int treeType, E_ITEM_CHECK_STATE state)
{
    // Items without a tree word are left alone. Otherwise the whole bitmap is set or cleared and C
    // becomes F or 0. For example, checking a folder with 10 files writes two 0xFF bytes and sets
    // C to 10.
    uint64_t word = 0;
    if (!GetTreePara(data, treeType, word)) return;
    auto* bits = static_cast<uint8_t*>(GetCheckState(data, treeType));
    if (!bits) return;
    const uint32_t files = CheckWordCount(word);
    const bool checked = state == kItemChecked;
    std::memset(bits, checked ? 0xFF : 0x00, BitmapBytes(files));
    SetTreePara(data, treeType, WithCheckedCount(word, checked ? files : 0));
}

// The state a folder gets from its files (F, C) and its child items.
E_ITEM_CHECK_STATE DerivedState(ITreeCtrl* tree, void* item, uint32_t files, uint32_t checked)
{
    // C strictly between 0 and F decides from the files alone, before any child is looked at.
    if (files > 0 && checked > 0 && checked < files) return kItemPartlyChecked;
    if (files > 0 && checked > files) return kItemChecked;
    bool anyChecked = false;
    bool anyUnchecked = false;
    for (void* child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
        const int state = tree->GetCheck(child);
        // One partly checked child makes the folder partly checked at once, and the rest of the
        // siblings are not read.
        if (state == kItemPartlyChecked) return kItemPartlyChecked;
        if (state == kItemChecked)
            anyChecked = true;
        else
            anyUnchecked = true;
    }
    // With all files checked, any unchecked child lowers the folder to partly checked. For
    // example, F=4, C=4 and one clear child give partly checked.
    if (files > 0 && checked == files) return anyUnchecked ? kItemPartlyChecked : kItemChecked;
    if (files > 0) return anyChecked ? kItemPartlyChecked : kItemUnchecked;
    if (anyChecked && anyUnchecked) return kItemPartlyChecked;
    return anyUnchecked ? kItemUnchecked : kItemChecked;
}

// Callers skip a row whose data is null.
const tagLIST_ROW_DATA* RowData(IListCtrl* list, int row)
{
    return static_cast<const tagLIST_ROW_DATA*>(list->GetItemData(row));
}

// Adopt takes over the reference GetFileInfo returns, so it is released when the Record goes out
// of scope.
Record RecordOf(unsigned long long id) { return Record::Adopt(GetFileInfo(id)); }

void AddFile(IDRFileInfo* record, unsigned long long& total, unsigned long long& maximum, unsigned int& count)
{
    const unsigned long long size = record->GetFileSize();
    total += size;
    if (size > maximum) maximum = size;
    ++count;
}

// The checked files of one folder's own list; a file that a view lists
// again leaves the views' ids (and counts only once).
void AddOwnFiles(void* data, int treeType, std::unordered_set<unsigned long long>& viewed, unsigned long long& total,
                 unsigned long long& maximum, unsigned int& count)
{
    // Erasing the id from `viewed` keeps the final pass in GetFileSizeItem from counting this file
    // a second time.
    ForCheckedFiles(data, treeType, [&](unsigned long long id) {
        const Record record = RecordOf(id);
        if (!record) return false;
        if (!viewed.empty()) viewed.erase(id);
        AddFile(record.Get(), total, maximum, count);
        return true;
    });
}

}  // namespace

// A partly checked state is refused because only a full state can be pushed down to every file.
void SetSelfCheck(void* item, E_ITEM_CHECK_STATE state, ITreeCtrl* tree, IListCtrl* list, int keepList)
{
    if (!item || !tree || state == kItemPartlyChecked) return;
    const int treeType = tree->GetTreeType();
    void* selected = tree->GetSelectedItem();
    // The subtree with an explicit stack: a deep tree cannot overflow the stack.
    std::vector<void*> pending{item};
    while (!pending.empty()) {
        void* current = pending.back();
        pending.pop_back();
        // The selected folder's files are the list's rows, so all of them take the state unless
        // keepList is nonzero.
        if (current == selected && keepList == 0 && list) {
            const int rows = list->GetItemCount();
            for (int row = 0; row < rows; ++row) list->SetCheck(row, state);
        }
        // Children are pushed before the tree-word check, so descendants of an item without a word
        // are still visited.
        for (void* child = tree->GetChildItem(current); child; child = tree->GetNextSiblingItem(child))
            pending.push_back(child);
        void* data = tree->GetItemData(current);
        uint64_t word = 0;
        if (!GetTreePara(data, treeType, word)) continue;
        FillFolderBits(data, treeType, state);
        tree->SetCheck(current, state);
    }
}

// Only the descendants change, and the item itself keeps its box.
void SetChildCheck(void* item, E_ITEM_CHECK_STATE state, ITreeCtrl* tree, IListCtrl* list, int keepList)
{
    if (!item || !tree || state == kItemPartlyChecked) return;
    for (void* child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        SetSelfCheck(child, state, tree, list, keepList);
}

// Walks from the item to the root, so each parent is re-derived after its child's box is already
// updated. The walk stops at the first item without a tree word.
void SetParentCheck(void* item, ITreeCtrl* tree)
{
    if (!tree) return;
    const int treeType = tree->GetTreeType();
    for (void* current = item; current; current = tree->GetParentItem(current)) {
        uint64_t word = 0;
        if (!GetTreePara(tree->GetItemData(current), treeType, word)) return;
        tree->SetCheck(current, DerivedState(tree, current, CheckWordCount(word), CheckWordChecked(word)));
    }
}

int ClickTreeCheck(void* item, E_TREE_TYPE type, int keepList, int layout, tagTreeListInfo info)
{
    ITreeCtrl* tree = TreeOfType(info, type);
    if (!tree) return -1;
    // Anything not checked, including partly checked, becomes checked.
    const E_ITEM_CHECK_STATE state = tree->GetCheck(item) == kItemChecked ? kItemUnchecked : kItemChecked;
    SetSelfCheck(item, state, tree, info.pList, keepList);
    void* parent = tree->GetParentItem(item);
    // When the clicked item's parent is the selected folder, the list shows the item as a folder
    // row, and that row is found by matching file ids.
    if (info.pList && keepList == 0 && parent && parent == tree->GetSelectedItem()) {
        // The item is shown as a folder row of the list: that row follows.
        const Record own = Record::Adopt(GetFdtFileInfo(tree->GetItemData(item), type, info));
        const int rows = info.pList->GetItemCount();
        for (int row = 0; own && row < rows; ++row) {
            const tagLIST_ROW_DATA* data = RowData(info.pList, row);
            if (!data) continue;
            const auto id = static_cast<unsigned long long>(ListRowFileId(*data, layout != 0));
            const Record record = RecordOf(id);
            if (record && record->IsFolder() == 1 && id == own->GetFileID()) {
                info.pList->SetCheck(row, state);
                break;
            }
        }
    }
    // The parent chain is re-derived only after the whole subtree is set, so it sees the new child
    // states.
    SetParentCheck(parent, tree);
    return 0;
}

int ClickListCheck(int row, E_TREE_TYPE type, int onlyRow, int layout, tagTreeListInfo info)
{
    IListCtrl* list = info.pList;
    if (!list) return -1;
    const E_ITEM_CHECK_STATE state = list->GetCheck(row) == kItemChecked ? kItemUnchecked : kItemChecked;
    // The row's box alone changes, and no bitmap or tree box is touched.
    if (onlyRow != 0) {
        list->SetCheck(row, state);
        return 0;
    }
    ITreeCtrl* tree = TreeOfType(info, type);
    const tagLIST_ROW_DATA* data = RowData(list, row);
    if (!tree || !data) return -1;
    const bool layoutA = layout != 0;
    const Record record = RecordOf(static_cast<unsigned long long>(ListRowFileId(*data, layoutA)));
    // A row of a sub-tree (a folder, or a category of the file-type or
    // deleted-files tree, which has no record) follows its tree item.
    if (!record && !data->item) return -1;
    // A folder or category row delegates to its tree item with keepList 0, so if that item is the
    // selected one, its list rows follow too.
    if (!record || record->IsFolder() == 1) {
        if (!data->item) return -1;
        SetSelfCheck(data->item, state, tree, list, 0);
        list->SetCheck(row, state);
    } else {
        void* selected = tree->GetSelectedItem();
        void* folder = selected ? tree->GetItemData(selected) : nullptr;
        uint64_t word = 0;
        // A file row's bit lives in the bitmap of the folder selected in the tree, because the
        // list shows that folder's files.
        if (!GetTreePara(folder, type, word)) return -1;
        auto* bits = static_cast<uint8_t*>(GetCheckState(folder, type));
        const uint32_t position = ListRowPosition(*data, layoutA);
        // Bit `position` sits in byte position/8 at bit position%8. For example, position 10 is
        // byte 1 with mask 0x04. An out-of-range position still sets the row's box.
        if (bits && position < CheckWordCount(word)) {
            // C follows the bits, so a repeated click cannot push it past F.
            const uint8_t mask = static_cast<uint8_t>(1u << (position % 8));
            const bool wasSet = (bits[position / 8] & mask) != 0;
            uint32_t checked = CheckWordChecked(word);
            if (state == kItemUnchecked && wasSet) {
                bits[position / 8] &= static_cast<uint8_t>(~mask);
                if (checked > 0) --checked;
            } else if (state == kItemChecked && !wasSet) {
                bits[position / 8] |= mask;
                ++checked;
            }
            SetTreePara(folder, type, WithCheckedCount(word, checked));
        }
        list->SetCheck(row, state);
    }
    // Ancestors are re-derived from the selected folder, whose counts may have just changed.
    SetParentCheck(tree->GetSelectedItem(), tree);
    return 0;
}

int ListCheckALL() { return 0; }

// The totals are added to the caller's values and never reset here. In list mode, every row that
// is not unchecked counts. Otherwise the totals tree is walked from its root. `largest` receives
// the final maximum.
unsigned long long GetFileSize(unsigned long long& largest, unsigned long long& total, unsigned long long& maximum,
                               unsigned int& count, tagTreeListInfo info, E_TREE_TYPE type, int listMode, int layout)
{
    if (listMode != 0) {
        IListCtrl* list = info.pList;
        const int rows = list ? list->GetItemCount() : 0;
        for (int row = 0; row < rows; ++row) {
            if (list->GetCheck(row) == kItemUnchecked) continue;
            const tagLIST_ROW_DATA* data = RowData(list, row);
            if (!data) continue;
            const Record record = RecordOf(static_cast<unsigned long long>(ListRowFileId(*data, layout != 0)));
            if (record) AddFile(record.Get(), total, maximum, count);
        }
    } else if (ITreeCtrl* tree = TotalsTree(info, type)) {
        GetFileSizeItem(tree->GetRootItem(), total, maximum, count, info, type, 0, layout);
    }
    largest = maximum;
    return total;
}

unsigned long long GetSelectedTotalSize(unsigned long long& largest, unsigned long long& total,
                                        unsigned long long& maximum, unsigned int& count, tagTreeListInfo info,
                                        E_TREE_TYPE type, int listMode, int layout)
{
    return GetFileSize(largest, total, maximum, count, info, type, listMode, layout);
}

// Clear subtrees are pruned. Folders are only collected during the walk, so `viewed` is complete
// before AddOwnFiles starts erasing from it.
int GetFileSizeItem(void* item, unsigned long long& total, unsigned long long& maximum, unsigned int& count,
                    tagTreeListInfo info, E_TREE_TYPE type, int, int)
{
    ITreeCtrl* tree = TotalsTree(info, type);
    if (!item || !tree || tree->GetCheck(item) == kItemUnchecked) return 0;
    const int treeType = tree->GetTreeType();
    // Only subtrees whose box is not clear are walked. Files a view lists
    // (the desktop, the recycle bin's former folders) are gathered first and
    // counted at the end, those not counted where they lie, each once.
    std::vector<void*> folders;
    std::unordered_set<unsigned long long> viewed;
    std::vector<void*> pending{item};
    while (!pending.empty()) {
        void* current = pending.back();
        pending.pop_back();
        for (void* child = tree->GetChildItem(current); child; child = tree->GetNextSiblingItem(child))
            if (tree->GetCheck(child) != kItemUnchecked) pending.push_back(child);
        void* data = tree->GetItemData(current);
        if (!ListsViews(data, treeType)) {
            folders.push_back(data);
            continue;
        }
        ForCheckedFiles(data, treeType, [&viewed](unsigned long long id) {
            viewed.insert(id);
            return true;
        });
    }
    // For example, file 7 is listed by a view and is also checked in its own folder: it is counted
    // there and erased from `viewed`. If only a view lists it, the final loop counts it once.
    for (void* data : folders) AddOwnFiles(data, treeType, viewed, total, maximum, count);
    for (unsigned long long id : viewed)
        if (const Record record = RecordOf(id)) AddFile(record.Get(), total, maximum, count);
    return 0;
}

// Every known tree gets its type. The file-type tree also gets a root item labelled kLabelFileType
// whose group data has a null source.
int InitTree(void*, int type, tagTreeListInfo info)
{
    ITreeCtrl* tree = TreeOfType(info, type);
    if (!tree) return 0;
    tree->SetTreeType(static_cast<E_TREE_TYPE>(type));
    if (type != kTreeFileType) return 0;
    std::string text = GetNodeLabel(kLabelFileType);
    auto* data = new tagGROUP_ITEM_DATA();
    data->source = nullptr;
    tagTREEINSERTSTRUCT insert;
    insert.hParent = kTreeRootHandle;
    insert.hInsertAfter = kTreeInsertLast;
    insert.mask = kFileTypeRootMask;
    // `text` lives until the end of this function, so pszText stays valid during InsertItem.
    insert.pszText = &text[0];
    insert.iImage = CDRProductAdapter::m_iDriveIcon;
    insert.iSelectedImage = CDRProductAdapter::m_iDriveIcon;
    insert.lParam = data;
    if (!tree->InsertItem(&insert)) {
        // The item data is deleted here only when the insert fails.
        delete data;
        return 0;
    }
    // The folder-item count grows only after a successful insert.
    tree->SetFolderItems(tree->GetFolderItems() + 1);
    return 0;
}

void SetFileTypeFilter(int, int, const char*) {}

int GetTreeItem(void* rowData, void** item)
{
    if (!rowData) return -1;
    // A null `item` just validates the row data.
    if (item) *item = static_cast<tagLIST_ROW_DATA*>(rowData)->item;
    return 0;
}

int GetFileInfoAndNextNode(void* node, void*& next, unsigned long long& id, E_TREE_TYPE type)
{
    // Other tree types return 0 and leave `next` and `id` untouched.
    if (type != kTreePath && type != kTreeDeleted && type != kTreeFileType) return 0;
    if (!node) return -1;
    const auto* link = static_cast<const tagFILE_LINK*>(node);
    // The node is a file link: it gives this file's id and the next link of the chain.
    id = static_cast<unsigned long long>(link->fileId);
    next = link->next;
    return 0;
}

IDRFileInfo* GetFileInfo(unsigned long long id)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // Without a facade adapter, every lookup yields null.
    return adapter ? adapter->GetFileInfo(id) : nullptr;
}

IDRFileInfo* GetFileInfo(void* rowData, tagCALLFUNCTIONPARA para, tagTreeListInfo info)
{
    unsigned long long id = 0;
    void* item = nullptr;
    if (GetFileInfoPara(rowData, &id, &item, para, info) == -1) return nullptr;
    return GetFileInfo(id);
}

int GetFileInfoPara(void* rowData, unsigned long long* id, void** item, tagCALLFUNCTIONPARA para, tagTreeListInfo info)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // -1 means no adapter or a null out-parameter. Otherwise the adapter's own result is returned.
    if (!adapter || !id || !item) return -1;
    return adapter->GetFileInfoPara(rowData, *id, *item, para, info);
}

// A path item's data holds the file id directly. A deleted-tree group points to a path-tree item
// whose data holds the id. A file-type group carries the id in its source pointer itself. The
// lookup returns null without a path tree.
IDRFileInfo* GetFdtFileInfo(void* data, E_TREE_TYPE type, tagTreeListInfo info)
{
    if (!data || !info.pPathTree) return nullptr;
    switch (type) {
    case kTreePath: return GetFileInfo(static_cast<unsigned long long>(static_cast<tagPATH_ITEM_DATA*>(data)->fileId));
    case kTreeDeleted: {
        void* pathItem = static_cast<tagGROUP_ITEM_DATA*>(data)->source;
        auto* pathData = static_cast<tagPATH_ITEM_DATA*>(pathItem ? info.pPathTree->GetItemData(pathItem) : nullptr);
        return pathData ? GetFileInfo(static_cast<unsigned long long>(pathData->fileId)) : nullptr;
    }
    case kTreeFileType:
        return GetFileInfo(static_cast<unsigned long long>(
            reinterpret_cast<uintptr_t>(static_cast<tagGROUP_ITEM_DATA*>(data)->source)));
    default: return GetFileInfo(~0ull);
    }
}

}  // namespace NORV
