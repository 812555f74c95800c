// The engine calls of the results side: listing a tree node's files and
// searching the results into a list. Both run as the listing task.
#pragma once

#include "EngineRecords.h"
#include "EngineScanCalls.h"

class QStandardItem;

namespace EngineLink {

// Lists the files under the node of the tree of the type into the views' list.
void StartListing(QStandardItem* node, int treeType, const ScanViews& views);
// Searches the whole tree by the criteria into the list.
void StartSearch(const tagFINDFILES_PARA_EX& criteria, QTreeItemModelEx* tree, QListModelCommon* list);
void StartSearch(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree, QListModelCommon* list);

// The file record of a list row's data: false when the row has none. A row
// that stands for a folder reads with an item kind other than a file's.
bool ReadRowFile(void* rowData, const tagCALLFUNCTIONPARA& para, const tagTreeListInfo& views,
                 tagSTD_FILEINFO& info);
// The tree node a list row's data stands for, or null.
QStandardItem* TreeNodeOfRow(void* rowData);
// Readies the row's file for its preview or its recovery.
void InitPreview(int row, const tagCALLFUNCTIONPARA& para, const tagTreeListInfo& views);
// Whether the folder lies on the scanned drive (same, left as it is when the
// engine cannot tell) and the kind of its file system; para and views may be null.
void CompareSavePath(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views, int& same, long long& kind);
// The scanned drive is still there.
bool DriveOnline(QTreeItemModelEx* pathTree);

// Toggles the check of a tree node or a list row, with what it holds.
void ClickTreeCheck(QStandardItem* node, int treeType, const tagTreeListInfo& views);
void ClickListCheck(int row, int treeType, const tagTreeListInfo& views);
// The checked files of the views and their bytes; fromSearch counts the
// search list's rows.
void SelectedTotals(const tagTreeListInfo& views, int treeType, bool fromSearch, unsigned long long& files,
                    unsigned long long& bytes);

}  // namespace EngineLink
