// Listing one folder of a result tree into the result list: one row per
// sub-folder, then one row per file of the folder's file list.
#pragma once

#include <string>

#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRFileSearch.h"
#include "ProductAdapter/DRListRowData.h"

namespace NORV {

class CDRProductAdapter;
class IDRFileInfo;

// 0 when the folder's files were listed, or when stop (asked before each
// row) ended the walk (the rows added stay); -1 for bad arguments, a folder without files or without a
// readable first file (the rows added stay).
int ShowTreeChild(void* item, E_TREE_TYPE treeType, tagTreeListInfo views, int rowLayout, CDRProductAdapter* adapter,
                  const DRSearchStop& stop = nullptr);

// Called on the listing's thread after each file row it adds; null. Tests
// slow a listing with it, so that it is certainly under way when they leave
// its folder.
struct tagFolderListingHooks {
    void (*fileRowListed)() = nullptr;
};
void SetFolderListingHooks(const tagFolderListingHooks& hooks);
tagFolderListingHooks GetFolderListingHooks();

// Frees every row record, empties the list and zeroes its counters.
void DeleteAllListItems(IListCtrl* list, int unused, E_LIST_TYPE type);

// Pieces of a result-list row shared by the listing and the searches.
// Appends a row owning a copy of `record`; its index.
int AppendListRow(IListCtrl* list, std::string text, int image, const tagLIST_ROW_DATA& record, int recordKind);
// Size column ("2.00 KB").
std::string ListSizeText(unsigned long long bytes);
// Date column ("2024-05-06 07:08:09"); dashes for a record without a time.
std::string ListDateText(unsigned long long ticks);
// Type column: the extension, the shortcut label for links, " " without a type.
std::string ListTypeText(IDRFileInfo* record, const std::string& name, const std::string& shortcut);

}  // namespace NORV
