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

}  // namespace EngineLink
