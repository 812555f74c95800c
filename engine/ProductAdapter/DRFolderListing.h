// Listing one folder of a result tree into the result list: one row per
// sub-folder, then one row per file of the folder's file list.
#pragma once

#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

class CDRProductAdapter;

// 0 when the folder's files were listed; -1 for bad arguments, a folder
// without files or without a readable first file (the rows added stay).
int ShowTreeChild(void* item, E_TREE_TYPE treeType, tagTreeListInfo views, int rowLayout,
                  CDRProductAdapter* adapter);

// Frees every row record, empties the list and zeroes its counters.
void DeleteAllListItems(IListCtrl* list, int unused, E_LIST_TYPE type);

}  // namespace NORV
