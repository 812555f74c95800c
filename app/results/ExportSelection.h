// What a recovery takes from the results page: the view the selection was
// made in, the models that hold its check marks and whether it is that of
// the search results list; described to the facade as its selection word
// and its tree-list record.
#pragma once

#include "EngineRecords.h"

class QListModelCommon;
class QTreeItemModelEx;

struct tagExportSelection {
    int treeType = 0;
    QListModelCommon* list = nullptr;  // may be null
    QTreeItemModelEx* pathTree = nullptr;
    QTreeItemModelEx* fileTypeTree = nullptr;
    QTreeItemModelEx* deletedTree = nullptr;
    bool fromSearchList = false;

    // Bit 0 the search list, bits 2 to 5 the tree type.
    tagCALLFUNCTIONPARA CallPara() const;
    // Null for every absent model.
    tagTreeListInfo Views() const;
};
