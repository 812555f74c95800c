/*
 * Packs a selection into the facade's selection word and tree-list record.
 */
#include "ExportSelection.h"

#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"

tagCALLFUNCTIONPARA tagExportSelection::CallPara() const
{
    tagCALLFUNCTIONPARA para;
    // For example, tree type 2 from the search list gives 1 | (2 << 2) = 9. Types above 15 keep
    // only their low four bits.
    para.word = (fromSearchList ? 1u : 0u) | (static_cast<uint32_t>(treeType & 15) << 2);
    return para;
}

tagTreeListInfo tagExportSelection::Views() const
{
    tagTreeListInfo views;
    views.pList = list;
    views.pPathTree = pathTree;
    views.pFileTypeTree = fileTypeTree;
    views.pDeletedTree = deletedTree;
    return views;
}
