// Check boxes of the result trees and the result list, totals of the checked
// files, set-up of the trees and access to tree item records. Every folder
// record keeps its file count F, its checked count C and one check bit per
// file (DRTreeItemData.h), so checking a folder of thousands of files fills
// one bitmap instead of touching thousands of rows; a folder's box is
// derived from its files and its sub-folders up to the top.
//
// All run on the user-interface thread; none keeps state of its own.
#pragma once

#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

class IDRFileInfo;

// Check-box logic. A partial state (1) is never set from above.
void SetSelfCheck(void* item, E_ITEM_CHECK_STATE state, ITreeCtrl* tree, IListCtrl* list, int keepList);
void SetChildCheck(void* item, E_ITEM_CHECK_STATE state, ITreeCtrl* tree, IListCtrl* list, int keepList);
// Recomputes the box of item and of each of its ancestors.
void SetParentCheck(void* item, ITreeCtrl* tree);
// A click on a tree box (type 1 path, 2 deleted files, 3 file type); 0, or -1.
int ClickTreeCheck(void* item, E_TREE_TYPE type, int keepList, int layout, tagTreeListInfo info);
// A click on a list box; with onlyRow set only the row changes. 0, or -1.
int ClickListCheck(int row, E_TREE_TYPE type, int onlyRow, int layout, tagTreeListInfo info);
int ListCheckALL();

// Totals of the checked files: added to total, maximum and count (which the
// caller zeroes first); largest becomes maximum. Returns total.
unsigned long long GetFileSize(unsigned long long& largest, unsigned long long& total, unsigned long long& maximum,
                               unsigned int& count, tagTreeListInfo info, E_TREE_TYPE type, int listMode, int layout);
unsigned long long GetSelectedTotalSize(unsigned long long& largest, unsigned long long& total,
                                        unsigned long long& maximum, unsigned int& count, tagTreeListInfo info,
                                        E_TREE_TYPE type, int listMode, int layout);
// Adds the checked files of one item's subtree; 0.
int GetFileSizeItem(void* item, unsigned long long& total, unsigned long long& maximum, unsigned int& count,
                    tagTreeListInfo info, E_TREE_TYPE type, int unused, int layout);

// Sets the type of one tree of info; the file-type tree also gets its top
// item ("File Type" label). 0.
int InitTree(void* unused, int type, tagTreeListInfo info);
// The file-type categories a page asks for; every scan finds all of them, so
// it changes nothing.
void SetFileTypeFilter(int category, int enabled, const char* name);
// The row record's tree item; 0, or -1 without a record.
int GetTreeItem(void* rowData, void** item);
// id and next of a file list node for tree types 1 to 3; 0, -1 for a null node.
int GetFileInfoAndNextNode(void* node, void*& next, unsigned long long& id, E_TREE_TYPE type);

// File records through the adapter of the facade (DRFacadeAdapterHook.h);
// each record comes with one reference for the caller, or is null.
IDRFileInfo* GetFileInfo(unsigned long long id);
IDRFileInfo* GetFileInfo(void* rowData, tagCALLFUNCTIONPARA para, tagTreeListInfo info);
int GetFileInfoPara(void* rowData, unsigned long long* id, void** item, tagCALLFUNCTIONPARA para, tagTreeListInfo info);
// The record of a tree item from its record: type 1 its file id, type 2
// through the path-tree item it mirrors, type 3 its reference field.
IDRFileInfo* GetFdtFileInfo(void* data, E_TREE_TYPE type, tagTreeListInfo info);

}  // namespace NORV
